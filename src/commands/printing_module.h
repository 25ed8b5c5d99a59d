#pragma once

#include <string>

#include "platform/user_interface.h"

namespace korvalen::commands {

// The printing stack lives in modules of the program folder that a run loads only when one of its commands
// needs them, so that a ping, a version report or a proxy switch never maps those libraries: the printer
// reports module (the CUPS backend without graphic documents) and the printing module (everything a print
// job needs). The program and the modules are built from this header in one build: a change of the
// interface raises the version, and the build's own identity keeps modules of other builds out.
inline constexpr unsigned kPrintingModuleVersion = 2;
inline constexpr char kPrintingModuleMissing[] =
    "the printing module of this installation is missing or of another version";

// A module's file in the program folder (its name without the system's module suffix) and its one exported
// function.
struct ModuleFile {
  const char* name;
  const char* entry;
};
inline constexpr ModuleFile kPrintingModule{"korvalen-printing", "korvalen_printing_module"};
inline constexpr ModuleFile kReportsModule{"korvalen-reports", "korvalen_reports_module"};

// What the printer reports module does; one object serves a run and owns the run's printer object.
class PrinterReports {
 public:
  virtual ~PrinterReports() = default;
  virtual void SendInstalledPrinters(const std::string& url) = 0;
  virtual void SendInstalledPrintersInfo(const std::string& url) = 0;
  // Puts right one change of a printer setting that a killed run recorded; whether it was put right.
  virtual bool UndoSettingChange(const std::string& undo) = 0;
};

// What the printing module does; one object serves a run, and owns the run's printer object and the job
// state of its downloads.
class PrintingModule {
 public:
  virtual ~PrintingModule() = default;
  virtual void ProcessPrintJob(const std::string& url) = 0;
};

// The run's window operation that a failing job calls to end the run.
struct CloseRun {
  void (*call)(void* context) = nullptr;
  void* context = nullptr;
};

// The type of a module's exported function: a new object for a run that shows its boxes with `ui`, or null
// when `version` or `build` is not the module's own. The caller deletes the object.
template <class Module>
using ModuleEntry = Module* (*)(unsigned version, const char* build, platform::UserInterface* ui,
                                CloseRun close);

}  // namespace korvalen::commands
