// The name of a single job file ("qvbPF:<name>|<bytes>") and the instructions in it. The file is saved under
// its cleaned name into a scratch folder: nothing may land anywhere but directly in that folder.
#include <filesystem>

#include "common/convert_error.h"
#include "fuzz_support.h"
#include "jobs/file_name_instructions.h"
#include "jobs/temp_file.h"
#include "rawout/copy_prefix.h"

namespace fs = std::filesystem;
using korvalen::fuzz::Require;

namespace {

// Takes an input apart into a name and file bytes, reads the copy instruction from the name,
// cleans what is left and saves the bytes under it. EntriesIn counts what the scratch folder
// holds, subfolders included, so a file that lands deeper is noticed as well. The folder lives as
// long as the process, so each input has to leave it empty for the counts of the next one to hold.
std::size_t EntriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(folder)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvalen::fuzz::ScratchFolder scratch;
  const std::string_view rest = korvalen::fuzz::AsText(data, size);
  // Only the first bar separates; later ones belong to the file's bytes. Without a bar there is no
  // name to test.
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return 0;
  const std::string_view name = rest.substr(0, bar);

  korvalen::jobs::CopyInstruction instruction;
  try {
    instruction = korvalen::jobs::ReadCopyInstruction(name);
  } catch (const korvalen::EConvertError&) {
    Require(name.find("PFC=") != std::string_view::npos, "only a copy instruction can be unreadable");
    return 0;
  } catch (const korvalen::rawout::ETooManyCopies&) {
    Require(name.find("PFC=") != std::string_view::npos, "only a copy instruction can ask for copies");
    return 0;
  }
  Require(instruction.copies >= 0 && instruction.copies <= korvalen::rawout::kMaxCopies,
          "a copy count has no sign and a limit");
  Require(instruction.name.size() <= name.size(), "the instruction only takes text out of the name");

  const std::string clean = korvalen::jobs::CleanFileName(instruction.name);
  // Equal length means that unwanted characters may be replaced but not removed or expanded.
  Require(clean.size() == instruction.name.size(), "cleaning keeps the length");
  Require(clean.find('/') == std::string::npos && clean.find('\\') == std::string::npos,
          "a cleaned name has no separator");

  fs::path saved;
  try {
    saved = korvalen::jobs::SaveToFolder(scratch.path(), clean, rest.substr(bar + 1));
  } catch (const std::runtime_error&) {
    // Zero is the right count only because earlier inputs removed their files.
    Require(EntriesIn(scratch.path()) == 0, "a refused name leaves nothing behind");
    return 0;
  }
  Require(saved.parent_path() == scratch.path(), "the file lands directly in its folder");
  // symlink_status does not follow links, so a link to a plain file fails here too.
  Require(fs::is_regular_file(fs::symlink_status(saved)), "the file is a plain file");
  Require(EntriesIn(scratch.path()) == 1, "exactly one file was written");
  // The subtraction leaves out the name and the bar: with a size of 7 and the bar at index 3, the
  // file must hold 3 bytes.
  Require(fs::file_size(saved) == size - bar - 1, "the file holds the bytes after the name");

  if (auto printer = korvalen::jobs::PrintToPrinterName(instruction.name, saved))
    Require(printer->size() <= instruction.name.size(), "a printer name comes out of the file name");
  const std::string extension = korvalen::jobs::LowerCaseExtension(saved);
  Require(extension.empty() || (extension.front() == '.' && extension.size() <= clean.size()),
          "an extension is the end of the name");
  (void)korvalen::jobs::KeepFileAfterPrinting(saved);
  // Comes last because the checks above use the saved file, and it restores the empty folder that
  // the next input relies on.
  fs::remove(saved);
  return 0;
}
