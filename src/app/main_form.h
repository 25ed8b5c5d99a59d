#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "commands/printing_module_loader.h"
#include "platform/user_interface.h"

namespace korvalen::app {

// The main window. It is never put on screen: creating it reads the client version, its first showing runs
// the dispatcher, and closing it ends the program once the dispatcher has returned. The printing commands
// go to the printing module, which it loads the first time one of them runs.
class TfrmMain final : public CommandTarget {
 public:
  explicit TfrmMain(platform::UserInterface& ui);

  void FormCreate();
  void FormShow(const std::vector<std::string>& arguments);
  void FormClick() { Close(); }
  void Image1Click() { Close(); }

  bool Closed() const { return closed_; }
  const std::string& lblVersion() const { return lbl_version_; }

  void ProcessPrintJob(const std::string& url) override;
  void Ping(const std::string& url) override;
  void SendInstalledPrinters(const std::string& url) override;
  void SendInstalledPrintersInfo(const std::string& url) override;
  void SendInstalledVersion(const std::string& url) override;
  void StoreSetting(const std::string& key, const std::string& value) override;
  void ShowAboutBox() override;
  void Close() override { closed_ = true; }
  void ReportIgnoredArguments(std::size_t count) override;

 private:
  void ReportUnavailable(const std::string& command);
  // The printing module and the printer reports module, each loaded on first use; null, after an error
  // box, when it cannot be.
  commands::PrintingModule* Printing();
  commands::PrinterReports* Reports();

  platform::UserInterface& ui_;
  std::optional<commands::LoadedPrintingModule> printing_;
  std::optional<commands::LoadedPrinterReports> reports_;
  std::string lbl_version_ = "[Version]";
  bool closed_ = false;
};

// The About box text: product, version and the maker's notice, lines broken by single CR characters.
std::string AboutText(const std::string& version, int current_year);

}  // namespace korvalen::app
