#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvalen::test {

// Programs that the tests of child processes and run folders start, each system's own way to do the same
// thing: a small shell script on Linux, the test program itself in a role on Windows (which has no shell
// to speak of). Each is an argument vector for platform::ChildProcess.

// Writes every argument after the vector's own to its standard output, each followed by a NUL byte.
// `program` is the file that runs it: EchoProgram() or a copy of it.
std::vector<std::string> EchoArgumentsChild(const std::filesystem::path& program);
std::filesystem::path EchoProgram();
// Writes each variable of its environment as NAME=value followed by a NUL byte.
std::vector<std::string> EchoEnvironmentChild();
// Whether a child gets its environment in the order of the names without regard to case, as Windows keeps
// it, whatever order it is given in.
extern const bool kEnvironmentInNameOrder;
// Copies its standard input to its standard error.
std::vector<std::string> InputToErrorChild();
// Starts a program that sleeps on the same standard output, then writes "started\n" and sleeps itself
// (`stay`) or ends with 0.
std::vector<std::string> SleeperStartingChild(bool stay);

// A way a child ends, and what ChildProcess::Wait tells of it.
struct ChildEnd {
  std::vector<std::string> command;
  int code;
  int signal;
};
std::vector<ChildEnd> ChildEnds();

// A program that does not exist, and the error number and text that starting it gives (the text only where
// the system's text is fixed).
struct MissingProgram {
  std::string path;
  int code;
  std::optional<std::string> reason;
};
MissingProgram MissingProgramOfThisSystem();
// A child that would end with 0, named without its folder, which only a search of the PATH could find.
std::vector<std::string> ChildWithoutFolder();

// A run that is killed: another process makes its run folder, writes a file there, journals `undo` and dies
// without tidying up.
void RunKilledRun(const std::string& undo);

}  // namespace korvalen::test
