// Child processes on Linux: what the contract of every system does not say (child_process_contract_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "platform/child_process.h"
#include "support/native_pipe.h"

namespace korvalen::platform {
namespace {

// The PATH that is searched is the one of the environment the child is given.
TEST(ChildProcess, GetsItsArgumentsAndEnvironmentAsGivenWithoutAShell) {
  test::NativePipe pipe;
  ChildOptions options;
  options.output = pipe.WriteEnd();
  options.environment = {{"PATH", "/usr/bin:/bin"}, {"GREETING", "hello"}};
  options.search_path = true;
  ChildProcess child({"sh", "-c", "echo \"$GREETING\" \"$1\" \"$HOME\"", "sh", "it's; $(not run)"}, options);
  pipe.CloseWrite();
  EXPECT_EQ(pipe.Read(), "hello it's; $(not run) \n");
  ASSERT_TRUE(child.Wait(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace korvalen::platform
