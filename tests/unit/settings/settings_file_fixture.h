#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::settings {

// A settings file in a folder of its own, named as the program names it.
class SettingsFileTest : public testing::Test {
 protected:
  SettingsFileTest() { env_.Unset("DBUS_SESSION_BUS_ADDRESS"); }  // the key file, not a keyring

  std::filesystem::path Folder() const { return dir_.path() / kApplicationTitle; }
  std::filesystem::path File() const { return Folder() / "zelt5.config"; }
  SettingsFile Settings() const { return SettingsFile(File()); }

  test::TempDir dir_;
  test::ScopedEnv env_;
};

}  // namespace korvalen::settings
