#include "app/main_form.h"

#include <chrono>

#include "commands/listed_devices_setting.h"
#include "commands/print_job_command.h"
#include "commands/printer_reports.h"
#include "commands/version_report.h"
#include "jobs/client_print_job.h"
#include "printer/printer_instance.h"
#include "render/document_paths_table.h"
#include "settings/client_version.h"
#include "settings/settings_file.h"

namespace korvalen::app {

TfrmMain::TfrmMain(platform::UserInterface& ui)
    : ui_(ui),
      session_(ui, printer::Printer(), [this] { Close(); }),
      document_paths_(render::BuiltInDocumentPaths()) {
  session_.listed_devices = commands::ListedDevicesSetting();
  FormCreate();
}

void TfrmMain::FormCreate() {
  lbl_version_ = settings::kClientVersion;
}

void TfrmMain::FormShow(const std::vector<std::string>& arguments) {
  Dispatch(arguments, *this);
}

void TfrmMain::ReportUnavailable(const std::string& command) {
  ui_.ShowErrorBox("The command " + command + " is not available in this version of " +
                   std::string(settings::kApplicationTitle) + ".");
  Close();
}

void TfrmMain::ProcessPrintJob(const std::string& url) {
  commands::ProcessPrintJob(ui_, url, session_.download,
                            [this](std::string_view data, const net::JobSlice& job) {
                              jobs::ProcessClientPrintJob(session_, document_paths_, data, job.start,
                                                          job.content_length, job.record_length);
                            });
  Close();
}
void TfrmMain::Ping(const std::string& url) {
  commands::Ping(ui_, url);
  Close();
}
void TfrmMain::SendInstalledPrinters(const std::string& url) {
  commands::SendInstalledPrinters(ui_, printer::Printer(), url);
  Close();
}
void TfrmMain::SendInstalledPrintersInfo(const std::string& url) {
  commands::SendInstalledPrintersInfo(ui_, printer::Printer(), url);
  Close();
}
void TfrmMain::SendInstalledVersion(const std::string& url) {
  commands::SendInstalledVersion(ui_, url);
  Close();
}

void TfrmMain::StoreSetting(const std::string& key, const std::string& value) {
  // A settings file that cannot be read or written must not pass unnoticed: the switch did not take effect.
  try {
    settings::ConfigValue(key, value);
  } catch (const std::exception& error) {
    ui_.ShowErrorBox(error.what());
    Close();
  }
}

std::string AboutText(const std::string& version, int current_year) {
  return std::string(settings::kApplicationTitle) + "\rVersion: " + version + "\r\r" + "Copyright (C) 2024-" +
         std::to_string(current_year) + " Korvalen\r" +
         "Printing from web applications on the devices of this computer.";
}

void TfrmMain::ShowAboutBox() {
  auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  ui_.ShowInformation("About " + std::string(settings::kApplicationTitle),
                      AboutText(lbl_version_, static_cast<int>(today.year())));
}

}  // namespace korvalen::app
