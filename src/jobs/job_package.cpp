#include "jobs/job_package.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "jobs/file_name_instructions.h"
#include "jobs/temp_file.h"
#include "jobs/zip_package.h"
#include "platform/collation.h"
#include "platform/temp_folder.h"
#include "platform/utf8_path.h"
#include "printer/printer_defaults.h"

namespace korvalen::jobs {
namespace {

// Prints one saved job file and removes it afterwards unless its name or the print-to path keeps it. A kept
// file outlives the run in the run's working folder.
void PrintAndTidy(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                  const std::filesystem::path& path, int copies) {
  bool keep = KeepFileAfterPrinting(path);
  if (PrintJobFile(run, carried, paths, path, copies)) keep = true;
  if (keep) {
    run.WorkingFolder().Keep(path);
  } else {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

std::vector<std::string> SortedEntries(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = platform::Utf8FromPath(entry.path().filename());
    keyed.emplace_back(platform::CaseInsensitiveSortKey(name), name);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

// Whether a folder of a package holds a file anywhere below it; an empty folder leaves nothing unprinted.
bool HoldsFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator at(folder, error), end; !error && at != end;
       at.increment(error)) {
    if (!at->is_directory(error)) return true;
  }
  return false;
}

void ReportUnknownPrinter(RunContext& run, const std::string& name) {
  run.ui.ShowErrorBox("The specified printer name \"" + name +
                      "\" does not exist or is not installed in this machine.");
  run.end_run_after_command();
}

}  // namespace

void PrepareSingleFile(const DocumentPaths& paths, std::string_view content) {
  if (content.size() <= kSingleFilePrefix.size() || !content.starts_with(kSingleFilePrefix)) return;
  const std::string_view rest = content.substr(kSingleFilePrefix.size());
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return;
  try {
    paths.prepare(platform::PathFromUtf8(CleanFileName(ReadCopyInstruction(rest.substr(0, bar)).name)));
  } catch (const std::exception&) {
    // A name that cannot be read is reported when the file is printed.
  }
}

void PrintSingleFile(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                     std::string_view content) {
  std::string_view rest = content.substr(kSingleFilePrefix.size());
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    run.ui.ShowErrorBox("The print job's file has no name: nothing was printed.");
    run.end_run_after_command();
    return;
  }
  CopyInstruction instruction = ReadCopyInstruction(rest.substr(0, bar));
  const std::filesystem::path path =
      SaveToFolder(run.WorkingFolder().Path(), CleanFileName(instruction.name), rest.substr(bar + 1));
  PrintAndTidy(run, carried, paths, path, instruction.copies);
}

void PrintFileGroup(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                    std::string_view content) {
  // The package and its folder live in the run's working folder, which is removed when the run ends.
  const std::filesystem::path zip =
      SaveToFolder(run.WorkingFolder().Path(), "ZELT5-" + std::to_string(platform::TickCount()),
                   content.substr(kFileGroupPrefix.size()));
  std::filesystem::path folder = zip;
  folder += ".dir";
  ExtractPackage(zip, folder);

  for (const std::string& name : SortedEntries(folder)) {
    const std::filesystem::path path = folder / platform::PathFromUtf8(name);
    // Folders are not expected in a package: their files are not printed, and the user hears of it.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
      if (HoldsFiles(path))
        run.ui.ShowErrorBox("The files in the package's folder \"" + name +
                            "\" were not printed: a package prints only the files at its top level.");
      continue;
    }
    CopyInstruction instruction = ReadCopyInstruction(CleanFileName(name));
    if (auto printer_name = PrintToPrinterName(instruction.name, path)) {
      if (*printer_name == "Default") {
        run.printer.SetPrinterIndex(-1);
      } else if (!printer::SelectPrinterByName(run.printer, *printer_name)) {
        ReportUnknownPrinter(run, *printer_name);
        return;
      }
    }
    PrintAndTidy(run, carried, paths, path, instruction.copies);
  }
}

}  // namespace korvalen::jobs
