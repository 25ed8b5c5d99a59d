#pragma once

#include <string>

#include "platform/user_interface.h"

namespace korvalen::commands {

// The printing stack (CUPS backend, canvas, document paths, engines, raw output, ZIP packages) lives in a
// module of the program folder that a run loads only when one of its commands needs it, so that a ping, a
// version report or a proxy switch never maps those libraries. The program and the module are built from
// this header in one build: a change of the interface raises the version, and the build's own identity
// keeps modules of other builds out.
inline constexpr unsigned kPrintingModuleVersion = 1;
inline constexpr char kPrintingModuleFile[] = "korvalen-printing.so";
inline constexpr char kPrintingModuleEntry[] = "korvalen_printing_module";
inline constexpr char kPrintingModuleMissing[] =
    "the printing module of this installation is missing or of another version";

// What the printing commands do; one object serves a run, and owns the run's printer object and the job
// state of its downloads.
class PrintingModule {
 public:
  virtual ~PrintingModule() = default;
  virtual void ProcessPrintJob(const std::string& url) = 0;
  virtual void SendInstalledPrinters(const std::string& url) = 0;
  virtual void SendInstalledPrintersInfo(const std::string& url) = 0;
  // Puts right one change of a printer setting that a killed run recorded; whether it was put right.
  virtual bool UndoSettingChange(const std::string& undo) = 0;
};

// The run's window operation that a failing job calls to end the run.
struct CloseRun {
  void (*call)(void* context) = nullptr;
  void* context = nullptr;
};

// The type of the module's one exported function: a new object for a run that shows its boxes with `ui`, or
// null when `version` or `build` is not the module's own. The caller deletes the object.
using PrintingModuleEntry = PrintingModule* (*)(unsigned version, const char* build,
                                                platform::UserInterface* ui, CloseRun close);

}  // namespace korvalen::commands
