// Stands in for the program that the system associates with a file type, for the tests of the shell's
// "printto" verb: registered as that verb's command ("<recorder>" "%1" "%2"), it appends one line to the
// file that KORVALEN_TEST_PRINT_TO_LOG names: the file's name, the printer and the count of arguments,
// separated by "|", then checks that the file is still there to be read.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/windows/windows_wide_text.h"

int wmain(int argc, wchar_t** argv) {
  const wchar_t* log = _wgetenv(L"KORVALEN_TEST_PRINT_TO_LOG");
  if (log == nullptr || argc < 2) return 2;
  const std::filesystem::path file(argv[1]);
  std::string line = korvalen::platform::Narrow(file.filename().wstring()) + "|" +
                     (argc > 2 ? korvalen::platform::Narrow(argv[2]) : std::string()) + "|" +
                     std::to_string(argc - 1) + "|" + (std::filesystem::exists(file) ? "readable" : "gone") +
                     "\n";
  FILE* out = _wfopen(log, L"ab");
  if (out == nullptr) return 1;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fclose(out);
  return 0;
}
