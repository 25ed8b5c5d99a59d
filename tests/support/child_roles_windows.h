#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvalen::test {

// When this program was started as one of the children of support/child_commands.h: plays it and returns
// its exit code. Nothing otherwise.
std::optional<int> PlayChildRole();

// The arguments after the program's name that make this program a child that ends with `code`, for a copy of
// it started by another name.
std::vector<std::string> ExitRole(int code);

}  // namespace korvalen::test
