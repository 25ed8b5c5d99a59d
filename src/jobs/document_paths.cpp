#include "jobs/document_paths.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/error_class_name.h"
#include "jobs/file_name_instructions.h"
#include "platform/program_files.h"

namespace korvalen::jobs {
namespace {

DocumentPath Unavailable(std::string kind) {
  return [kind](const PrintTarget& target, JobFile& file, int) {
    target.ui.ShowErrorBox("Printing " + kind + " files is not available in this version of Korvalen: \"" +
                           file.Name() + "\" was not printed.");
  };
}

struct ChosenPath {
  DocumentPath path;
  bool reads_content;  // the path reads the file's bytes, which an encrypted job has decrypted first
  bool print_to;
};

ChosenPath ChoosePath(const DocumentPaths& paths, const std::filesystem::path& file) {
  const std::string extension = LowerCaseExtension(file);
  if (extension == ".wtxt") return {paths.text, true, false};
  if (extension == ".wpdf") return {paths.pdf, true, false};
  if (extension == ".wtif") return {paths.tiff, true, false};
  if (extension == ".wdoc") return {paths.word, false, false};
  if (extension == ".wxls") return {paths.excel, false, false};
  if (paths.is_image(file)) return {paths.image, true, false};
  // What the spooler or the type's program would take: never a program, which could run the server's code.
  if (platform::IsProgramFile(file)) return {Unavailable("program (" + extension + ")"), false, false};
  return {paths.print_to, false, true};
}

}  // namespace

DocumentPaths UnavailableDocumentPaths() {
  DocumentPaths paths;
  paths.text = Unavailable("text (.wtxt)");
  paths.pdf = Unavailable("PDF (.wpdf)");
  paths.tiff = Unavailable("TIFF (.wtif)");
  paths.word = Unavailable("Word (.wdoc)");
  paths.excel = Unavailable("Excel (.wxls)");
  paths.is_image = [](const std::filesystem::path&) { return false; };
  paths.image = Unavailable("image");
  paths.print_to = Unavailable("other");
  return paths;
}

bool PrintJobFile(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                  const std::filesystem::path& path, int copies) {
  const ChosenPath chosen = ChoosePath(paths, path);
  // Copies chosen in the print dialog apply to a file for the spooler that asked for one copy.
  if (chosen.print_to && carried.print_dialog_used && copies == 1) copies = std::max(1, run.printer.Copies());
  RunDocumentPath(run, carried, chosen.path, path, copies, chosen.reads_content);
  return chosen.print_to && paths.print_to_keeps_file;
}

void RunDocumentPath(RunContext& run, const JobCarryOver& carried, const DocumentPath& document_path,
                     const std::filesystem::path& path, int copies, bool reads_content) {
  std::optional<JobFile> file;
  try {
    file = ResolveJobFile(path, carried.download, reads_content);
  } catch (const std::exception& error) {
    run.ui.ShowErrorBox("Error while decrypting: " + ErrorClassName(error) + "\r\n" + error.what());
    run.end_run_after_command();
    return;
  }
  document_path(MakePrintTarget(run, carried), *file, copies);
}

}  // namespace korvalen::jobs
