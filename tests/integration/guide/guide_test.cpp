// The web developer's guide, run: the installed-style program started with korvalenvi: URLs, exactly as a
// browser starts it, against the reference job server of tools/ building every kind of job the guide
// documents. What the printers received and what the server logged are the checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "fixtures/pdf/pdf_fixtures.h"
#include "reference_server.h"
#include "support/cups_capture.h"
#include "support/fifo_reader.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

using nlohmann::json;
using testing::HasSubstr;

// Percent-encodes all but letters, digits, "-", "." and "_", so that a URL can stand inside a
// korvalenvi: link next to other commands. The bytes are taken as unsigned: a negative char would
// be undefined for isalnum and would index kHex out of range.
std::string Escaped(const std::string& url) {
  std::string out;
  for (unsigned char c : url) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // The high four bits give the first digit and the low four the second: "/" is 0x2F and
      // becomes "%2F".
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

// The "-" makes pdftotext write the text to standard output instead of a file beside the PDF.
std::string PdfText(const std::filesystem::path& pdf) {
  return RunTool({"pdftotext", pdf.string(), "-"});
}

class Guide : public testing::Test {
 protected:
  // MakeSigningKey writes into keys_, so keys_ must be declared before key_: members are built in
  // the order of their declaration, not in the order of this list.
  Guide() : env_(TestEnv::Load()), key_(MakeSigningKey(keys_.path())) {}

  // The program as the desktop starts it for a link: one argument, the whole URL.
  ProcessResult Open(const std::string& link, const std::string& answers = "",
                     const std::filesystem::path& signing_key = {}) {
    ProcessOptions options;
    options.env = ProgramEnvironment(env_, home_);
    // An empty path stands for the installation's own key. A test passes another one to play a
    // client whose key the server does not know.
    options.env["KORVALEN_SIGNING_KEY_FILE"] =
        (signing_key.empty() ? key_.private_xml : signing_key).string();
    // Becomes the program's standard input, from which it reads the replies to its prompts.
    options.input = answers;
    options.timeout = std::chrono::seconds(120);
    return RunProcess({ProgramPath().string(), link}, options);
  }

  static json Installed(const std::string& name) { return {{"kind", "installed"}, {"name", name}}; }
  static std::filesystem::path TwoPagePdf() { return TestsDir() / "fixtures" / "two-pages-a4.pdf"; }

  TestEnv env_;
  TempDir keys_;
  TempDir home_;
  SigningKey key_;
};

TEST_F(Guide, ThePageLearnsTheVersionAndThePrinters) {
  ReferenceServer server(json::object(), key_.public_pem);
  ProcessResult ping = Open("korvalenvi:" + server.Url("/ping?zeltping=1"));
  EXPECT_EQ(ping.exit_code, 0) << ping.err;
  // One link carries three commands separated by spaces, so each inner URL is escaped; the ping
  // link above holds a single URL and needs none.
  ProcessResult reports = Open("korvalenvi:-getPrinters:" + Escaped(server.Url("/printers?shop=1")) +
                               " -getPrintersInfo:" + Escaped(server.Url("/printers-info?shop=1")) +
                               " -getZeltVersion:" + Escaped(server.Url("/version?shop=1")));
  EXPECT_EQ(reports.exit_code, 0) << reports.err;

  const std::vector<json> log = server.Log();
  // One entry from the ping and three from the second link, in the order of its commands. The
  // checks below index the log, so the count must hold first.
  ASSERT_EQ(log.size(), 4u);
  const std::regex version("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+");
  EXPECT_EQ(log[0]["kind"], "ping");
  EXPECT_TRUE(std::regex_match(log[0]["version"].get<std::string>(), version)) << log[0];
  EXPECT_EQ(log[1]["kind"], "printers");
  const auto names = log[1]["printers"].get<std::vector<std::string>>();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], env_.DefaultQueue()) << "the default printer comes first";
  const std::vector<std::string> queues = env_.QueueNames();
  // Only the first place is fixed, by the default printer. The others are compared as sets, so
  // their order is free.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            std::set<std::string>(queues.begin(), queues.end()));
  EXPECT_EQ(log[2]["kind"], "printers-info");
  ASSERT_EQ(log[2]["printers"].size(), names.size());
  for (const json& printer : log[2]["printers"]) {
    for (const char* member : {"name", "isDefault", "hRes", "vRes", "isLocal", "isNetwork", "isShared",
                               "isConnected", "isBIDIEnabled", "trays", "papers", "portName", "duplex"})
      EXPECT_TRUE(printer.contains(member)) << member << " missing in " << printer;
    // The member names are checked for each printer, the values only for this queue, whose
    // features the test knows.
    if (printer["name"] == "office-600") {
      EXPECT_EQ(printer["isDefault"], true);
      EXPECT_EQ(printer["hRes"], 600);
      EXPECT_EQ(printer["duplex"], true);
      EXPECT_THAT(printer["papers"].get<std::vector<std::string>>(), testing::Contains("A4"));
    }
  }
  EXPECT_EQ(log[3]["kind"], "version");
  // The ping and the version command must report the same version.
  EXPECT_EQ(log[3]["version"], log[0]["version"]);
}

TEST_F(Guide, RawJobsReachAnInstalledPrinterAPortAndANetworkPrinter) {
  // A device the test reads: a FIFO whose read end is open before the client writes (the client takes
  // character devices and FIFOs only, never a plain file a page could name).
  TempDir out;
  FifoReader device(out / "device");
  const std::string label = "^XA^FO50,50^A0N,40,40^FDGuide label^FS^XZ\n";
  // The three kinds of target treat the data alike but are read differently: two copies on a queue
  // arrive as two spooler jobs, while three copies on the device run together in one stream.
  const json jobs = {
      {"labels",
       json::array({
           {{"printer", Installed("raw-capture")}, {"raw", label}, {"copies", 2}},
           {{"printer", {{"kind", "port"}, {"path", device.path().string()}}},
            {"raw", "to the device"},
            {"copies", 3}},
           {{"printer", {{"kind", "network"}, {"host", "127.0.0.1"}, {"port", env_.SocketListenerPort()}}},
            {"raw", "over TCP"}},
       })}};
  ReferenceServer server(jobs, key_.public_pem);
  // Both captures are set up before the program starts, so that what it prints counts as new.
  CaptureFolder raw_queue(env_, "raw-capture");
  CaptureFolder socket(env_, "label-socket");

  ProcessResult run = Open("korvalenvi:" + server.Url("/job/labels?order=7"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::vector<CapturedJob> copies = raw_queue.WaitForNew(2);
  for (const CapturedJob& copy : copies) EXPECT_EQ(copy.data, label) << "raw data arrives byte for byte";
  EXPECT_EQ(device.Received(), "to the deviceto the deviceto the device");
  EXPECT_EQ(socket.WaitForNew(1).at(0).data, "over TCP");
}

TEST_F(Guide, DocumentsPrintWithTheirOptionsAndFileNameInstructions) {
  // Five spooler jobs come out of this: one for the letter, two for the halves of the manual
  // duplex job and two for the group. All are awaited in office-600, so the kind "default" and the
  // name "default" must both lead to that queue.
  const json jobs = {
      {"documents",
       json::array({
           {{"printer", Installed("office-600")},
            {"file",
             {{"name", "letter.wtxt"},
              {"copies", 2},
              {"text_document", {{"paragraphs", {"A paragraph laid out by the client."}}, {"layout", 3}}}}}},
           // Two pages with manual duplex: page 2, the "Duplex" prompt, then page 1.
           {{"printer", {{"kind", "default"}}},
            {"file",
             {{"name", "report.wpdf"}, {"path", TwoPagePdf().string()}, {"pdf", {{"manual_duplex", true}}}}}},
           {{"printer", Installed("default")},
            {"files", json::array({
                          {{"name", "b-second.txt"}, {"text", "handed to the spooler as it is\n"}},
                          {{"name", "A-first.wtxt"},
                           {"print_to", "office-600"},
                           {"text_document", {{"paragraphs", {"first member of the group"}}}}},
                      })}},
       })}};
  ReferenceServer server(jobs, key_.public_pem);
  CaptureFolder office(env_, "office-600");

  // The "ok" line answers the Duplex prompt, which comes between page 2 and page 1.
  ProcessResult run = Open("korvalenvi:" + server.Url("/job/documents"), "ok\n");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("[Duplex]\nFirst half of the print job has been printed."));

  const std::vector<CapturedJob> printed = office.WaitForNew(5);
  EXPECT_THAT(PdfText(printed[0].file), HasSubstr("A paragraph laid out by the client."));
  // Copies of a document are one spooler job with a copies value of 2, unlike raw data, where each
  // copy is a job of its own.
  EXPECT_EQ(printed[0].info.value("copies", 0), 2) << printed[0].info;
  EXPECT_THAT(PdfText(printed[1].file), HasSubstr("Korvalen test page 2"));
  EXPECT_THAT(PdfText(printed[2].file), HasSubstr("Korvalen test page 1"));
  // The group lists b-second.txt before A-first.wtxt, yet A-first is expected first: the members
  // print in the order of their names. Its print_to also overrides the printer of the group.
  EXPECT_THAT(PdfText(printed[3].file), HasSubstr("first member of the group"));
  // The spooler's own text filter embeds a font without a text map, so its PDF is checked by its record.
  EXPECT_EQ(printed[4].info.value("title", ""), "b-second.txt") << printed[4].info;
  EXPECT_EQ(printed[4].info.value("content_type", ""), "text/plain") << printed[4].info;
  // The job files are deleted after printing; the one the spooler took is kept.
  EXPECT_FALSE(std::filesystem::exists(home_ / "tmp" / "letter.wtxt"));
  EXPECT_FALSE(std::filesystem::exists(home_ / "tmp" / "report.wpdf"));
}

// One record that the printer can fulfil, then two that it cannot. The refusals must name the
// cause and print nothing, rather than fall back to another printer or paper.
TEST_F(Guide, InstalledPrinterRecordsChooseTrayPaperAndDuplexOrFailClearly) {
  const json letter = {{"name", "letter.wtxt"}, {"text_document", {{"paragraphs", {"On the chosen paper"}}}}};
  const json jobs = {
      {"chosen",
       {{"printer",
         {{"kind", "installed"},
          {"name", "office-600"},
          {"tray", "Manual Feed"},
          {"paper", "US Legal"},
          {"duplex", 2}}},
        {"file", letter}}},
      {"missing", {{"printer", Installed("No Such Printer")}, {"file", letter}}},
      {"bad-paper",
       {{"printer", {{"kind", "installed"}, {"name", "office-600"}, {"paper", "A3"}}}, {"file", letter}}},
  };
  ReferenceServer server(jobs, key_.public_pem);
  CaptureFolder office(env_, "office-600");

  ProcessResult run = Open("korvalenvi:" + server.Url("/job/chosen"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Taking this job off the capture matters for the end of the test, where the queue must hold
  // nothing further.
  const CapturedJob printed = office.WaitForNew(1).at(0);
  // The record uses the names shown to people, the spooler gets the queue's own: "Manual Feed"
  // arrives as InputSlot=Manual, "US Legal" as PageSize=Legal and duplex 2 as DuplexNoTumble.
  for (const char* option : {"InputSlot=Manual", "PageSize=Legal", "Duplex=DuplexNoTumble"})
    EXPECT_TRUE(printed.HasOption(option)) << option << " not in " << printed.options;

  const struct {
    std::string job;
    std::string message;
  } failures[] = {
      {"missing",
       "The specified printer name \"No Such Printer\" does not exist or is not installed in this machine."},
      {"bad-paper", "Printer Name: \"office-600\" - Error: Paper \"A3\" not supported!"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.job);
    ProcessResult refused = Open("korvalenvi:" + server.Url("/job/" + failure.job));
    EXPECT_EQ(refused.exit_code, 1);
    // The whole error output is compared: the title in brackets, the message and an empty line. A
    // second message or a stray warning would fail it.
    EXPECT_EQ(refused.err, "[Korvalen Error]\n" + failure.message + "\n\n");
  }
  // Waits for the queue to drain before looking, so a job still on its way would be seen too.
  EXPECT_TRUE(office.NewOnceDrained().empty());
}

TEST_F(Guide, EncryptedFilesAndPasswordsDecryptWithTheKeyTheClientSent) {
  TempDir work;
  // qpdf takes the user password, the owner password and the key length in this order. The file
  // can be opened with "open sesame" only if the client recovers that password from the encrypted
  // value in the job.
  Qpdf(TwoPagePdf(), {"--encrypt", "open sesame", "owner", "256"}, work / "locked.pdf");
  const json jobs = {
      {"secret",
       json::array({
           {{"printer", Installed("office-600")},
            {"file",
             {{"name", "secret.wtxt"}, {"text_document", {{"paragraphs", {"Encrypted paragraph"}}}}}}},
           {{"printer", Installed("office-600")},
            {"file",
             {{"name", "locked.wpdf"},
              {"path", (work / "locked.pdf").string()},
              {"pdf", {{"password", "open sesame"}, {"pages", "2"}}}}}},
       })}};
  ReferenceServer server(jobs, key_.public_pem);
  CaptureFolder office(env_, "office-600");

  // The first pass encrypts both files and passwords; the second encrypts the passwords alone and
  // sends the files plain. Both must print the same, so either path failing shows up under its own
  // query.
  for (const std::string query : {"encrypt=true&encryptPassword=true", "encryptPassword=true"}) {
    SCOPED_TRACE(query);
    ProcessResult run = Open("korvalenvi:" + server.Url("/job/secret?id=3&" + query));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The capture is shared by both passes, so each must take exactly its own two jobs, or the
    // second would look at output of the first.
    const std::vector<CapturedJob> printed = office.WaitForNew(2);
    EXPECT_THAT(PdfText(printed[0].file), HasSubstr("Encrypted paragraph"));
    const std::string pdf_text = PdfText(printed[1].file);
    EXPECT_THAT(pdf_text, HasSubstr("Korvalen test page 2"));
    // The job asks for page 2 only, so text of page 1 would mean that the page range was lost.
    EXPECT_THAT(pdf_text, testing::Not(HasSubstr("page 1")));
    const json logged = server.Log().back();
    EXPECT_EQ(logged["key_verified"], true) << logged;
  }
}

// The server checks signatures with key_, but the client signs with the stranger's key. That key
// is well formed, so the client itself finds nothing wrong and the refusal has to come from the
// server.
TEST_F(Guide, AKeyNotSignedByTheInstallationIsRefusedAndNothingPrints) {
  TempDir other;
  const SigningKey stranger = MakeSigningKey(other.path());
  const json jobs = {{"secret", {{"printer", Installed("raw-capture")}, {"raw", "never printed"}}}};
  ReferenceServer server(jobs, key_.public_pem);
  CaptureFolder raw_queue(env_, "raw-capture");

  // Only encrypted passwords asked: with encrypted files the client would report the missing cookie first.
  ProcessResult run =
      Open("korvalenvi:" + server.Url("/job/secret?encryptPassword=true"), "", stranger.private_xml);
  EXPECT_EQ(run.exit_code, 1);
  // The 403 goes through the ordinary report for answers that are not a job. That report includes
  // the content received, which is how the server's reason reaches the user.
  EXPECT_THAT(run.err, HasSubstr("is not valid (Status Code: 403). The print job process was cancelled."));
  EXPECT_THAT(run.err, HasSubstr("the signature of the public key does not verify"));
  EXPECT_EQ(server.Log().back()["refused"], "the signature of the public key does not verify");
  EXPECT_TRUE(raw_queue.NewOnceDrained().empty());
}

}  // namespace
}  // namespace korvalen::test
