// Jobs through the CUPS backend: what the device receives, with which options, and jobs that end early.
#include <cups/cups.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cups_test.h"
#include "platform/run_folder.h"
#include "printer/cups/cups_graphic_printer.h"
#include "printer/paper_size.h"
#include "printer/printer_canvas.h"
#include "printer/printer_error.h"
#include "printer/settings_undo.h"
#include "support/cups_capture.h"
#include "support/scoped_env.h"

namespace korvalen::printer::test {
namespace {

using korvalen::test::CapturedJob;
using korvalen::test::CaptureFolder;

class CupsJobs : public CupsTest {};

// 7 is odd, so each run of 256 bytes takes every value once, and i / 256 shifts each run by one:
// byte 0 is 0, byte 256 is 1793 & 0xFF = 1. Neighbouring runs therefore differ, and a swapped or
// repeated one shows up in a comparison. The pattern starts again after 65536 bytes.
std::string AllByteValues(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST_F(CupsJobs, RawDocumentArrivesByteForByte) {
  CaptureFolder capture(Env(), "raw-capture");
  // The odd total of 3145745 bytes splits into unequal writes of 1572872 and 1572873, so the
  // second length has to be computed as the remainder rather than as half again.
  const std::string data = AllByteValues(3 * 1024 * 1024 + 17);
  TCupsGraphicPrinter printer;
  printer.SetPrinter("raw-capture");
  printer.SetRawMode(true);
  printer.SetTitle("raw bytes");
  printer.BeginDoc();
  size_t written = 0;
  ASSERT_TRUE(printer.Write(data.data(), data.size() / 2, written));
  EXPECT_EQ(written, data.size() / 2);
  ASSERT_TRUE(printer.Write(data.data() + data.size() / 2, data.size() - data.size() / 2, written));
  printer.EndDoc();
  const std::vector<CapturedJob> jobs = capture.WaitForNew(1);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes of binary,
  // on a mismatch. The two sizes already tell a truncated job from an altered one.
  EXPECT_TRUE(jobs[0].data == data) << "received " << jobs[0].data.size() << " bytes of " << data.size();
}

TEST_F(CupsJobs, GraphicDocumentIsAPdfWithTheJobSettingsAsOptions) {
  CaptureFolder capture(Env(), "office-600");
  TCupsGraphicPrinter printer;
  printer.SetPrinter("office-600");
  printer.SetRawMode(false);
  // Paper and tray are chosen by their human names, while the job must carry the PPD keywords: "US
  // Letter" becomes PageSize=Letter and "Manual Feed" becomes InputSlot=Manual.
  printer.PaperSize().SetPaperName("US Letter");
  printer.SetBinName("Manual Feed");
  printer.SetDuplex(TDuplexMode::LongEdge);
  printer.SetCopies(2);
  printer.SetTitle("Quarterly report");
  printer.BeginDoc();
  printer.Canvas().Font().Size = 14;
  printer.Canvas().TextOut(0, 0, "First page text");
  printer.NewPage();
  printer.Canvas().TextOut(600, 600, "Second page text");
  printer.EndDoc();

  const CapturedJob job = capture.WaitForNew(1).at(0);
  // Duplex is expected twice, as the IPP attribute sides and as the PPD option Duplex. No
  // orientation was set, so the job must state portrait, which is 3 in IPP.
  for (const char* option : {"PageSize=Letter", "InputSlot=Manual", "sides=two-sided-long-edge",
                             "Duplex=DuplexNoTumble", "orientation-requested=3"}) {
    EXPECT_TRUE(job.HasOption(option)) << option << " not in: " << job.options;
  }
  // rfind with position 0 tests for a prefix, so text after the size does not matter. US Letter is
  // 8.5 x 11 inches, at 72 points per inch 612 x 792.
  EXPECT_EQ(PdfPageSize(job.file, 1).rfind("612 x 792 pts", 0), 0u) << PdfPageSize(job.file, 1);
  const std::string text = PdfText(job.file);
  EXPECT_NE(text.find("First page text"), std::string::npos) << text;
  EXPECT_NE(text.find("Second page text"), std::string::npos) << text;
}

TEST_F(CupsJobs, MediaTypesComeFromThePpdAndReachTheJob) {
  korvalen::test::TempDir dir;
  // Each PPD choice is written keyword/human name. The names on the right are what the printer
  // object lists and accepts, and the keyword on the left is what the job has to carry.
  TestQueue queue("kv-media", OfficePpdWith(dir,
                                            "*OpenUI *MediaType/Media Type: PickOne\n"
                                            "*OrderDependency: 40 AnySetup *MediaType\n"
                                            "*DefaultMediaType: Plain\n"
                                            "*MediaType Plain/Plain Paper: \"\"\n"
                                            "*MediaType Glossy/Glossy Photo: \"\"\n"
                                            "*CloseUI: *MediaType\n")
                                  .string());
  ASSERT_TRUE(queue.created()) << queue.error();
  CaptureFolder capture(queue.capture());
  TCupsGraphicPrinter printer;
  printer.SetPrinter("kv-media");
  EXPECT_EQ(printer.SupportedMediaTypes().Names(), (std::vector<std::string>{"Plain Paper", "Glossy Photo"}));
  EXPECT_EQ(printer.MediaTypeName(), "Plain Paper");
  // The lower-case spelling must match without regard to case, and reading the name back gives the
  // PPD's own spelling, not the caller's.
  printer.SetMediaTypeName("glossy photo");
  EXPECT_EQ(printer.MediaTypeName(), "Glossy Photo");
  // Nothing is drawn between the two calls. An empty document must still reach the queue as a job,
  // with its options.
  printer.BeginDoc();
  printer.EndDoc();
  const CapturedJob job = capture.WaitForNew(1).at(0);
  EXPECT_TRUE(job.HasOption("MediaType=Glossy")) << job.options;
}

TEST_F(CupsJobs, LandscapePagesAreTurnedSheets) {
  CaptureFolder capture(Env(), "office-600");
  TCupsGraphicPrinter printer;
  printer.SetPrinter("office-600");
  printer.SetOrientation(TPrinterOrientation::Landscape);
  printer.BeginDoc();
  EXPECT_GT(printer.PageWidth(), printer.PageHeight());
  printer.Canvas().TextOut(0, 0, "Wide page");
  printer.EndDoc();
  const CapturedJob job = capture.WaitForNew(1).at(0);
  // 4 is the IPP value for landscape. It goes with the swapped page size above: the canvas is
  // wider than high, and the job says so too.
  EXPECT_TRUE(job.HasOption("orientation-requested=4")) << job.options;
  EXPECT_NE(PdfText(job.file).find("Wide page"), std::string::npos);
}

TEST_F(CupsJobs, IppEverywhereQueueReceivesSidesAndMedia) {
  CaptureFolder capture(Env(), "everywhere");
  TCupsGraphicPrinter printer;
  printer.SetPrinter("everywhere");
  printer.SetDuplex(TDuplexMode::ShortEdge);
  printer.PaperSize().SetPaperName("Legal");  // the generated PPD names its papers plainly
  printer.BeginDoc();
  printer.Canvas().TextOut(100, 100, "Everywhere");
  printer.NewPage();
  printer.EndDoc();
  const CapturedJob job = capture.WaitForNew(1, std::chrono::seconds(60)).at(0);
  // A missing attribute reads as an empty string and fails the comparison with the whole dump
  // shown, whereas a missing "ipp" object makes at() throw.
  const auto& ipp = job.info.at("ipp");
  EXPECT_EQ(ipp.value("IPP_SIDES", ""), "two-sided-short-edge") << ipp.dump();
  // IPP gives media sizes in hundredths of a millimetre. Legal is 8.5 x 14 inches, that is 215.9 x
  // 355.6 mm, hence 21590 by 35560.
  EXPECT_NE(ipp.value("IPP_MEDIA_COL", "").find("media-size={x-dimension=21590 y-dimension=35560}"),
            std::string::npos)
      << ipp.dump();
}

TEST_F(CupsJobs, AbortedJobsLeaveNothingBehind) {
  // A queue of its own: other tests print on the shared ones meanwhile, and their jobs would be listed.
  korvalen::test::TempDir dir;
  TestQueue queue("cups-abort", OfficePpdWith(dir, "").string());
  ASSERT_TRUE(queue.created()) << queue.error();
  CaptureFolder capture(queue.capture());
  TCupsGraphicPrinter printer;
  printer.SetPrinter("cups-abort");
  printer.BeginDoc();
  printer.Canvas().TextOut(0, 0, "never printed");
  printer.Abort();
  printer.SetRawMode(true);
  printer.BeginDoc();
  size_t written = 0;
  printer.Write("half", 4, written);
  printer.Abort();
  {
    TCupsGraphicPrinter dropped;  // a printer object that goes while its job runs cancels it
    dropped.SetPrinter("cups-abort");
    dropped.BeginDoc();
  }
  // lpstat -o lists unfinished jobs, so a job that had already gone through would not appear here.
  // The capture check that follows covers that case from the device's side.
  const auto queued = Cups({"lpstat", "-o", "cups-abort"});
  EXPECT_EQ(queued.out, "");
  EXPECT_TRUE(capture.NewOnceDrained().empty());
  // The printer object is still usable for the next job.
  printer.SetRawMode(false);
  // Raw mode is off again, so this job is a PDF whose text can be read back. Finding that text in
  // the first new capture also shows that no aborted job came before it.
  printer.BeginDoc();
  printer.Canvas().TextOut(0, 0, "printed after the aborts");
  printer.EndDoc();
  EXPECT_NE(PdfText(capture.WaitForNew(1).at(0).file).find("printed after the aborts"), std::string::npos);
}

TEST_F(CupsJobs, FileNameSendsTheDocumentToAFileInstead) {
  korvalen::test::TempDir dir;
  CaptureFolder capture(Env(), "office-600");
  TCupsGraphicPrinter printer;
  printer.SetPrinter("office-600");
  printer.SetFileName((dir / "out.pdf").string());
  printer.BeginDoc();
  printer.Canvas().TextOut(0, 0, "into the file");
  printer.EndDoc();
  // No paper was chosen, so the queue's default A4 applies: 210 / 25.4 * 72 = 595.276 and 297 /
  // 25.4 * 72 = 841.89 points.
  EXPECT_EQ(PdfPageSize(dir / "out.pdf").rfind("595.276 x 841.89 pts", 0), 0u)
      << PdfPageSize(dir / "out.pdf");
  EXPECT_NE(PdfText(dir / "out.pdf").find("into the file"), std::string::npos);
  printer.SetRawMode(true);
  printer.SetFileName((dir / "out.raw").string());
  printer.BeginDoc();
  size_t written = 0;
  // The length is explicit because the data holds a zero byte, at which a C string would end: 2
  // bytes before "raw", 3 for it, the zero and 5 for "bytes" make 11. The expected string below
  // needs its length for the same reason.
  EXPECT_TRUE(printer.Write("\x1b@raw\0bytes", 11, written));
  printer.EndDoc();
  EXPECT_EQ(korvalen::test::ReadFile(dir / "out.raw"), std::string("\x1b@raw\0bytes", 11));
  // Covers both documents, the PDF and the raw one: neither may reach the queue that is still
  // selected.
  EXPECT_TRUE(capture.NewOnceDrained().empty());
}

TEST_F(CupsJobs, CupsdGoneAfterSelectionFailsTheJobStartClearly) {
  TCupsGraphicPrinter printer;
  printer.SetPrinter("raw-capture");
  printer.SetRawMode(true);
  // The server changes after SetPrinter has succeeded, so the failure falls on BeginDoc. The
  // setting belongs to libcups, not to the printer object, and would carry over into later tests
  // if it were not reset with nullptr below.
  cupsSetServer("127.0.0.1:9");
  const std::string message = ThrownMessage<EPrinter>([&] { printer.BeginDoc(); });
  cupsSetServer(nullptr);
  EXPECT_EQ(message.rfind("Unable to print on \"raw-capture\": ", 0), 0u) << message;
  // Abort must be harmless after a BeginDoc that threw.
  printer.Abort();
}

// Asks for the jobs of every user (0) and in every state, since a canceled job is missing from the
// list of active ones. A failed query gives a negative count, so the loop finds nothing and the
// function throws, as it does for an unknown id.
ipp_jstate_t JobState(const std::string& queue, int id) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == id) state = jobs[i].state, found = true;
  }
  // Freed before the throw below, so that a missing job does not leak the list.
  cupsFreeJobs(count, jobs);
  if (!found) throw std::runtime_error("no job " + std::to_string(id));
  return state;
}

// A run killed while its job waits for the rest of the document leaves the job journaled; the next start
// cancels it instead of leaving it to the spooler's time-out.
TEST_F(CupsJobs, TheNextStartCancelsTheJobAKilledRunLeftWaiting) {
  korvalen::test::TempDir temp;
  korvalen::test::ScopedEnv env;
  // Set before the fork so that the child inherits it and both processes use the same private
  // folder. Runs of other programs cannot add to the journals counted below.
  env.Set("TMPDIR", temp.path());
  const pid_t child = ::fork();
  if (child == 0) {
    // Never destroyed: the process ends as a killed one would.
    auto* run = new platform::RunFolder();
    auto* printer = new TCupsGraphicPrinter();
    printer->SetRunJournal([run]() -> platform::RunFolder& { return *run; });
    printer->SetPrinter("raw-capture");
    printer->SetRawMode(true);
    printer->BeginDoc();
    size_t written = 0;
    // The child ends right after this write, with neither EndDoc nor Abort, and _exit skips static
    // destructors and exit handlers. Its exit code is the one report the parent gets: 0 if the 10
    // bytes were taken.
    printer->Write("half a job", 10, written);
    ::_exit(written == 10 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::string> journal;
  for (const auto& run :
       std::filesystem::directory_iterator(temp / ("korvalen-" + std::to_string(::geteuid()))))
    journal.push_back(korvalen::test::ReadFile(run.path() / "journal"));
  ASSERT_EQ(journal.size(), 1u);
  const std::string prefix = "spooler-job\t";
  ASSERT_EQ(journal[0].rfind(prefix, 0), 0u) << journal[0];
  // stoi stops at the first character that is not a digit, so it picks the id out of the entry.
  // The entry is then rebuilt from that id and compared whole, including its closing newline.
  const int id = std::stoi(journal[0].substr(prefix.size()));
  EXPECT_EQ(journal[0], SpoolerJobUndoEntry(cupsServer(), ippPort(), id, "raw-capture") + "\n");
  // IPP numbers its job states in order, with canceled, aborted and completed last, so a smaller
  // value means the job is unfinished. Without this check, the canceled state below might not be
  // the sweep's doing.
  EXPECT_LT(JobState("raw-capture", id), IPP_JSTATE_CANCELED) << "the spooler ended the job itself";

  // Plays the part of the next start: the sweep is handed the function that undoes journal
  // entries. Afterwards the job must be canceled and the ended run's folder gone.
  platform::SweepEndedRuns(UndoSettingChange);
  EXPECT_EQ(JobState("raw-capture", id), IPP_JSTATE_CANCELED);
  EXPECT_TRUE(std::filesystem::is_empty(temp / ("korvalen-" + std::to_string(::geteuid()))));
}

}  // namespace
}  // namespace korvalen::printer::test
