// Print jobs through the Windows build's program under Wine, started with a korvalenvi: link as a browser
// starts it: raw jobs reach the shared cupsd's raw queue through Wine's spooler and a TCP listener here,
// documents drawn on the device context reach the office queue, and what cannot print on Windows yet says so.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "common/base64.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/cups_capture.h"
#include "support/forged_images.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/wait_until.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

const std::string kLabel = std::string("^XA^FO50,50^A0N,40,40^FDlabel\x00\x01\xff\r\n^FS^XZ", 40);

std::string ErrorBox(const std::string& text) {
  return "[Korvalen Error]\n" + text + "\n\n";
}

// A file group: the prefix, then a ZIP package of the named files, made with libzip here.
std::string FileGroup(const TempDir& temp, const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string zip = (temp / "group.zip").string();
  int error = 0;
  zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : files)
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
  zip_close(archive);
  return "qvbPFG:" + ReadFile(temp / "group.zip");
}

class WindowsPrintJob : public testing::Test {
 protected:
  ProcessResult Print(const std::string& answer, const std::vector<std::string>& after_the_link = {}) {
    JobServer server(nlohmann::json::array({{{"path", "/job"}, {"body_base64", Base64Encode(answer)}}}));
    std::vector<std::string> argv = ProgramCommand();
    argv.push_back("korvalenvi:" + server.Url("/job?id=7"));
    argv.insert(argv.end(), after_the_link.begin(), after_the_link.end());
    ProcessOptions options;
    options.env = environment_;
    options.timeout = std::chrono::seconds(120);
    return RunProcess(argv, options);
  }

  TestEnv env_ = TestEnv::Load();
  TempDir temp_;
  std::map<std::string, std::string> environment_ = ProgramEnvironment(env_, temp_);
  CaptureFolder raw_{env_, "raw-capture"};
  TcpListener tcp_;
};

// Makes the prefix run the recorder (tests/windows/tools/print_to_recorder.cpp) for the "printto" verb of files
// with the extension, as an installed program registers its file type.
void RegisterPrintToRecorder(const std::string& extension) {
  const std::vector<std::string> recorder = WindowsToolCommand("korvalen-print-to-recorder.exe");
  std::string program = "Z:" + recorder[2];
  std::replace(program.begin(), program.end(), '/', '\\');
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"HKCR\\" + extension, "Korvalen.PrintToTest"},
      {"HKCR\\Korvalen.PrintToTest\\shell\\printto\\command", "\"" + program + "\" \"%1\" \"%2\""}};
  for (const auto& [key, value] : keys) {
    const ProcessResult result =
        RunProcess({recorder[0], recorder[1], "reg", "add", key, "/ve", "/d", value, "/f"}, ProcessOptions{});
    ASSERT_EQ(result.exit_code, 0) << key << ": " << result.err;
  }
}

TEST_F(WindowsPrintJob, RawJobsReachTheSpoolerAndTheTcpPrinterCopyByCopy) {
  ProcessResult run =
      Print(JobGroup({{"PCC=2|" + kLabel, PrinterRecord(1, "raw-capture")},
                      {"PCC=3|" + kLabel, PrinterRecord(4, "127.0.0.1||" + std::to_string(tcp_.port()))}}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<CapturedJob> jobs = raw_.WaitForNew(2);
  for (const CapturedJob& job : jobs) {
    EXPECT_EQ(job.data, kLabel);
    EXPECT_EQ(job.info.value("copies", 0), 1) << "one spooler job per copy";
  }
  EXPECT_EQ(tcp_.Waiting(), std::vector<std::string>(3, kLabel));
}

// What a double quote inside a link makes of the rest of it: arguments that the run does not obey.
TEST_F(WindowsPrintJob, ArgumentsAfterALinkAreNotObeyed) {
  ProcessResult run =
      Print(JobGroup({{kLabel, PrinterRecord(1, "raw-capture")}}), {"-proxyHost:127.0.0.1", "-proxyPort:9"});
  EXPECT_EQ(run.err, "Korvalen for Windows: a link runs on its own; 2 arguments after it were ignored\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(raw_.WaitForNew(1).at(0).data, kLabel);
  EXPECT_FALSE(std::filesystem::exists(WindowsSettingsFolder() / "zelt5.config"));
}

// A text document laid out on the GDI canvas, with the record's tray, paper and duplex: the text survives
// Wine's driver and CUPS's filters, the settings reach the job, and the stored duplex default is put back.
TEST_F(WindowsPrintJob, ATextDocumentPrintsOnTheDeviceContextWithTheRecordsSettings) {
  CaptureFolder office(env_, "office-600");
  const std::string text =
      "qvbPF:Grüße.wtxt|0|0|Arial|12|0|0|0|0|000000|1|1|1|1\nGrüße aus Korvalen\nthe second paragraph\n";
  const ProcessResult run = Print(SingleJob(text, PrinterRecord(1, "office-600|0|Manual Feed|US Legal|2")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<CapturedJob> jobs = office.WaitForNew(1);
  for (const char* option : {"PageSize=Legal", "sides=two-sided-long-edge"})
    EXPECT_TRUE(jobs[0].HasOption(option)) << option << " not in " << jobs[0].options;
  EXPECT_EQ(jobs[0].info["title"], "Grüße.wtxt");
  WriteFile(temp_ / "page.pdf", jobs[0].data);
  ProcessOptions tool;
  tool.env = environment_;
  const std::string printed = RunProcess({"pdftotext", (temp_ / "page.pdf").string(), "-"}, tool).out;
  EXPECT_NE(printed.find("Grüße aus Korvalen"), std::string::npos) << printed;
  EXPECT_NE(printed.find("the second paragraph"), std::string::npos) << printed;
}

// A pixel of a printed page is ink when it is darker than the paper's near-white.
constexpr int kPaper = 0xE1;

// Images are decoded by the program's img.lib and stretched onto the page by GDI, into the rectangle the
// placement keys of their names give. On the page that CUPS makes, the image's box has the size asked for,
// and its red, green and blue stripes arrive as their greys (the queue prints in black and white).
TEST_F(WindowsPrintJob, ImagesAreDrawnIntoTheRectangleTheirNamesAsk) {
  ProcessOptions tool;
  tool.env = environment_;
  const std::filesystem::path stripes = temp_ / "stripes.png";
  ASSERT_EQ(
      RunProcess({"convert", "-size", "60x60", "xc:red", "xc:lime", "xc:blue", "-append", stripes.string()},
                 tool)
          .exit_code,
      0);
  const std::filesystem::path photo = temp_ / "stripes.jpg";
  ASSERT_EQ(RunProcess({"convert", stripes.string(), "-quality", "95", photo.string()}, tool).exit_code, 0);
  CaptureFolder office(env_, "office-600");
  const ProcessResult run = Print(SingleJob(
      FileGroup(temp_, {{"a PW=2 PH=3.png", ReadFile(stripes)}, {"b PW=1 PH=1.5 PX=1.jpg", ReadFile(photo)}}),
      PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<CapturedJob> jobs = office.WaitForNew(2);
  constexpr int kDpi = 50;
  const struct {
    std::string title;
    int width, height;  // at kDpi
  } expected[] = {{"a PW=2 PH=3.png", 100, 150}, {"b PW=1 PH=1.5 PX=1.jpg", 50, 75}};
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(jobs[i].info["title"], expected[i].title);
    WriteFile(temp_ / "page.pdf", jobs[i].data);
    const Raster page = RasterisePage(temp_ / "page.pdf", 1, kDpi);
    const auto [left, top, right, bottom] = InkBox(page, kPaper);
    EXPECT_NEAR(right - left, expected[i].width, 2);
    EXPECT_NEAR(bottom - top, expected[i].height, 2);
    const int middle = (left + right) / 2;
    for (const auto& [sixth, grey] : {std::pair{1, 0x4C}, std::pair{3, 0x96}, std::pair{5, 0x1D}}) {
      const int y = top + (bottom - top) * sixth / 6;
      EXPECT_NEAR(static_cast<int>(page.At(middle, y) & 0xFF), grey, 24) << "at row " << y;
    }
  }
}

// The greys of the pages of a job on the office queue, read in the middle of each page.
std::vector<int> PageGreys(const TempDir& temp, const CapturedJob& job) {
  WriteFile(temp / "pages.pdf", job.data);
  std::vector<int> greys;
  for (int page = 1;; ++page) {
    Raster raster;
    try {
      raster = RasterisePage(temp / "pages.pdf", page, 20);
    } catch (const std::exception&) {
      return greys;
    }
    greys.push_back(static_cast<int>(raster.At(raster.width / 2, raster.height / 2) & 0xFF));
  }
}

// TIFF pages are decoded by img.lib and drawn by GDI in the order the job's trailer asks, each fitted to
// the page; a file of more pages than are printed, or one whose pages run in a loop, never prints without
// end.
TEST_F(WindowsPrintJob, TiffPagesPrintInTheOrderTheTrailerAsks) {
  ProcessOptions tool;
  tool.env = environment_;
  const std::filesystem::path three = temp_ / "three.tif";
  ASSERT_EQ(RunProcess({"convert", "-size", "100x140", "xc:red", "xc:lime", "xc:blue", "-compress", "JPEG",
                        three.string()},
                       tool)
                .exit_code,
            0);
  CaptureFolder office(env_, "office-600");
  const std::string reversed = "qvbPF:scan.wtif|" + ReadFile(three) + OptionsTrailer("0|3,1-2|1|0|0|D|0|0|1");
  ProcessResult run = Print(SingleJob(reversed, PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  std::vector<CapturedJob> jobs = office.WaitForNew(1);
  EXPECT_EQ(jobs[0].info["title"], "scan.wtif");
  const std::vector<int> greys = PageGreys(temp_, jobs[0]);
  ASSERT_EQ(greys.size(), 3u);
  for (const auto& [seen, expected] : {std::pair{greys[0], 0x1D}, {greys[1], 0x96}, {greys[2], 0x4C}})
    EXPECT_NEAR(seen, expected, 24);

  WriteTinyPages(temp_ / "many.tif", 5001);
  run =
      Print(SingleJob("qvbPF:many.wtif|" + ReadFile(temp_ / "many.tif") + OptionsTrailer("0|A|0|0|0|D|0|0|1"),
                      PrinterRecord(1, "office-600")));
  EXPECT_EQ(
      run.err,
      ErrorBox(
          "Error: EImageError\nThe image has 5001 pages; a file of more than 5000 pages is not printed."));
  EXPECT_TRUE(office.NewOnceDrained().empty());

  WriteTinyPages(temp_ / "loop.tif", 3);
  run = Print(SingleJob("qvbPF:loop.wtif|" + WithDirectoryLoop(ReadFile(temp_ / "loop.tif")) +
                            OptionsTrailer("0|A|0|0|0|D|0|0|1"),
                        PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  jobs = office.WaitForNew(1);
  EXPECT_LE(PageGreys(temp_, jobs[0]).size(), 3u);
}

// The greys inside a page's drawing, 4% in from the corners of the box that holds everything not white:
// where the corner marker of a fixture page lands tells how the page was turned.
struct MarkerCorners {
  int top_left = 0;
  int top_right = 0;
};

MarkerCorners MarkerGreys(const Raster& page) {
  const Box ink = InkBox(page, kPaper);
  if (ink.Empty()) return {0xFF, 0xFF};
  const auto [left, top, right, bottom] = ink;
  const int inset_x = (right - left) / 25, inset_y = (bottom - top) / 25;
  return {static_cast<int>(page.At(left + inset_x, top + inset_y) & 0xFF),
          static_cast<int>(page.At(right - 1 - inset_x, top + inset_y) & 0xFF)};
}

// PDF pages are rasterised by the program's wpdfwin.lib and drawn by GDI: in the order the trailer asks,
// centred, each turned by its own /Rotate. A damaged document and a wrong password say so in the program's
// words, and a package's documents print in the order of their names.
TEST_F(WindowsPrintJob, PdfPagesAreDrawnByTheEngineInTheTrailersOrder) {
  std::vector<FixturePage> pages = NumberedPages(4);
  const double colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  for (size_t i = 0; i < pages.size(); ++i) {
    const FixturePage& page = pages[i];
    const auto& [red, green, blue] = colours[i];
    pages[i].blocks.push_back(
        {page.width * 0.3, page.height * 0.4, page.width * 0.4, page.height * 0.2, red, green, blue});
  }
  WritePdf(temp_ / "plain.pdf", pages);
  Qpdf(temp_ / "plain.pdf", {"--rotate=+90:2"}, temp_ / "turned.pdf");
  CaptureFolder office(env_, "office-600");
  ProcessResult run = Print(SingleJob(
      "qvbPF:report.wpdf|" + ReadFile(temp_ / "turned.pdf") + OptionsTrailer("0|0|1-2,4|1|0|N|0|D|0|1|0"),
      PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  std::vector<CapturedJob> jobs = office.WaitForNew(1);
  EXPECT_EQ(jobs[0].info["title"], "report.wpdf");
  const std::vector<int> greys = PageGreys(temp_, jobs[0]);
  ASSERT_EQ(greys.size(), 3u);
  for (const auto& [seen, expected] : {std::pair{greys[0], 0x00}, {greys[1], 0x96}, {greys[2], 0x4C}})
    EXPECT_NEAR(seen, expected, 24);
  constexpr int kRedGrey = 0x4C;
  const MarkerCorners upright = MarkerGreys(RasterisePage(temp_ / "pages.pdf", 3, 20, false));
  EXPECT_NEAR(upright.top_left, kRedGrey, 24);
  EXPECT_GT(upright.top_right, 0xE0);
  const MarkerCorners turned = MarkerGreys(RasterisePage(temp_ / "pages.pdf", 2, 20, false));
  EXPECT_NEAR(turned.top_right, kRedGrey, 24) << "turned a quarter clockwise, the marker is top right";
  EXPECT_GT(turned.top_left, 0xE0);

  WritePdf(temp_ / "two.pdf", NumberedPages(2));
  Qpdf(temp_ / "two.pdf", {"--encrypt", "secret", "owner", "256"}, temp_ / "locked.pdf");
  const std::string locked = "qvbPF:locked.wpdf|" + ReadFile(temp_ / "locked.pdf");
  run = Print(SingleJob(locked + OptionsTrailer("0|0|A|0|0|N|0|D|0|0|0"), PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, ErrorBox("PDF error: EPdfException\nPassword required or invalid password"));
  EXPECT_TRUE(office.NewOnceDrained().empty());
  run = Print(SingleJob(locked + OptionsTrailer("0|0|A|0|0|" + Base64Encode("secret") + "|0|D|0|0|0"),
                        PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  jobs = office.WaitForNew(1);
  EXPECT_EQ(PageGreys(temp_, jobs[0]).size(), 2u);
}

// A document that names Helvetica without embedding it, as many generated reports do, is drawn with the
// system's Arial (a stand-in in the test prefix): its text shows on the page.
TEST_F(WindowsPrintJob, PdfStandardFontsAreDrawnWithTheSystemsFonts) {
  const std::string content = "BT /F1 96 Tf 72 600 Td (HELLO) Tj ET";
  WriteFile(temp_ / "written.pdf",
            "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
            "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
            "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 4 0 R>>>>"
            "/Contents 5 0 R>> endobj\n"
            "4 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\n"
            "5 0 obj <</Length " +
                std::to_string(content.size()) + ">> stream\n" + content +
                "\nendstream endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n");
  Qpdf(temp_ / "written.pdf", {"--warning-exit-0"}, temp_ / "standard.pdf");  // with its cross-references
  CaptureFolder office(env_, "office-600");
  const ProcessResult run = Print(SingleJob(
      "qvbPF:standard.wpdf|" + ReadFile(temp_ / "standard.pdf") + OptionsTrailer("0|0|A|0|0|N|0|D|0|0|0"),
      PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  const std::vector<CapturedJob> jobs = office.WaitForNew(1);
  WriteFile(temp_ / "page.pdf", jobs[0].data);
  const Raster page = RasterisePage(temp_ / "page.pdf", 1, 20);
  const auto dark = std::count_if(page.pixels.begin(), page.pixels.end(),
                                  [](uint32_t pixel) { return (pixel & 0xFF) < 0x80; });
  EXPECT_GT(dark, 200) << "the letters of HELLO at 96 points";
}

// Registers the stand-in for Word and Excel (tests/windows/tools/office_server.cpp) in the prefix under their
// automation names, or takes the names away again.
void RegisterOfficeStandIn(bool registered) {
  const std::vector<std::string> server = WindowsToolCommand("korvalen-office-server.dll");
  std::string library = "Z:" + server[2];
  std::replace(library.begin(), library.end(), '/', '\\');
  const std::vector<std::pair<std::string, std::string>> applications = {
      {"Word.Application", "{6E1B7C41-3F0A-4C55-9A0B-5B1D2C7E9A01}"},
      {"Excel.Application", "{6E1B7C41-3F0A-4C55-9A0B-5B1D2C7E9A02}"}};
  std::vector<std::vector<std::string>> commands;
  for (const auto& [name, id] : applications) {
    if (!registered) {
      commands.push_back({"reg", "delete", "HKCR\\" + name, "/f"});
      continue;
    }
    const std::string server_key = "HKCR\\CLSID\\" + id + "\\InprocServer32";
    commands.push_back({"reg", "add", "HKCR\\" + name + "\\CLSID", "/ve", "/d", id, "/f"});
    commands.push_back({"reg", "add", server_key, "/ve", "/d", library, "/f"});
    commands.push_back({"reg", "add", server_key, "/v", "ThreadingModel", "/d", "Apartment", "/f"});
  }
  for (std::vector<std::string> command : commands) {
    command.insert(command.begin(), server.begin(), server.begin() + 2);
    const ProcessResult result = RunProcess(command, ProcessOptions{});
    if (registered) {
      ASSERT_EQ(result.exit_code, 0) << command[4] << ": " << result.err;
    }
  }
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Word and Excel are driven through automation, here the stand-in registered under their names: the calls
// and their arguments are those of the object models, the job's printer is the default printer while the
// application prints, and the old default is back afterwards. Each document opens read-only, with the
// application's macros forced off and the file marked as from the internet. Without the applications, and
// for a wrong password, the boxes say so.
TEST_F(WindowsPrintJob, WordAndExcelPrintThroughAutomationOnTheJobsPrinter) {
  RegisterOfficeStandIn(false);
  const std::string five = "qvbPF:five.wdoc|pages=5\n" + OptionsTrailer("2-4|0|N|0|D");
  ProcessResult run = Print(SingleJob(five, PrinterRecord(1, "raw-capture")));
  EXPECT_EQ(run.err,
            ErrorBox("Microsoft Word seems not to be installed in this machine. \nEOleSysError error "
                     "raised, with message : Invalid class string"));

  RegisterOfficeStandIn(true);
  const std::filesystem::path log = temp_ / "office.log";
  environment_["KORVALEN_TEST_OFFICE_LOG"] = "Z:" + log.string();
  run = Print(SingleJob(five, PrinterRecord(1, "raw-capture")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<CapturedJob> raw = raw_.WaitForNew(1);
  size_t pages = 0;
  for (size_t at = 0; (at = raw[0].data.find("%%Page:", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 3u) << "pages 2 to 4 on the job's printer";
  std::vector<std::string> calls = LinesOf(ReadFile(log));
  const std::vector<std::string> word = {
      "Word.Application",
      "Word.Visible false",
      "Word.AutomationSecurity 3",
      "Documents.Open readonly=true recent=false",
      "Open five.wdoc password= security=3 zone=3",
      "Document.ComputeStatistics 2",
      "Document.PrintOut true - 4 - - - 0 1 2,3,4 0 false true - false 0 0 0 0 default=raw-capture",
      "Word.BackgroundPrintingStatus 2",
      "Word.BackgroundPrintingStatus 1",
      "Word.BackgroundPrintingStatus 0",
      "Word.Quit 0"};
  EXPECT_EQ(calls, word);
  ProcessOptions tool;
  tool.env = environment_;
  EXPECT_EQ(RunProcess({"lpstat", "-d"}, tool).out, "system default destination: office-600\n");

  std::filesystem::remove(log);
  const std::string locked = "qvbPF:locked.wdoc|pages=1\npassword=secret\n" +
                             OptionsTrailer("A|0|" + Base64Encode("wrong") + "|0|D");
  run = Print(SingleJob(locked, PrinterRecord(1, "raw-capture")));
  EXPECT_EQ(run.err, ErrorBox("The password is incorrect. Word cannot open the document."));
  calls = LinesOf(ReadFile(log));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Word.Quit 0");

  std::filesystem::remove(log);
  CaptureFolder office(env_, "office-600");
  run = Print(
      SingleJob("qvbPF:sheets.wxls|pages=4\n" + OptionsTrailer("2|3|N"), PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> excel = {"Excel.Application",
                                          "Excel.Visible false",
                                          "Excel.DisplayAlerts false",
                                          "Excel.ScreenUpdating false",
                                          "Excel.AutomationSecurity 3",
                                          "Workbooks.Open links=0 readonly=true",
                                          "Open sheets.wxls password= security=3 zone=3",
                                          "Workbook.PrintOut 2 3 1 arguments=3 default=office-600",
                                          "Excel.Quit"};
  EXPECT_EQ(LinesOf(ReadFile(log)), excel);
  WriteFile(temp_ / "sheets.pdf", office.WaitForNew(1)[0].data);
  const std::string printed = RunProcess({"pdftotext", (temp_ / "sheets.pdf").string(), "-"}, tool).out;
  EXPECT_NE(printed.find("sheets.wxls page 2"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sheets.wxls page 3"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("page 4"), std::string::npos) << printed;
  EXPECT_TRUE(raw_.NewOnceDrained().empty());
}

TEST_F(WindowsPrintJob, WhatCannotPrintIsReportedAndNothingArrives) {
  WriteFile(temp_ / "precious", "keep me");
  const std::string refused = "Could not connect to \"127.0.0.1\". Connection Error: 10061";
  WritePdf(temp_ / "one.pdf", NumberedPages(1));
  Qpdf(temp_ / "one.pdf", {"--encrypt", "secret", "owner", "256"}, temp_ / "locked.pdf");
  const std::string trailer = OptionsTrailer("0|0|A|0|0|N|0|D|0|0|0");
  const std::string locked = ReadFile(temp_ / "locked.pdf") + trailer;
  const struct {
    std::string name;
    std::string answer;
    std::string boxes;
  } cases[] = {
      {"a printer that is not installed", SingleJob(kLabel, PrinterRecord(1, "No Such Printer|0")),
       ErrorBox("The specified printer name \"No Such Printer\" does not exist or is not installed in this "
                "machine.")},
      {"a TCP printer that refuses each copy",
       SingleJob("PCC=2|" + kLabel, PrinterRecord(4, "127.0.0.1||" + std::to_string(ClosedPort()))),
       ErrorBox(refused) + ErrorBox(refused)},
      {"a file as the port", SingleJob(kLabel, PrinterRecord(2, "Z:" + (temp_ / "precious").string())),
       ErrorBox("Could not print to port \"Z:" + (temp_ / "precious").string() + "\"")},
      {"a serial port the system does not have", SingleJob(kLabel, PrinterRecord(3, "COM55|9600|8|0|0|1")),
       ErrorBox("The specified COM port: COM55 does not exist.")},
      {"a package of documents that cannot be read, in the order of their names",
       SingleJob(
           FileGroup(temp_, {{"b.wpdf", locked}, {"A.wpdf", "%PDF-1.4\nno document at all\n" + trailer}}),
           PrinterRecord(1, "raw-capture")),
       ErrorBox("PDF error: EPdfException\nFile is not a PDF document or is corrupted") +
           ErrorBox("PDF error: EPdfException\nPassword required or invalid password")},
      {"a package member that names a device",
       SingleJob(FileGroup(temp_, {{"COM1.wtxt", "0|0\n"}}), PrinterRecord(1, "raw-capture")),
       ErrorBox(
           "The print job process was cancelled.\nError Description: The package member \"COM1.wtxt\" is not "
           "a plain file name")},
      {"a package member that names a port with a superscript digit",
       SingleJob(FileGroup(temp_, {{"LPT\u00B2.wtxt", "0|0\n"}}), PrinterRecord(1, "raw-capture")),
       ErrorBox(
           "The print job process was cancelled.\nError Description: The package member \"LPT\u00B2.wtxt\" "
           "is not a plain file name")},
      {"two package members whose names differ only in letter case",
       SingleJob(FileGroup(temp_, {{"Label.wtxt", "0|0\nfirst"}, {"label.wtxt", "0|0\nsecond"}}),
                 PrinterRecord(1, "raw-capture")),
       ErrorBox(
           "The print job process was cancelled.\nError Description: The package holds two members whose "
           "names differ only in letter case: \"Label.wtxt\" and \"label.wtxt\"")},
      {"a package whose file is in a folder",
       SingleJob(FileGroup(temp_, {{"sub/a.wtxt", "0|0\n"}}), PrinterRecord(1, "raw-capture")),
       ErrorBox("The files in the package's folder \"sub\" were not printed: a package prints only the files "
                "at its top level.")},
      {"a package member whose path is longer than Windows allows",
       SingleJob(FileGroup(temp_, {{std::string(240, 'n') + ".wtxt", "0|0\nlong"}}),
                 PrinterRecord(1, "raw-capture")),
       ErrorBox("The print job process was cancelled.\nError Description: The package member \"" +
                std::string(240, 'n') + ".wtxt\" makes a path longer than this system allows")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = Print(c.answer);
    EXPECT_EQ(run.err, c.boxes);
    EXPECT_EQ(run.exit_code, 1);
  }
  EXPECT_TRUE(raw_.NewOnceDrained().empty());
  EXPECT_TRUE(tcp_.Waiting().empty());
  EXPECT_EQ(ReadFile(temp_ / "precious"), "keep me");
}

// A file of a type that no document path handles goes to the program the system associates with it,
// through the "printto" verb with the printer's name as one word: once per copy, and the file stays for the
// program to read. (The file is marked as from the internet first, InternetZone in the platform tests: the
// emulated streams here are files of their own, which the run's folder removes before the program reads.)
TEST_F(WindowsPrintJob, AFileOfAnotherTypeGoesToItsAssociatedProgramOncePerCopy) {
  RegisterPrintToRecorder(".kvprint");
  const std::filesystem::path log = temp_ / "print-to.log";
  environment_["KORVALEN_TEST_PRINT_TO_LOG"] = "Z:" + log.string();
  const ProcessResult run =
      Print(SingleJob("qvbPF:notePFC=3.kvprint|some bytes", PrinterRecord(1, "office-600")));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  // The shell does not wait for the program.
  std::string lines;
  WaitUntil(
      [&] {
        if (std::filesystem::exists(log)) lines = ReadFile(log);
        return std::count(lines.begin(), lines.end(), '\n') >= 3;
      },
      std::chrono::seconds(20), "three lines from the print-to recorder", [&] { return "got:\n" + lines; });
  std::string expected;
  for (int copy = 0; copy < 3; ++copy) expected += "note.kvprint|office-600|2|readable\n";
  EXPECT_EQ(lines, expected);
}

// Programs, scripts, shortcuts and installers are never handed to the shell, alone or in a package, whether
// or not this computer has a program for their "printto" verb: the box says so. The programs here would
// leave a trace if they ran: the recorder's own program writes a line to its log, the scripts a marker file.
TEST_F(WindowsPrintJob, ProgramsScriptsShortcutsAndInstallersAreNeverHandedToTheShell) {
  RegisterPrintToRecorder(".lnk");
  const std::filesystem::path log = temp_ / "print-to.log";
  environment_["KORVALEN_TEST_PRINT_TO_LOG"] = "Z:" + log.string();
  const std::string program = ReadFile(WindowsToolCommand("korvalen-print-to-recorder.exe")[2]);
  std::string marker = "Z:" + (temp_ / "script-ran").string();
  std::replace(marker.begin(), marker.end(), '/', '\\');
  const std::string script = "@echo ran> \"" + marker + "\"\r\n";
  const struct {
    std::string content;
    std::string name;
    std::string type;
  } cases[] = {
      {"qvbPF:probe.exe|" + program, "probe.exe", ".exe"},
      {"qvbPF:probe.com|" + program, "probe.com", ".com"},
      {"qvbPF:probe.bat|" + script, "probe.bat", ".bat"},
      {"qvbPF:PROBE.CMD|" + script, "PROBE.CMD", ".cmd"},
      {FileGroup(temp_, {{"01-probe.exe", program}}), "01-probe.exe", ".exe"},
      {"qvbPF:probe.lnk|" + program, "probe.lnk", ".lnk"},
      {"qvbPF:setup.msi|" + program, "setup.msi", ".msi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = Print(SingleJob(c.content, PrinterRecord(1, "office-600")));
    EXPECT_EQ(run.err, ErrorBox("Printing program (" + c.type +
                                ") files is not available in this version of Korvalen: \"" + c.name +
                                "\" was not printed."));
    EXPECT_EQ(run.exit_code, 1);
  }
  // A document handed on afterwards is the first and only thing the recorder saw.
  RegisterPrintToRecorder(".kvprint");
  EXPECT_EQ(Print(SingleJob("qvbPF:after.kvprint|some bytes", PrinterRecord(1, "office-600"))).exit_code, 0);
  std::string lines;
  WaitUntil(
      [&] {
        if (std::filesystem::exists(log)) lines = ReadFile(log);
        return lines.find('\n') != std::string::npos;
      },
      std::chrono::seconds(20), "a line from the print-to recorder");
  EXPECT_EQ(lines, "after.kvprint|office-600|2|readable\n");
  EXPECT_FALSE(std::filesystem::exists(temp_ / "script-ran"));
}

}  // namespace
}  // namespace korvalen::test
