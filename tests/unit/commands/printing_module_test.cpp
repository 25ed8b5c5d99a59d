// The modules of the printing stack as the build made them, loaded as the program loads them: each serves
// only a program of its own interface version and build, and the printer reports module does without what
// only documents need.
#include "commands/printing_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/printing_module_loader.h"
#include "platform/dynamic_library.h"
#include "settings/build_identity.h"
#include "support/process.h"

namespace korvalen::commands {
namespace {

template <class Module>
void ExpectServesOnlyItsOwnBuild(const ModuleFile& file) {
  const platform::DynamicLibrary library(korvalen::test::BinDir() / ModuleFileName(file), true);
  const auto entry = reinterpret_cast<ModuleEntry<Module>>(library.Symbol(file.entry));
  ASSERT_NE(entry, nullptr) << file.name;
  platform::UserInterface ui;
  EXPECT_EQ(entry(kPrintingModuleVersion + 1, settings::kBuildIdentity, &ui, {}), nullptr) << file.name;
  EXPECT_EQ(entry(kPrintingModuleVersion, "1.0.0.0-another build", &ui, {}), nullptr) << file.name;
  EXPECT_EQ(entry(kPrintingModuleVersion, nullptr, &ui, {}), nullptr) << file.name;
  const std::unique_ptr<Module> module(entry(kPrintingModuleVersion, settings::kBuildIdentity, &ui, {}));
  EXPECT_NE(module, nullptr) << file.name;
  // Nothing but the entry point is exported.
  EXPECT_EQ(library.Symbol("_ZN8korvalen7printer7PrinterEv"), nullptr) << file.name;
}

TEST(PrintingModule, ServesOnlyAProgramOfItsOwnVersionAndBuild) {
  ExpectServesOnlyItsOwnBuild<PrintingModule>(kPrintingModule);
  ExpectServesOnlyItsOwnBuild<PrinterReports>(kReportsModule);
}

// The libraries that loading the module maps, as its dynamic section names them.
std::vector<std::string> NeededLibraries(const ModuleFile& file) {
  const std::string path = (korvalen::test::BinDir() / ModuleFileName(file)).string();
  const platform::DynamicLibrary library(path, true);
  // Another reference to the mapped module, for the loader's facts about it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  link_map* map = nullptr;
  std::vector<std::string> needed;
  if (handle == nullptr) return needed;
  const bool known = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0;
  dlclose(handle);
  if (!known) return needed;
  const char* strings = nullptr;
  for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
    if (entry->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(entry->d_un.d_ptr);
  for (const ElfW(Dyn)* entry = map->l_ld; strings != nullptr && entry->d_tag != DT_NULL; ++entry)
    if (entry->d_tag == DT_NEEDED) needed.emplace_back(strings + entry->d_un.d_val);
  return needed;
}

TEST(PrintingModule, TheReportsModuleNeedsNoDrawingLibraries) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer build's UBSan checks each call through a class pointer against the class's "
                  "type information, which is defined with the canvas and brings its libraries in";
#endif
  const std::vector<std::string> needed = NeededLibraries(kReportsModule);
  std::string listed;
  for (const std::string& name : needed) listed += name + " ";
  EXPECT_NE(listed.find("libcups"), std::string::npos) << listed;
  for (const char* drawing : {"libcairo", "libpango", "libtiff", "libzip", "libgobject"})
    EXPECT_EQ(listed.find(drawing), std::string::npos) << drawing << " in " << listed;
  EXPECT_NE(NeededLibraries(kPrintingModule).size(), 0U);
}

}  // namespace
}  // namespace korvalen::commands
