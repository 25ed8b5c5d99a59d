// What a job may name on the user's computer: package members that climb out or link, port paths that are
// no devices, copy counts; and the user's own settings file when it is a link, huge or damaged.
#include <sys/stat.h>

#include "common/base64.h"
#include "common/url_escape.h"
#include "hostile_fixture.h"
#include "support/fifo_reader.h"
#include "support/job_server.h"

namespace fs = std::filesystem;

namespace korvalen::test {
namespace {

using testing::HasSubstr;

constexpr unsigned char kPrinter = 1;
constexpr unsigned char kPort = 2;

// A ZIP archive made by Python's zipfile: each member is [name, text, unix mode or null, zero bytes to add].
std::string ZipOf(const nlohmann::json& members) {
  TempDir dir;
  const fs::path zip = dir / "package.zip";
  ProcessOptions options;
  options.env = BaseEnvironment();
  // The upper 16 bits of a member's external attributes hold its Unix mode, and create_system 3
  // marks the archive as made on Unix, so a reader can tell a link by its mode. The zero bytes are
  // passed as a count and added in Python, which keeps a member of 200 MiB out of the command
  // line.
  const ProcessResult made =
      RunProcess({"/usr/bin/python3", "-c",
                  "import json, sys, zipfile\n"
                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as archive:\n"
                  "    for name, text, mode, zeros in json.loads(sys.argv[2]):\n"
                  "        info = zipfile.ZipInfo(name)\n"
                  "        info.compress_type = zipfile.ZIP_DEFLATED\n"
                  "        if mode is not None:\n"
                  "            info.create_system = 3\n"
                  "            info.external_attr = mode << 16\n"
                  "        archive.writestr(info, text.encode() + bytes(zeros))\n",
                  zip.string(), members.dump()},
                 options);
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return ReadFile(zip);
}

nlohmann::json Answer(const std::string& body) {
  return {{"path", "/job"}, {"body_base64", Base64Encode(body)}};
}

TEST_F(Hostile, APackageNeverWritesOutsideItsFolder) {
  const std::string outside = (run_.home() / "planted.txt").string();
  // From a package folder directly inside private_temp(), three steps up lead to the root of the
  // run, so the first name aims exactly at `outside`. Mode 0120777 is a symbolic link with all
  // permissions, and the member's text is its target. The link case needs both members in this
  // order: the second would be written into the home folder if the first had become a link.
  const struct {
    std::string name;
    nlohmann::json members;
    std::string message;
  } cases[] = {
      {"climbs out", {{"../../../home/planted.txt", "evil", nullptr, 0}}, "points outside its folder"},
      {"absolute", {{outside, "evil", nullptr, 0}}, "has an absolute name"},
      {"backslashes", {{"a\\..\\..\\..\\planted.txt", "evil", nullptr, 0}}, "points outside its folder"},
      {"link, then a write through it",
       {{"link", run_.home().string(), 0120777, 0}, {"link/planted.txt", "evil", nullptr, 0}},
       "is a link, not a file"},
      // Limited to 64 MiB per file by the run; the write fails rather than fill the disk.
      {"bomb", {{"bomb.txt", "", nullptr, 200 << 20}}, "File too large"},
  };
  CaptureFolder capture(Env(), "raw-capture");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = SingleJob("qvbPFG:" + ZipOf(c.members), PrinterRecord(kPrinter, "raw-capture"));
    JobServer server(nlohmann::json::array({Answer(job)}));
    const BoundedResult r = CheckedJob(server.Url("/job"));
    EXPECT_EQ(r.process.exit_code, 1);
    EXPECT_THAT(r.process.err, HasSubstr(c.message)) << r.process.err;
    // symlink_status does not follow links, so even a dangling link planted at this path counts as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
  }
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

TEST_F(Hostile, APortPathThatIsNoDeviceIsRefusedAndLeftAlone) {
  const fs::path home = run_.home();
  WriteFile(home / "precious", "keep");
  fs::create_directory(home / "folder");
  fs::create_symlink(home / "precious", home / "link-to-file");
  fs::create_symlink(home / "folder", home / "link-to-folder");
  fs::create_symlink(home / "missing", home / "dangling");
  // The last two paths lead to a file that does not exist. Opening them for writing could create
  // it, and the snapshots compared in Checked would then show an added entry.
  for (const fs::path& path : {home / "precious", home / "folder", home / "link-to-file",
                               home / "link-to-folder", home / "dangling", home / "missing"}) {
    SCOPED_TRACE(path.string());
    const std::string job = SingleJob("PCC=2|overwrite", PrinterRecord(kPort, path.string()));
    JobServer server(nlohmann::json::array({Answer(job)}));
    const BoundedResult r = CheckedJob(server.Url("/job"));
    EXPECT_EQ(r.process.exit_code, 1);
    EXPECT_EQ(r.process.err, "[Korvalen Error]\nCould not print to port \"" + path.string() + "\"\n\n");
  }
  // Two of the paths lead to this file, one directly and one through a link, and neither may have
  // changed its content.
  EXPECT_EQ(ReadFile(home / "precious"), "keep");
}

TEST_F(Hostile, AThousandCopiesGoToTheDeviceInBoundedMemory) {
  // The reader stands for the device; it is open before the program's open, which then does not wait.
  FifoReader device(run_.home() / "port");
  // 1000 copies of a label of 1000 bytes. The pipe lies in the home folder, but the snapshot notes
  // only the mode of such an entry, so writing to it does not count as a change.
  const std::size_t expected = 1000 * 1000;
  const std::string label(1000, 'L');
  const std::string job = SingleJob("PCC=1000|" + label, PrinterRecord(kPort, device.path().string()));
  JobServer server(nlohmann::json::array({Answer(job)}));
  const BoundedResult r = CheckedJob(server.Url("/job"));
  EXPECT_EQ(r.process.exit_code, 0);
  EXPECT_EQ(r.process.err, "");
  const std::string bytes = device.Received();
  EXPECT_EQ(bytes.size(), expected);
  // Every byte must come from the label: any part of the "PCC=1000|" prefix sent along would be
  // found here.
  EXPECT_EQ(bytes.find_first_not_of('L'), std::string::npos);
}

TEST_F(Hostile, ASettingsFileThatIsALinkOrHugeIsReportedAndNotWrittenThrough) {
  const fs::path settings = run_.settings_file();
  const fs::path home = run_.home();
  const std::string own = "<?xml version=\"1.0\"?>\n<CONFIG ProxyHost=\"old.example\"/>\n";
  WriteFile(home / "elsewhere.xml", own);
  ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
  // Each function puts one kind of settings entry into place and runs inside the loop, because all
  // of them use the same path. The link to /dev/zero and the pipe would never deliver an end of
  // file, so the program has to judge the type before it reads. The huge file starts with valid
  // XML and only its 2 MiB of blanks are wrong.
  const struct {
    std::string name;
    std::function<void()> make;
    int exit_code;
    std::string message;  // empty: the run succeeds
  } cases[] = {
      {"a link to a file", [&] { fs::create_symlink(home / "elsewhere.xml", settings); }, 0, ""},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", settings); }, 1,
       "is not a regular file"},
      {"a link to a pipe nobody writes", [&] { fs::create_symlink(home / "fifo", settings); }, 1,
       "is not a regular file"},
      {"a link to itself", [&] { fs::create_symlink(settings, settings); }, 1, "cannot be read"},
      {"huge", [&] { WriteFile(settings, own + std::string(2 << 20, ' ')); }, 1, "is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(settings.parent_path());
    // This removes a link itself and not its target, and it is needed because create_symlink fails
    // when the path is taken.
    fs::remove(settings);
    c.make();
    // The settings file may change in a successful run, so it is left out of the comparison. The
    // target elsewhere.xml is not, and a write through the link would be reported.
    const BoundedResult r = Checked([&] { return run_.Run({"-proxyHost:new.example"}); }, settings.string());
    EXPECT_EQ(r.process.exit_code, c.exit_code) << r.process.err;
    // An empty message stands for success. The substring check below then holds for any output, so
    // the exact comparison here does the work.
    if (c.message.empty())
      EXPECT_EQ(r.process.err, "");
    else
      EXPECT_EQ(r.process.err.rfind("[Korvalen Error]\nThe settings file " + settings.string(), 0), 0u)
          << r.process.err;
    EXPECT_THAT(r.process.err, HasSubstr(c.message));
    EXPECT_EQ(ReadFile(home / "elsewhere.xml"), own) << "the link's target is never written";
  }
  // The link was replaced by a file of the program's own.
  fs::remove(settings);
  // The loop shows only that the target stays as it was. Here the link case runs once more to see
  // that the new value did reach the settings path.
  fs::create_symlink(home / "elsewhere.xml", settings);
  run_.Run({"-proxyHost:new.example"});
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings)));
  EXPECT_THAT(ReadFile(settings), HasSubstr("new.example"));
}

// A damaged settings file stops only what needs a setting: jobs and pings go direct and succeed. What does
// fail names the file and what is wrong with it; a connection that fails also says that no proxy was used.
TEST_F(Hostile, ADamagedSettingsFileIsNamedAndStopsOnlyWhatNeedsASetting) {
  const fs::path settings = run_.settings_file();
  const std::string file_error = "The settings file " + settings.string();
  // The first content names a proxy but breaks off inside the tag. The runs that fail to connect
  // expect "No proxy was used", so the name must not be taken from the damaged text.
  const struct {
    std::string name;
    std::string content;
    std::string error;
  } files[] = {
      {"not well-formed", "<CONFIG ProxyHost=\"proxy.example\"", " is not well-formed XML: "},
      {"too large", "<CONFIG/>" + std::string(2 << 20, ' '), " is too large"},
  };

  // One server answers the runs for both damaged files.
  JobServer server(nlohmann::json::array(
      {{{"path", "/print"},
        {"body_base64", Base64Encode(SingleJob("PCC=1|label", PrinterRecord(kPrinter, "raw-capture")))}},
       {{"path", "/serial"},
        {"body_base64", Base64Encode(SingleJob("label", PrinterRecord(3, "/dev/ttyNONE|9600|8|0|0|0")))}},
       {{"path", "/p"}, {"body", "pong"}}}));
  const auto job = [](const std::string& url) { return "korvalenvi:" + PercentEncode(url); };
  const std::string gone = "http://127.0.0.1:1";
  const std::string report = "[Error Report - Korvalen Processor]\nKorvalen Error: ";
  const std::string box = "[Korvalen Error]\n";
  const struct {
    std::string name;
    std::string argument;
    std::string start;         // of the output; empty: the run succeeds silently
    std::string before_error;  // what comes right before the file's error
  } runs[] = {
      {"a job", job(server.Url("/print")), "", ""},
      {"a ping", server.Url("/p?zeltping"), "", ""},
      {"a job from a server out of reach", job(gone + "/print"), report + "Unable to connect to the URL ",
       "\n\nNo proxy was used. "},
      {"a ping to a server out of reach", gone + "/p?zeltping",
       report + "Failed to send ZELT Version to the URL ", "\n\nNo proxy was used. "},
      {"a printer list to a server out of reach", "-getPrinters:" + gone + "/list?k=1",
       report + "Failed to send list of installed printers to the URL ", "\n\nNo proxy was used. "},
      {"a proxy switch", "-proxyHost:proxy.example", box, box},
      {"a serial port that only the settings list", job(server.Url("/serial")), box, box},
  };
  CaptureFolder capture(Env(), "raw-capture");
  for (const auto& file : files) {
    // Checked is called below without an allowed change, so a run that rewrites or repairs the
    // damaged file fails. The proxy switch is the run that would have reason to write it.
    WriteFile(settings, file.content);
    for (const auto& run : runs) {
      SCOPED_TRACE(file.name + ", " + run.name);
      const BoundedResult r = Checked([&] { return run_.Run({run.argument}); });
      const std::string& err = r.process.err;
      if (run.start.empty()) {
        EXPECT_EQ(r.process.exit_code, 0);
        EXPECT_EQ(err, "");
        continue;
      }
      EXPECT_EQ(r.process.exit_code, 1);
      EXPECT_EQ(err.rfind(run.start, 0), 0u) << err;
      // The three parts are joined, so they must follow each other directly. For the proxy switch
      // and the first file that is "[Korvalen Error]", a line break, "The settings file", its path
      // and " is not well-formed XML: ".
      EXPECT_THAT(err, HasSubstr(run.before_error + file_error + file.error));
    }
  }
  // The job to the capture printer runs once for each of the two damaged files, and both prints
  // must arrive.
  EXPECT_EQ(capture.WaitForNew(2).size(), 2u);
}

}  // namespace
}  // namespace korvalen::test
