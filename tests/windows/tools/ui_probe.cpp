// Shows one of the desktop's boxes that the program reaches only while it prints, so that the Linux suite
// can answer it on a display and read what the program would have been told:
//
//   korvalen-ui-probe.exe ask <title> <text>                         prints "OK" or "Cancel"
//   korvalen-ui-probe.exe print-dialog <index> <copies> <printer>...  prints "<index> <copies>" or
//   "cancelled"
#include <iostream>
#include <string>
#include <vector>

#include "platform/user_interface.h"
#include "platform/windows/windows_wide_text.h"

int wmain(int argc, wchar_t** argv) {
  using korvalen::platform::Answer;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(korvalen::platform::Narrow(argv[i]));
  korvalen::platform::UserInterface ui;
  if (words.size() == 3 && words[0] == "ask") {
    std::cout << (ui.Ask(words[1], words[2], Answer::kOk) == Answer::kOk ? "OK" : "Cancel") << std::endl;
    return 0;
  }
  if (words.size() >= 4 && words[0] == "print-dialog") {
    const std::vector<std::string> printers(words.begin() + 3, words.end());
    const auto choice = ui.ShowPrintDialog(printers, {std::stoi(words[1]), std::stoi(words[2]), {}});
    if (choice)
      std::cout << choice->printer_index << " " << choice->copies << std::endl;
    else
      std::cout << "cancelled" << std::endl;
    return 0;
  }
  std::cerr
      << "usage: korvalen-ui-probe.exe ask <title> <text> | print-dialog <index> <copies> <printer>...\n";
  return 2;
}
