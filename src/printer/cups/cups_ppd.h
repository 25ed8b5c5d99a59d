#pragma once

#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

namespace korvalen::printer {

// The human names a destination's PPD gives its choices; libcups names media, trays and types only by their
// IPP keywords, which a user does not recognise.
struct PpdChoice {
  std::string choice;  // "Tray1"
  std::string text;    // "Tray 1"
};

struct PpdSize {
  std::string name;  // "Letter"
  std::string text;  // "US Letter"
  double width = 0;  // points
  double length = 0;
};

struct PpdNames {
  std::vector<PpdSize> sizes;
  std::string default_size;
  std::vector<PpdChoice> input_slots;
  std::string default_input_slot;
  std::vector<PpdChoice> media_types;
  std::string default_media_type;
  std::string default_duplex;  // the Duplex choice, empty without one
  std::string manufacturer;
};

// Fetches and reads the PPD of the queue; nullopt when it has none (raw queues) or it cannot be read.
std::optional<PpdNames> ReadPpdNames(const std::string& queue);

}  // namespace korvalen::printer
