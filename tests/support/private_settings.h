#pragma once

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// Starts a test with none of the program's settings, so that a proxy stored by another test or by the
// machine never reaches it. On Linux the test gets a configuration folder of its own (`folder`, named by
// XDG_CONFIG_HOME in `env`); the Windows program has one settings folder per user, so under Wine the test
// prefix's settings file is removed.
void UsePrivateSettings(ScopedEnv& env, const TempDir& folder);

}  // namespace korvalen::test
