/*
 * Points XDG_CONFIG_HOME at the test's folder, which `env` must outlast the test to keep.
 */
#include "support/private_settings.h"

namespace korvalen::test {

void UsePrivateSettings(ScopedEnv& env, const TempDir& folder) {
  env.Set("XDG_CONFIG_HOME", folder.path().string());
}

}  // namespace korvalen::test
