#include "app/main_form.h"

#include <chrono>

#include "app/client_version.h"
#include "app/settings_file.h"
#include "jobs/client_print_job.h"
#include "net/print_job_download.h"
#include "net/printer_reports.h"
#include "net/version_report.h"
#include "printer/printer_instance.h"
#include "render/document_paths_table.h"

namespace korvalen::app {

TfrmMain::TfrmMain(platform::UserInterface& ui)
    : ui_(ui),
      session_(ui, printer::Printer(), [this] { Close(); }),
      document_paths_(render::BuiltInDocumentPaths()) {
  FormCreate();
}

void TfrmMain::FormCreate() {
  SetClientVersion(ReadFileVersion());
}

void TfrmMain::FormShow(const std::vector<std::string>& arguments) {
  lbl_version_ = ClientVersion();
  Dispatch(arguments, *this);
}

void TfrmMain::ReportUnavailable(const std::string& command) {
  ui_.ShowErrorBox("The command " + command + " is not available in this version of " +
                   std::string(kApplicationTitle) + ".");
  Close();
}

void TfrmMain::ProcessPrintJob(const std::string& url) {
  net::ProcessPrintJob(ui_, url, session_.download, *this);
  Close();
}
void TfrmMain::Ping(const std::string& url) {
  net::Ping(ui_, url);
  Close();
}
void TfrmMain::SendInstalledPrinters(const std::string& url) {
  net::SendInstalledPrinters(ui_, printer::Printer(), url);
  Close();
}
void TfrmMain::SendInstalledPrintersInfo(const std::string& url) {
  net::SendInstalledPrintersInfo(ui_, printer::Printer(), url);
  Close();
}
void TfrmMain::SendInstalledVersion(const std::string& url) {
  net::SendInstalledVersion(ui_, url);
  Close();
}

void TfrmMain::ProcessClientPrintJob(std::string_view data, size_t start, size_t content_length,
                                     size_t record_length) {
  jobs::ProcessClientPrintJob(session_, document_paths_, data, start, content_length, record_length);
}

void TfrmMain::StoreSetting(const std::string& key, const std::string& value) {
  // A settings file that cannot be read or written must not pass unnoticed: the switch did not take effect.
  try {
    ConfigValue(key, value);
  } catch (const std::exception& error) {
    ui_.ShowErrorBox(error.what());
    Close();
  }
}

std::string AboutText(const std::string& version, int current_year) {
  return std::string(kApplicationTitle) + "\rVersion: " + version + "\r\r" + "Copyright (C) 2024-" +
         std::to_string(current_year) + " Korvalen\r" +
         "Printing from web applications on the devices of this computer.";
}

void TfrmMain::ShowAboutBox() {
  auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  ui_.ShowInformation("About " + std::string(kApplicationTitle),
                      AboutText(ClientVersion(), static_cast<int>(today.year())));
}

}  // namespace korvalen::app
