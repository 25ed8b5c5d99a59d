// The main of a test program that starts the children of support/child_commands.h: itself, in a role.
#include <gtest/gtest.h>

#include "support/child_roles_windows.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = korvalen::test::PlayChildRole()) return *code;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
