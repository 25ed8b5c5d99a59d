// The proxy password in a real Secret Service keyring (gnome-keyring on a private session bus).
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvalen::test {
namespace {

// Runs inside `dbus-run-session`: an unlocked keyring, then the program and secret-tool against it.
constexpr const char* kScript = R"sh(
set -eu
eval "$(printf test | gnome-keyring-daemon --unlock --components=secrets)"
settings="$XDG_CONFIG_HOME/Korvalen for Linux"
"$KORVALEN" -proxyPass:keyring-pa55
id=$(sed -n 's/.*ProxyPass="kvkeyring:\([0-9a-f]*\)".*/\1/p' "$settings/zelt5.config")
echo "id=$id"
echo "secret=$(secret-tool lookup id "$id")"
[ -e "$settings/zelt5.key" ] && echo "keyfile=yes" || echo "keyfile=no"
"$KORVALEN" -proxyPass:delete
echo "after-delete=$(secret-tool lookup id "$id" || true)"
)sh";

// Runs the script on a session bus of its own and checks the labelled lines it prints, from the id
// found in the settings file to the lookup after the delete.
TEST(Keyring, TheProxyPasswordGoesIntoTheSessionKeyringAndLeavesWithDelete) {
  TempDir home;
  std::filesystem::create_directories(home / ".cache");
  std::filesystem::create_directories(home / "config");
  ProcessOptions options;
  options.env = BaseEnvironment();
  options.env["HOME"] = options.env["XDG_RUNTIME_DIR"] = home.path();
  options.env["XDG_CONFIG_HOME"] = home / "config";
  options.env["KORVALEN"] = ProgramPath();
  ProcessResult r = RunProcess({"dbus-run-session", "--", "bash", "-c", kScript}, options);
  // The script sets -e, so a failing run of the program ends it with a nonzero status.
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("id="), std::string::npos);
  // When the settings hold no keyring reference, sed prints nothing and a bare "id=" line is left,
  // which the check above would accept.
  EXPECT_EQ(r.out.find("id=\n"), std::string::npos) << "not stored in the keyring:\n" << r.out;
  EXPECT_NE(r.out.find("secret=keyring-pa55\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("keyfile=no\n"), std::string::npos) << r.out;
  // The script ends this lookup with "|| true", since finding no secret is the expected result
  // here.
  EXPECT_NE(r.out.find("after-delete=\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace korvalen::test
