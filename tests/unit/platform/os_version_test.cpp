/*
 * Feeds made-up os-release texts to the parser, with double, single and no quotes and with fields
 * missing, then checks that the running system yields some text.
 */
#include "platform/os_version.h"

#include <gtest/gtest.h>

namespace korvalen::platform {
namespace {

TEST(OsVersion, JoinsIdAndVersionFromOsRelease) {
  EXPECT_EQ(OsVersionFromOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12\"\nVERSION_ID=\"12\"\nID=debian\n"),
            "debian 12");
  EXPECT_EQ(OsVersionFromOsRelease("ID='fedora'\nVERSION_ID=40"), "fedora 40");
  EXPECT_EQ(OsVersionFromOsRelease("ID=arch\n"), "arch");
  EXPECT_EQ(OsVersionFromOsRelease("NAME=x\n"), "");
  EXPECT_FALSE(OsVersionText().empty());
}

}  // namespace
}  // namespace korvalen::platform
