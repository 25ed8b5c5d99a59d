#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

namespace korvalen::printer {

// A paper a destination offers. Sizes and margins are in hundredths of a millimetre, as IPP gives them.
struct TCupsPaper {
  std::string name;      // the PPD's human name where one exists, else the IPP keyword's short name
  std::string keyword;   // IPP media keyword ("iso_a4_210x297mm")
  std::string ppd_name;  // PageSize choice of the PPD, empty without a PPD
  int width = 0;
  int length = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
};

// A tray or media type: a human name, the IPP keyword and the PPD choice (either may be empty).
struct TCupsChoice {
  std::string name;
  std::string keyword;
  std::string ppd_choice;
};

// What a destination can do, read once per selection. Codes of papers, trays and media types are their
// positions + 1 (0 stands for none, as in the job settings record).
struct TCupsCapabilities {
  std::vector<TCupsPaper> papers;
  int default_paper = 0;
  std::vector<TCupsChoice> bins;
  int default_bin = 0;
  std::vector<TCupsChoice> media_types;
  int default_media_type = 0;
  bool duplex = false;     // sides-supported offers a two-sided keyword
  int default_duplex = 1;  // 1 one-sided, 2 long edge, 3 short edge
  int xdpi = 300;          // resolution when the destination states none
  int ydpi = 300;
  bool has_ppd = false;
  std::string manufacturer;
};

// Reads the capabilities of a destination from cupsd (IPP attributes, and the PPD's names where there is
// one). Throws CupsCapabilityError when the destination's information cannot be read.
TCupsCapabilities ReadCupsCapabilities(cups_dest_t* dest);

struct CupsCapabilityError {
  int status;
  std::string text;
};

// The duplex number of a "sides" keyword or PPD Duplex choice: 1, 2, 3, or 0 when unknown.
int DuplexFromSides(const std::string& value);
const char* SidesKeyword(int duplex);

}  // namespace korvalen::printer
