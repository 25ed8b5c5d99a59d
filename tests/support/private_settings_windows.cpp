/*
 * Deletes the user's settings file; std::filesystem::remove does not treat a missing one as an
 * error.
 */
#include <filesystem>

#include "settings/settings_file.h"
#include "support/private_settings.h"

namespace korvalen::test {

void UsePrivateSettings(ScopedEnv&, const TempDir&) {
  std::filesystem::remove(settings::DefaultSettingsPath());
}

}  // namespace korvalen::test
