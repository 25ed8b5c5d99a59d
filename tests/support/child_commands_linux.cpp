/*
 * Builds the children of the tests from shell one-liners and stock tools, so nothing has to be
 * compiled for them. RunKilledRun alone starts a process here; the other functions hand back
 * argument vectors or expected results for the caller to use.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "platform/run_folder.h"
#include "support/child_commands.h"
#include "support/temp_dir.h"

namespace korvalen::test {

const bool kEnvironmentInNameOrder = false;

std::filesystem::path EchoProgram() {
  return "/bin/sh";
}

std::vector<std::string> EchoArgumentsChild(const std::filesystem::path& program) {
  // The last "sh" becomes $0, so the arguments a caller appends start at $1 and "$@" holds them
  // all; printf repeats its format for each.
  return {program.string(), "-c", "printf '%s\\0' \"$@\"", "sh"};
}

std::vector<std::string> EchoEnvironmentChild() {
  return {"/usr/bin/env", "-0"};
}

std::vector<std::string> InputToErrorChild() {
  return {"/bin/sh", "-c", "exec cat >&2"};
}

std::vector<std::string> SleeperStartingChild(bool stay) {
  // The background sleeper inherits standard output and keeps it open even after the shell has
  // exited.
  return {"/bin/sh", "-c",
          stay ? "sleep 300 & echo started; exec sleep 300" : "sleep 300 & echo started; exit 0"};
}

std::vector<ChildEnd> ChildEnds() {
  return {
      {{"/bin/sh", "-c", "exit 0"}, 0, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3, 0},
      {{"/bin/sh", "-c", "kill -9 $$"}, -1, SIGKILL},
  };
}

MissingProgram MissingProgramOfThisSystem() {
  return {"/nonexistent/program", ENOENT, "No such file or directory"};
}

std::vector<std::string> ChildWithoutFolder() {
  return {"sh", "-c", "exit 0"};
}

void RunKilledRun(const std::string& undo) {
  const pid_t child = ::fork();
  // The child leaves through _exit, so exit handlers copied from the test program do not run in
  // it.
  if (child == 0) {
    platform::RunFolder* run = new platform::RunFolder();  // never destroyed: it ends as a killed one would
    WriteFile(run->Path() / "job.wtxt", "left behind");
    run->Journal(undo);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the killed run did not get as far as its journal");
}

}  // namespace korvalen::test
