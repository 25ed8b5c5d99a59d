// The printers' description gathered in this process from the shared cupsd, for what only a live printer
// object shows: a printer that goes away between listing and describing.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "commands/printers_info.h"
#include "cups_oracle.h"
#include "printer/cups/cups_printer.h"
#include "support/scoped_env.h"

namespace korvalen::test {
namespace {

TEST(PrintersInfoCups, APrinterRemovedAfterListingGetsItsErrorAndTheNextIsStillDescribed) {
  const TestEnv test_env = TestEnv::Load();
  TempDir temp;
  const std::map<std::string, std::string> env = ProgramEnvironment(test_env, temp);
  // libcups reads both once, at its first use in the process.
  ScopedEnv variables;
  variables.Set("CUPS_SERVER", env.at("CUPS_SERVER")).Set("HOME", env.at("HOME"));
  cupsSetServer(nullptr);

  auto leaving = std::make_unique<ExtraQueue>("aa-leaving", "raw", std::vector<std::string>{}, env);
  ASSERT_EQ(leaving->error(), "");
  printer::TCupsPrinter printer;
  const std::vector<std::string> names = printer.Printers().Names();
  const auto position = std::find(names.begin(), names.end(), "aa-leaving") - names.begin();
  ASSERT_LT(position + 1, static_cast<long>(names.size()));
  leaving.reset();

  const auto info = nlohmann::ordered_json::parse(commands::CollectPrintersInfo(printer));
  ASSERT_EQ(info.size(), names.size());
  EXPECT_EQ(info[position].dump(),
            R"({"name":"aa-leaving","error":"Printer \"aa-leaving\" doesn't exist.","isDefault":false,)"
            R"("hRes":0,"vRes":0,"isLocal":false,"isNetwork":false,"isShared":false,"isConnected":false,)"
            R"("isBIDIEnabled":false,"trays":[],"papers":[],"portName":"","duplex":false})");
  EXPECT_EQ(info[position + 1]["name"], names[position + 1]);
  EXPECT_FALSE(info[position + 1].contains("error"));
  EXPECT_EQ(info[position + 1]["portName"],
            ExpectedDescription(test_env, names[position + 1], env)["portName"]);
}

}  // namespace
}  // namespace korvalen::test
