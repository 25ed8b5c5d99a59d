// The printing module of the build, loaded as the program loads it: it serves only a program of its own
// interface version and build.
#include "commands/printing_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/dynamic_library.h"
#include "settings/build_identity.h"
#include "support/process.h"

namespace korvalen::commands {
namespace {

TEST(PrintingModule, ServesOnlyAProgramOfItsOwnVersionAndBuild) {
  const platform::DynamicLibrary library(korvalen::test::BinDir() / kPrintingModuleFile, true);
  const auto entry = reinterpret_cast<PrintingModuleEntry>(library.Symbol(kPrintingModuleEntry));
  ASSERT_NE(entry, nullptr);
  platform::UserInterface ui;
  EXPECT_EQ(entry(kPrintingModuleVersion + 1, settings::kBuildIdentity, &ui, {}), nullptr);
  EXPECT_EQ(entry(kPrintingModuleVersion, "1.0.0.0-another build", &ui, {}), nullptr);
  EXPECT_EQ(entry(kPrintingModuleVersion, nullptr, &ui, {}), nullptr);
  const std::unique_ptr<PrintingModule> module(
      entry(kPrintingModuleVersion, settings::kBuildIdentity, &ui, {}));
  EXPECT_NE(module, nullptr);
  // Nothing but the entry point is exported.
  EXPECT_EQ(library.Symbol("_ZN8korvalen7printer7PrinterEv"), nullptr);
}

}  // namespace
}  // namespace korvalen::commands
