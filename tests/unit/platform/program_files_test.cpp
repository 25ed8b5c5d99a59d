/*
 * Checks that IsProgramFile goes by the last extension and ignores its case: PROBE.EXE counts as a
 * program, while probe.exe.kvprint does not.
 */
#include "platform/program_files.h"

#include <gtest/gtest.h>

namespace korvalen::platform {
namespace {

TEST(ProgramFiles, TellsProgramsScriptsShortcutsAndInstallersFromDocuments) {
  const struct {
    const char* name;
    bool program;
  } cases[] = {
      {"probe.exe", true},   {"PROBE.EXE", true},          {"01-probe.com", true},  {"run.bat", true},
      {"Run.Cmd", true},     {"script.ps1", true},         {"page.hta", true},      {"link.lnk", true},
      {"site.url", true},    {"setup.msi", true},          {"tool.sh", true},       {"app.desktop", true},
      {"tool.jar", true},    {"probe.exe.kvprint", false}, {"notes.odt", false},    {"report.pdf", false},
      {"readme.txt", false}, {"letter.docx", false},       {"no-extension", false}, {"exe", false},
  };
  // The bare name "exe" has no dot and so no extension, which makes it a document. The name is
  // printed when a case fails.
  for (const auto& c : cases) EXPECT_EQ(IsProgramFile(c.name), c.program) << c.name;
}

}  // namespace
}  // namespace korvalen::platform
