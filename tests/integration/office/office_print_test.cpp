// ".wdoc" and ".wxls" job files printed end to end: LibreOffice opens the documents it made itself, and the
// pages come out through the shared cupsd's office queue while it is the user's default printer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/base64.h"
#include "jobs/print_session.h"
#include "platform/progress.h"
#include "platform/temp_folder.h"
#include "printer/cups/cups_graphic_printer.h"
#include "printer/printer_defaults.h"
#include "render/office/libreoffice/libreoffice_process.h"
#include "render/office/libreoffice/libreoffice_suite.h"
#include "render/office/office_errors.h"
#include "render/office/print_office_document.h"
#include "security/rsa_key_pair.h"
#include "support/cups_capture.h"
#include "support/cups_client.h"
#include "support/job_container.h"
#include "support/process.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/server_side.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/tool_run.h"
#include "support/wait_until.h"

namespace korvalen::render {
namespace {

using korvalen::test::CapturedJob;
using korvalen::test::TempDir;

// The queue of every job here. The fixture makes a different one the default, so a switch to this
// queue and back can be seen.
constexpr char kQueue[] = "office-600";

// A tool run against the shared cupsd with this process's home, as libcups here sees them.
std::string RunChecked(const std::vector<std::string>& argv) {
  // Both variables have to be set in this process: getenv returns null for a missing one, and
  // there is no fallback here.
  korvalen::test::ToolEnvironment env = korvalen::test::BaseEnvironment();
  for (const char* name : {"CUPS_SERVER", "HOME"}) env[name] = std::getenv(name);
  return korvalen::test::RunTool(argv, env);
}

// The sockets LibreOffice makes in the shared temp folder for the pipe we named; a suite that was killed
// instead of ending by itself leaves them behind.
std::vector<std::string> OurOfficeSockets() {
  // User 1000 and process 4321 give "OSL_PIPE_1000_korvalen-4321-". The process id keeps sockets
  // of other test programs in the same folder out of the count.
  const std::string prefix =
      "OSL_PIPE_" + std::to_string(::getuid()) + "_korvalen-" + std::to_string(::getpid()) + "-";
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(name);
  }
  return found;
}

// The CUPS client, the documents and the LibreOffice process behind Suite() are shared by the
// tests; the capture folder, the recorded boxes, the printer and the run context are new for each.
// A job file is a document with an options trailer, which Word() and Excel() print to kQueue, and
// the captured PDF then shows which pages came out.
class OfficePrintTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Has to come first: making the documents asks Env() for its folder, and Env() reads through
    // cups_.
    cups_ = std::make_unique<korvalen::test::CupsClient>();
    documents_ = MakeDocumentsOnce();
  }
  static void TearDownTestSuite() { cups_.reset(); }

 protected:
  // The default printer starts as a queue other than the job's, so each test can check that it was
  // put back after printing.
  OfficePrintTest() : capture_(Env(), kQueue) {
    // Takes the last queue that is neither the job's nor of the model "everywhere".
    for (const std::string& name : Env().QueueNames())
      if (name != kQueue && Env().Queue(name).model != "everywhere") other_queue_ = name;
    printer::SetDefaultPrinter(other_queue_);
    printer_.SetPrinter(kQueue);
  }

  // LibreOffice is slow to start: the documents are made once for all test programs of the run.
  static std::filesystem::path MakeDocumentsOnce() {
    const std::filesystem::path folder = Env().dir() / "office-documents";
    std::filesystem::create_directories(folder);
    // Test programs may run side by side. The first to get the lock makes the documents; the
    // others wait in flock and then find them there.
    const int lock = ::open((folder / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ::flock(lock, LOCK_EX);
    // Looked up only while the lock is held, or two programs could both find the file missing.
    // sheets.xlsx stands for the whole set, so the script has to write it after the other
    // documents.
    if (!std::filesystem::exists(folder / "sheets.xlsx"))
      RunChecked({"/usr/bin/python3", KORVALEN_MAKE_OFFICE_DOCUMENTS, folder.string()});
    ::close(lock);
    return folder;
  }

  // A copy of a test document with the options trailer "<fields>|L" appended.
  std::filesystem::path JobFile(const std::string& document, const std::string& fields,
                                const std::string& extension = ".wdoc") {
    std::string body = korvalen::test::ReadFile(documents_ / document);
    return JobFileOf(body, fields, extension);
  }

  std::filesystem::path JobFileOf(const std::string& body, const std::string& fields,
                                  const std::string& extension) {
    // The counter gives each job of a test a path of its own: "01_report.wdoc", then
    // "02_report.wdoc".
    const std::filesystem::path path =
        folder_.path() / ("0" + std::to_string(++job_files_) + "_report" + extension);
    // The options stand behind the document's own bytes in the same file.
    korvalen::test::WriteFile(path, body + korvalen::test::OptionsTrailer(fields));
    return path;
  }

  void Word(const std::filesystem::path& path, int copies = 1) {
    // Without a key, as here, the password field is plain Base64; the test with a download key
    // calls PrintWordDocument itself.
    PrintWordDocument(jobs::MakePrintTarget(run_, carried_), Suite(), path, copies, kQueue, nullptr);
  }
  void Excel(const std::filesystem::path& path, int copies = 1) {
    PrintExcelWorkbook(jobs::MakePrintTarget(run_, carried_), Suite(), path, copies, kQueue, nullptr);
  }

  // One LibreOffice process for the whole program, as a run has.
  static LibreOfficeSuite& Suite() {
    // Made on first use, in this order, because the suite is built from the other two; at exit
    // they are destroyed in reverse, the suite first.
    static OfficeProcess process(ProgramOfficeSetupForTests());
    static PdfEngine engine(korvalen::test::BinDir());
    static LibreOfficeSuite suite({process, engine});
    return suite;
  }

  // Returns a new value each time, so a test can change a path in its copy without touching the
  // setup behind Suite().
  static OfficeSetup ProgramOfficeSetupForTests() {
    OfficeSetup setup;
    setup.office = korvalen::test::BinDir() / "libreoffice" / "oosplash";
    setup.python = "/usr/bin/python3";
    setup.bridge = korvalen::test::BinDir() / "korvalen-office-bridge.py";
    return setup;
  }

  // The pages of the test documents carry the words "Page N". pdftotext writes the text in the
  // order of the PDF's pages, so the numbers found are the order in which the pages were printed.
  static std::vector<int> PageOrder(const CapturedJob& job) {
    // Has to stay alive during the loop, as the regex iterators point into it.
    const std::string text = RunChecked({"pdftotext", job.file.string(), "-"});
    std::vector<int> order;
    const std::regex number("Page (\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
      order.push_back(std::stoi((*it)[1]));
    return order;
  }

  std::string DefaultPrinter() const { return RunChecked({"lpstat", "-d"}); }
  std::string OtherIsDefault() const { return "system default destination: " + other_queue_ + "\n"; }

  // Valid only between SetUpTestSuite and TearDownTestSuite, while cups_ holds a client.
  static const korvalen::test::TestEnv& Env() { return cups_->env(); }

  static inline std::unique_ptr<korvalen::test::CupsClient> cups_;
  static inline std::filesystem::path documents_;

  TempDir folder_;
  int job_files_ = 0;
  std::string other_queue_;
  korvalen::test::CaptureFolder capture_;
  korvalen::test::RecordingUi recording_;
  printer::TCupsGraphicPrinter printer_;
  // Built from recording_ and printer_, so it has to stay declared after them.
  jobs::RunContext run_{recording_.ui(), printer_, {}, [] {}};
  // Handed to every print target of a test, so what one job leaves in it is there for the next.
  jobs::JobCarryOver carried_;
};

TEST_F(OfficePrintTest, WordPagesComeOutInTheRequestedOrderOnTheJobsPrinter) {
  // If the job's queue were the default already, the later checks that the default was put back
  // would prove nothing.
  ASSERT_EQ(DefaultPrinter(), OtherIsDefault());
  // The first three jobs show no box, so this first runs at the prompts of the two-sided jobs
  // below.
  recording_.OnShown([this](const korvalen::test::RecordingUi::Shown&) {
    // While the prompt is up, the job's printer is the default one.
    EXPECT_EQ(DefaultPrinter(), std::string("system default destination: ") + kQueue + "\n");
  });
  // The fields are pages, a flag for reverse order, password ("N" for none), a flag for manual
  // two-sided, and prompt text ("D" for the built-in one). The range with the higher pages comes
  // out first while its own pages ascend: "1-2,4" gives 4, 1, 2.
  Word(JobFile("five.docx", "1-2,4|0|N|0|D"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{4, 1, 2}));
  // "A" is the whole document, and with the flag 1 its five pages come out last to first.
  Word(JobFile("five.doc", "A|1|N|0|D"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{5, 4, 3, 2, 1}));
  Word(JobFile("five.docx", "A|0|N|0|D"), 2);
  const CapturedJob whole = capture_.WaitForNew(1).at(0);
  EXPECT_EQ(PageOrder(whole), (std::vector<int>{1, 2, 3, 4, 5}));
  // The suite's pages go in as its own content: its font subsets, whose tags it counts up from "BAAAAA",
  // not subsets that a redrawing makes again under tags of its own.
  const std::string fonts = RunChecked({"pdffonts", whole.file.string()});
  // The search leaves out the first letter of the tag, so "BAAAAA+" matches, and so does a tag
  // that differs only in that letter.
  EXPECT_NE(fonts.find("AAAAA+"), std::string::npos) << fonts;
  // The captured job holds each page once: the second copy is a setting of the printer and not a
  // repetition of the pages.
  EXPECT_EQ(printer_.Copies(), 2);
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_EQ(DefaultPrinter(), OtherIsDefault());

  // Manual two-sided: the prompt between the halves; OK prints the second, Cancel does not.
  recording_.AnswerWith({platform::Answer::kOk, platform::Answer::kCancel});
  Word(JobFile("five.docx", "A|1|N|1|D"));
  std::vector<CapturedJob> halves = capture_.WaitForNew(2);
  // In reverse order the even pages come first, from the last one down; the odd pages then follow
  // ascending.
  EXPECT_EQ(PageOrder(halves[0]), (std::vector<int>{4, 2}));
  EXPECT_EQ(PageOrder(halves[1]), (std::vector<int>{1, 3, 5}));
  Word(JobFile("five.docx", "2-4|0|N|1|" + Base64Encode("Turn the pages")));
  // Without the reverse flag the odd pages come first, which in 2-4 is only page 3. Cancel then
  // keeps pages 2 and 4 from being printed.
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{3}));
  // One prompt per two-sided job. The first has the built-in text, the second the one that came as
  // Base64 in the last field.
  ASSERT_EQ(recording_.shown().size(), 2u);
  EXPECT_EQ(recording_.shown()[0].title, "Duplex");
  EXPECT_EQ(recording_.shown()[1].text, "Turn the pages");
  // Waits for the queue to drain before looking, so a second half that was printed in spite of
  // Cancel would be found here.
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
  EXPECT_EQ(DefaultPrinter(), OtherIsDefault());
}

TEST_F(OfficePrintTest, PasswordsDamagedFilesAndBadOptionsAreReported) {
  // The right password, given as Base64 in the third field, opens the document without a box.
  Word(JobFile("locked.doc", "A|0|" + Base64Encode("secret") + "|0|D"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(recording_.shown().empty());

  const std::string docx = korvalen::test::ReadFile(documents_ / "five.docx");
  struct Case {
    std::filesystem::path job;
    std::string message;
  };
  // A wrong password and a file cut in half get the same message. A page list or number that
  // cannot be read is reported with the "not installed" wording and the conversion error behind
  // it, while page 9 of a five-page document gets a plain message.
  const std::vector<Case> cases = {
      {JobFile("locked.doc", "A|0|" + Base64Encode("wrong") + "|0|D"),
       "The document could not be opened: the password is wrong or the file is damaged"},
      {JobFileOf(docx.substr(0, docx.size() / 2), "A|0|N|0|D", ".wdoc"),
       "The document could not be opened: the password is wrong or the file is damaged"},
      {JobFileOf(std::string(3000, 'x') + "\n", "A|0|N|0|D", ".wdoc"),
       "General input/output error: the file is not a document of a known format"},
      {JobFile("five.docx", "1-x|0|N|0|D"),
       "Microsoft Word seems not to be installed in this machine. \r\nEConvertError error raised, with "
       "message : 'x' is not a valid integer value"},
      {JobFile("five.docx", "9|0|N|0|D"), "The requested pages are not in the document, which has 5 pages"},
      {JobFile("sheets.xlsx", "x|0|N", ".wxls"),
       "Microsoft Excel seems not to be installed in this machine. \r\nEConvertError error raised, with "
       "message : 'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    // The recording keeps the boxes of earlier cases, so each case is measured against the count
    // before it.
    const size_t before = recording_.shown().size();
    if (c.job.extension() == ".wxls") {
      Excel(c.job);
    } else {
      Word(c.job);
    }
    ASSERT_EQ(recording_.shown().size(), before + 1) << c.job;
    EXPECT_EQ(recording_.shown().back().text, c.message);
    EXPECT_EQ(DefaultPrinter(), OtherIsDefault());
  }
  // Checked once for all cases: none of them may have sent a page to the queue.
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(OfficePrintTest, PasswordEncryptedForTheDownloadsKeyOpensTheDocument) {
  const security::RsaKeyPair key = security::CreateClientKey(security::kClientKeyBits);
  // Encrypts the field for the same key pair that is passed to PrintWordDocument below.
  const security::test::JobFileEncryption encryption(key);
  // With a key given, the password field is a block encrypted for that key and no longer plain
  // Base64.
  PrintWordDocument(jobs::MakePrintTarget(run_, carried_), Suite(),
                    JobFile("locked.doc", "3,1|0|" + encryption.EncryptField("secret") + "|0|D"), 1, kQueue,
                    &key);
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{3, 1}));
  EXPECT_TRUE(recording_.shown().empty());

  // A field that is no block for this key: its own box, then the document is opened with an empty password.
  PrintWordDocument(jobs::MakePrintTarget(run_, carried_), Suite(),
                    JobFile("locked.doc", "A|0|" + Base64Encode("secret") + "|0|D"), 1, kQueue, &key);
  // Two boxes for one job: the failed decryption does not end it, and the attempt to open the
  // document then fails on the empty password.
  ASSERT_EQ(recording_.Texts().size(), 2u);
  // Only the start is compared, since the rest is the reason given by the decryption.
  EXPECT_EQ(recording_.Texts()[0].rfind("Error while decrypting password: ", 0), 0u) << recording_.Texts()[0];
  EXPECT_EQ(recording_.Texts()[1],
            "The document could not be opened: the password is wrong or the file is damaged");
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
  EXPECT_EQ(DefaultPrinter(), OtherIsDefault());
}

TEST_F(OfficePrintTest, ExcelFromAndToPages) {
  // A workbook's fields are the first page, the last page and the password.
  Excel(JobFile("sheets.xlsx", "2|3|N", ".wxls"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{2, 3}));
  // With 0 for both pages the whole workbook is printed, which here has three.
  Excel(JobFile("sheets.xlsx", "0|0|N", ".wxls"));
  EXPECT_EQ(PageOrder(capture_.WaitForNew(1).at(0)), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(recording_.shown().empty());
  EXPECT_EQ(DefaultPrinter(), OtherIsDefault());
}

TEST_F(OfficePrintTest, MissingLibreOfficeIsReportedAsNotInstalled) {
  // A program folder whose link to LibreOffice points nowhere.
  TempDir program;
  // A symbolic link may be made to a target that does not exist, so every path through
  // "libreoffice" fails to resolve.
  std::filesystem::create_symlink(program.path() / "gone", program.path() / "libreoffice");
  OfficeSetup setup = ProgramOfficeSetupForTests();
  setup.office = program.path() / "libreoffice" / "oosplash";
  // A process of its own is needed, because Suite() holds one with a LibreOffice that works.
  OfficeProcess process(setup);
  PdfEngine engine(korvalen::test::BinDir());
  LibreOfficeSuite suite({process, engine});
  PrintWordDocument(jobs::MakePrintTarget(run_, carried_), suite, JobFile("five.docx", "A|0|N|0|D"), 1,
                    kQueue, nullptr);
  PrintExcelWorkbook(jobs::MakePrintTarget(run_, carried_), suite, JobFile("sheets.xlsx", "0|0|N", ".wxls"),
                     1, kQueue, nullptr);
  const std::string missing =
      " seems not to be installed in this machine. \r\nEOfficeUnavailable error raised, "
      "with message : LibreOffice was not found at " +
      setup.office.string();
  // One box per job, each with the name of its own Office program in front of the same reason.
  EXPECT_EQ(recording_.Texts(),
            (std::vector<std::string>{"Microsoft Word" + missing, "Microsoft Excel" + missing}));
  EXPECT_EQ(DefaultPrinter(), OtherIsDefault());
  EXPECT_TRUE(capture_.NewOnceDrained().empty());
}

TEST_F(OfficePrintTest, FirstCleanRunLeavesAProfileTemplateWithMacrosOffThatLaterRunsCopy) {
  TempDir temp;
  korvalen::test::ScopedEnv env;
  // Has to be set before PrivateTempFolder is called, so that the folder lies in the new, empty
  // temp folder and the first run finds no template there.
  env.Set("TMPDIR", temp.path());
  const std::filesystem::path private_folder = platform::PrivateTempFolder();
  // The throw-away profiles in the private folder ("office-XXXXXX"); the template is "office-profile".
  const auto run_profiles = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(private_folder)) {
      const std::string name = entry.path().filename().string();
      // The template's name also starts with "office-", so it is left out by its full name.
      count += name.rfind("office-", 0) == 0 && name != "office-profile" ? 1 : 0;
    }
    return count;
  };
  // The LibreOffice behind Suite() may still be running in this process with a socket under the
  // same prefix, so the lists before and after are compared instead of expecting an empty one.
  const std::vector<std::string> sockets_before = OurOfficeSockets();
  for (const char* pdf : {"first.pdf", "second.pdf"}) {
    // Each round has its own process, which ends with the round: the first leaves the template
    // behind, and the second starts from it.
    OfficeProcess process(ProgramOfficeSetupForTests());
    process.ExportPdf(OfficeKind::kWord, documents_ / "five.docx", std::nullopt, temp.path() / pdf);
    // The running process has one throw-away profile; 2 in the second round would mean that the
    // first one's was left behind.
    EXPECT_EQ(run_profiles(), 1) << pdf;
  }
  EXPECT_EQ(run_profiles(), 0) << "no run leaves its own profile behind";
  EXPECT_EQ(OurOfficeSockets(), sockets_before) << "nor the sockets of its pipe";
  EXPECT_TRUE(std::filesystem::is_directory(private_folder / "office-profile"));
  // The suite ran with every macro off, and so does each run that starts from the template.
  const std::string settings =
      korvalen::test::ReadFile(private_folder / "office-profile" / "user" / "registrymodifications.xcu");
  for (const char* setting : {R"(<prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value>)",
                              R"(<prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value>)"})
    EXPECT_NE(settings.find(setting), std::string::npos) << setting;
  // Five pages in the second file show that a suite started from the copied template still
  // converts the document.
  const std::string info = RunChecked({"pdfinfo", (temp.path() / "second.pdf").string()});
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +5\n"))) << info;
}

// The user's cancel while the suite converts ends that suite, whose answer for the document would otherwise
// come to the next one; the next document starts a fresh suite and gets its own pages.
TEST_F(OfficePrintTest, ACancelWhileTheSuiteConvertsEndsItAndTheNextDocumentStartsAnother) {
  TempDir temp;
  std::string text;
  // 40000 lines keep the conversion going long enough for the wait function to be called twice.
  for (int line = 0; line < 40000; ++line)
    text += "A line of a long document, number " + std::to_string(line) + "\n";
  korvalen::test::WriteFile(temp.path() / "long.txt", text);
  OfficeProcess process(ProgramOfficeSetupForTests());
  // The suite is running after this export, so the cancel below meets a conversion by a suite
  // already in use.
  process.ExportPdf(OfficeKind::kWord, documents_ / "five.docx", std::nullopt, temp.path() / "first.pdf");
  int waits = 0;
  EXPECT_THROW(
      process.ExportPdf(OfficeKind::kWord, temp.path() / "long.txt", std::nullopt, temp.path() / "long.pdf",
                        [&waits] {
                          // The first wait passes and the second throws, so the cancel comes while
                          // the conversion is under way.
                          if (++waits == 2) throw platform::ECancelled();
                        }),
      platform::ECancelled);
  // The wait function is not called again once it has thrown.
  EXPECT_EQ(waits, 2);
  // The same OfficeProcess object is used again after the cancel. Its five pages tell this answer
  // from that of the long text.
  process.ExportPdf(OfficeKind::kWord, documents_ / "five.docx", std::nullopt, temp.path() / "second.pdf");
  const std::string info = RunChecked({"pdfinfo", (temp.path() / "second.pdf").string()});
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +5\n"))) << info;
}

TEST(OfficeProcessTest, ASuiteThatDoesNotAnswerIsEndedWithItsChildren) {
  // A stand-in that starts, leaves a child of its own and then never listens.
  TempDir folder;
  const std::filesystem::path office = folder.path() / "oosplash";
  korvalen::test::WriteFile(office, "#!/bin/sh\nsleep 600 &\necho $! > \"" +
                                        (folder.path() / "child").string() + "\"\nexec sleep 600\n");
  // Without the execute permission the script could not be started at all.
  std::filesystem::permissions(office, std::filesystem::perms::owner_all);
  OfficeSetup setup;
  setup.office = office;
  setup.python = "/usr/bin/python3";
  setup.bridge = korvalen::test::BinDir() / "korvalen-office-bridge.py";
  setup.start_timeout = std::chrono::seconds(2);
  OfficeProcess process(setup);
  // The document does not exist, which makes no difference: the failure comes from the start of
  // the suite.
  EXPECT_THROW(process.ExportPdf(OfficeKind::kWord, folder.path() / "none.docx", std::nullopt,
                                 folder.path() / "none.pdf"),
               EOfficeUnavailable);
  const int child = std::stoi(korvalen::test::ReadFile(folder.path() / "child"));
  // Killed with its process group; the orphaned child is reaped by init soon after.
  korvalen::test::WaitUntil(
      [&] {
        // Signal 0 sends nothing and only asks whether the process exists. A killed child that is
        // not yet reaped still exists, so the state "Z" behind the name in its stat file counts as
        // ended too.
        return ::kill(child, 0) != 0 ||
               korvalen::test::ReadFile("/proc/" + std::to_string(child) + "/stat").find(") Z ") !=
                   std::string::npos;
      },
      std::chrono::seconds(5), "the stand-in's child " + std::to_string(child) + " to end");
}

}  // namespace
}  // namespace korvalen::render
