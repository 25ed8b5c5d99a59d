#include "jobs/document_paths.h"

#include <string>

#include "jobs/file_name_instructions.h"

namespace korvalen::jobs {
namespace {

DocumentPath Unavailable(std::string kind) {
  return [kind](PrintSession& session, const std::filesystem::path& path, int) {
    session.ui.ShowErrorBox("Printing " + kind + " files is not available in this version of Korvalen: \"" +
                            path.filename().string() + "\" was not printed.");
  };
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

bool PrintJobFile(PrintSession& session, const DocumentPaths& paths, const std::filesystem::path& path,
                  int copies) {
  const std::string extension = LowerCaseExtension(path);
  if (extension == ".wtxt") {
    paths.text(session, path, copies);
  } else if (extension == ".wpdf") {
    paths.pdf(session, path, copies);
  } else if (extension == ".wtif") {
    paths.tiff(session, path, copies);
  } else if (extension == ".wdoc") {
    paths.word(session, path, copies);
  } else if (extension == ".wxls") {
    paths.excel(session, path, copies);
  } else if (paths.is_image(path)) {
    paths.image(session, path, copies);
  } else {
    paths.print_to(session, path, copies);
    return paths.print_to_keeps_file;
  }
  return false;
}

}  // namespace korvalen::jobs
