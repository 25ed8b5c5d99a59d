/*
 * Runs the console backend on temporary files in place of a terminal and compares what it prints
 * and answers. A test hands the backend an output file, and an input file where a question is
 * asked, then reads the output back through the same stream. The last test puts a UserInterface in
 * front and counts how often it asks for its backend. The files have to outlive the backend, which
 * gets bare pointers to them.
 */
#include "platform/console_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/unique_handle.h"

namespace korvalen::platform {
namespace {

using UniqueFile = UniqueHandle<std::FILE, std::fclose>;

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
  return text;
}

// The rewind lets the console read from the start; for an empty text its first read meets the end
// of the input.
UniqueFile InputOf(const std::string& text) {
  UniqueFile f(std::tmpfile());
  std::fputs(text.c_str(), f.get());
  std::rewind(f.get());
  return f;
}

TEST(ConsoleBackend, PrintsTitleTextAndAnEmptyLineWithUnixLineBreaks) {
  UniqueFile out(std::tmpfile());
  ConsoleBackend console(out.get(), nullptr);
  console.ShowMessage(MessageKind::kError, "Korvalen Error", "one\r\ntwo\rthree\nfour");
  console.ShowReport("Report", "x");
  EXPECT_EQ(Contents(out.get()), "[Korvalen Error]\none\ntwo\nthree\nfour\n\n[Report]\nx\n\n");
}

TEST(ConsoleBackend, QuestionsReadOneLineAndFallBackToTheDefault) {
  struct Case {
    std::string input;
    Answer default_answer;
    Answer expected;
  };
  // The answer has to match in lower case: "yes", "OK" and the end of the input all give the
  // default.
  const Case cases[] = {
      {"ok\n", Answer::kCancel, Answer::kOk},
      {"cancel\n", Answer::kOk, Answer::kCancel},
      {"cancel\r\n", Answer::kOk, Answer::kCancel},
      {"yes\n", Answer::kCancel, Answer::kCancel},
      {"", Answer::kOk, Answer::kOk},
      {"OK\n", Answer::kCancel, Answer::kCancel},
  };
  for (const auto& c : cases) {
    UniqueFile out(std::tmpfile());
    UniqueFile in = InputOf(c.input);
    ConsoleBackend console(out.get(), in.get());
    EXPECT_EQ(console.Ask("Duplex", "turn the paper", c.default_answer), c.expected) << c.input;
  }
}

TEST(UserInterface, RecordsErrorsButNotInformationAndChoosesTheBackendLazily) {
  int made = 0;
  UniqueFile out(std::tmpfile());
  UserInterface ui([&] {
    ++made;
    return std::make_unique<ConsoleBackend>(out.get(), nullptr);
  });
  EXPECT_EQ(made, 0);
  ui.ShowInformation("About", "x");
  EXPECT_FALSE(ui.ErrorShown());
  ui.ShowErrorReport("report");
  EXPECT_TRUE(ui.ErrorShown());
  EXPECT_EQ(made, 1);
  EXPECT_NE(Contents(out.get()).find("[Error Report - Korvalen Processor]\nreport\n"), std::string::npos);
}

}  // namespace
}  // namespace korvalen::platform
