#pragma once

#include <filesystem>
#include <functional>

#include "jobs/print_session.h"

namespace korvalen::jobs {

// The document paths by kind of job file. A path that this build lacks reports so in an error box and
// prints nothing; it never pretends to have printed.
struct DocumentPaths {
  DocumentPath text;   // ".wtxt"
  DocumentPath pdf;    // ".wpdf"
  DocumentPath tiff;   // ".wtif"
  DocumentPath word;   // ".wdoc"
  DocumentPath excel;  // ".wxls"
  std::function<bool(const std::filesystem::path&)> is_image;
  DocumentPath image;
  // Anything else but a program (platform::IsProgramFile), which is refused in an error box: handed to the
  // spooler as it is.
  DocumentPath print_to;
  // Whether the spooler may still read the file after `print_to` returned, so that it must be kept.
  bool print_to_keeps_file = true;
  // Told the name of a job's file as soon as the downloaded job is read, before the printer is chosen and
  // the file saved, so that the path that prints it can get ready meanwhile. It must not fail.
  std::function<void(const std::filesystem::path&)> prepare = [](const std::filesystem::path&) {};
};

// Paths that report, in an error box, that this build cannot print their kind of file; the document paths of
// the render subsystem replace them as they exist.
DocumentPaths UnavailableDocumentPaths();

// Prints one job file by its extension (".wtxt", ".wpdf", ".wtif", ".wdoc", ".wxls", an image, anything
// else but a program through the spooler's own filters). Returns true when the file was handed to the spooler
// as it is and must be kept for it (print_to_keeps_file).
bool PrintJobFile(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                  const std::filesystem::path& path, int copies);

// Resolves the job file once (decrypted into memory when the download's files are encrypted and the path
// reads their content; a decryption failure is shown and ends the run after the current command) and runs the
// document path on it with the run's print target.
void RunDocumentPath(RunContext& run, const JobCarryOver& carried, const DocumentPath& document_path,
                     const std::filesystem::path& path, int copies, bool reads_content = true);

}  // namespace korvalen::jobs
