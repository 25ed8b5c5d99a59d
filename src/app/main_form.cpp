/*
 * Carries out the commands that Dispatch finds in the arguments, with the form itself as the
 * target. Print jobs and printer reports go to modules fetched through FirstUse, while pings, the
 * version report and settings go straight to free functions. Close only sets a flag, so a handler
 * that closes the form does not keep Dispatch from running the words that follow.
 */
#include "app/main_form.h"

#include <chrono>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>

#include "commands/version_report.h"
#include "settings/client_version.h"
#include "settings/settings_file.h"

namespace korvalen::app {

// The version label is filled here, so it is ready before FormShow can reach the About box.
TfrmMain::TfrmMain(platform::UserInterface& ui) : ui_(ui) {
  FormCreate();
}

void TfrmMain::FormCreate() {
  lbl_version_ = settings::kClientVersion;
}

void TfrmMain::FormShow(const std::vector<std::string>& arguments) {
  Dispatch(arguments, *this);
}

void TfrmMain::ReportIgnoredArguments(std::size_t count) {
  // Only the count: an ignored word may hold a password.
  std::cerr << settings::kApplicationTitle << ": a link runs on its own; " << count
            << (count == 1 ? " argument after it was" : " arguments after it were") << " ignored\n";
}

void TfrmMain::ReportUnavailable(const std::string& command) {
  ui_.ShowErrorBox("The command " + command + " is not available in this version of " +
                   std::string(settings::kApplicationTitle) + ".");
  Close();
}

namespace {

// A module of the printing stack, loaded on first use; null, after an error box, when it cannot be.
template <class Loaded>
auto* FirstUse(std::optional<Loaded>& loaded, platform::UserInterface& ui,
               const std::function<void()>& close) {
  // The decltype operand is not evaluated, so naming the pointer type this way does not touch an
  // empty optional.
  decltype(&loaded->get()) module = nullptr;
  try {
    // A load that throws leaves the optional empty, so the next command that needs the module
    // tries again; a loaded one is reused.
    if (!loaded) loaded.emplace(ui, close);
    module = &loaded->get();
  } catch (const std::exception& error) {
    ui.ShowErrorBox(error.what());
  }
  return module;
}

}  // namespace

commands::PrintingModule* TfrmMain::Printing() {
  // The callback holds this, so the form must stay at its address for as long as the module may
  // call it.
  return FirstUse(printing_, ui_, [this] { Close(); });
}

commands::PrinterReports* TfrmMain::Reports() {
  return FirstUse(reports_, ui_, [this] { Close(); });
}

void TfrmMain::ProcessPrintJob(const std::string& url) {
  // Null means the user has already seen the error box, so the job is skipped and the form still
  // closes.
  if (commands::PrintingModule* printing = Printing()) printing->ProcessPrintJob(url);
  Close();
}
void TfrmMain::Ping(const std::string& url) {
  commands::Ping(ui_, url);
  Close();
}
void TfrmMain::SendInstalledPrinters(const std::string& url) {
  if (commands::PrinterReports* reports = Reports()) reports->SendInstalledPrinters(url);
  Close();
}
void TfrmMain::SendInstalledPrintersInfo(const std::string& url) {
  if (commands::PrinterReports* reports = Reports()) reports->SendInstalledPrintersInfo(url);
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
    // Closes only on failure; after a stored setting the form stays open for the words that
    // follow, and Dispatch closes it at the end if need be.
    Close();
  }
}

std::string AboutText(const std::string& version, int current_year) {
  return std::string(settings::kApplicationTitle) + "\rVersion: " + version + "\r\r" + "Copyright (C) 2024-" +
         std::to_string(current_year) + " Korvalen\r" +
         "Printing from web applications on the devices of this computer.";
}

void TfrmMain::ShowAboutBox() {
  // A calendar date can only be made from whole days, hence the floor; the system clock counts in
  // UTC, so the year is the UTC one.
  auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  // Does not close the form itself, since Dispatch calls Close right after it.
  ui_.ShowInformation("About " + std::string(settings::kApplicationTitle),
                      AboutText(lbl_version_, static_cast<int>(today.year())));
}

}  // namespace korvalen::app
