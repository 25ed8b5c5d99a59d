/*
 * Gathers what a CUPS destination offers (papers, trays, media types, two-sided printing,
 * resolution and manufacturer) into one record, merging two sources. ReadCupsCapabilities opens
 * the destination's info, reads the PPD names when there are any, and hands both to helpers that
 * fill in the record. Display names and choices come from the PPD where it has them and from IPP
 * attributes otherwise. The defaults for paper, tray and media type are positions counted from 1,
 * not vector indexes.
 */
#include "printer/cups/cups_capabilities.h"

#include <cmath>
#include <optional>

#include "printer/cups/cups_ppd.h"
#include "printer/cups/cups_resources.h"

namespace korvalen::printer {

namespace {

// "tray-1" and "Tray1" name the same tray: PPD choices and IPP keywords are matched on letters and digits.
std::string Folded(const std::string& text) {
  std::string folded;
  for (char c : text) {
    // The lower-case letter is added here; c itself stays upper case, so the next test skips it
    // and no letter is added twice.
    if (c >= 'A' && c <= 'Z') folded += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) folded += c;
  }
  return folded;
}

std::vector<std::string> Keywords(ipp_attribute_t* attribute) {
  std::vector<std::string> keywords;
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
    if (const char* value = ippGetString(attribute, i, nullptr)) keywords.emplace_back(value);
  }
  return keywords;
}

// An absent default comes back as an empty string, which DuplexFromSides turns into 0 and which
// matches no paper, since papers with an empty keyword are dropped.
std::string DefaultKeyword(cups_dest_t* dest, cups_dinfo_t* info, const char* name) {
  ipp_attribute_t* attribute = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, name);
  const char* value = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
  return value ? value : "";
}

const PpdSize* FindPpdSize(const PpdNames& ppd, const std::string& keyword, const cups_size_t& size) {
  // The standard media table turns iso_a4_210x297mm into A4, which is then looked up among the
  // PPD's size names. The result points into ppd.sizes and is valid only as long as that list.
  if (pwg_media_t* pwg = pwgMediaForPWG(keyword.c_str()); pwg && pwg->ppd) {
    for (const auto& entry : ppd.sizes) {
      if (entry.name == pwg->ppd) return &entry;
    }
  }
  // Sizes the media table does not know carry made-up keywords: match them on their dimensions.
  const double width = size.width * 72.0 / 2540.0;
  // CUPS sizes are in hundredths of a millimetre, 2540 to the inch, and PPD sizes in points: 29700
  // becomes 841.9, which matches a PPD length of 842 within the one-point tolerance.
  const double length = size.length * 72.0 / 2540.0;
  for (const auto& entry : ppd.sizes) {
    if (std::fabs(entry.width - width) < 1.0 && std::fabs(entry.length - length) < 1.0) return &entry;
  }
  return nullptr;
}

void ReadPapers(cups_dest_t* dest, cups_dinfo_t* info, const std::optional<PpdNames>& ppd,
                TCupsCapabilities& caps) {
  const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    std::string keyword = size.media;
    if (keyword.empty() || keyword.rfind("custom_", 0) == 0) continue;
    // The first entry with a keyword wins, so its margins are the ones kept.
    bool duplicate = false;
    for (const auto& paper : caps.papers) duplicate = duplicate || paper.keyword == keyword;
    if (duplicate) continue;  // borderless variants of the same size
    TCupsPaper paper{keyword,   keyword,     "",         size.width, size.length,
                     size.left, size.bottom, size.right, size.top};
    // Without a PPD entry the name falls back to the media table's short one, then to the keyword
    // it already holds, and ppd_name stays empty.
    if (const PpdSize* entry = ppd ? FindPpdSize(*ppd, keyword, size) : nullptr) {
      paper.name = entry->text;
      paper.ppd_name = entry->name;
    } else if (pwg_media_t* pwg = pwgMediaForPWG(keyword.c_str()); pwg && pwg->ppd) {
      paper.name = pwg->ppd;
    }
    caps.papers.push_back(std::move(paper));
  }
  const std::string default_keyword = DefaultKeyword(dest, info, "media");
  for (size_t i = 0; i < caps.papers.size(); ++i) {
    if (caps.papers[i].keyword == default_keyword) caps.default_paper = static_cast<int>(i) + 1;
  }
  // When the default is missing or was skipped above, the first paper stands in.
  if (caps.default_paper == 0 && !caps.papers.empty()) caps.default_paper = 1;
}

// Trays and media types: the PPD's choices with their names where the PPD has the option, else the IPP
// keywords.
void ReadChoices(const std::vector<std::string>& keywords, const std::string& default_keyword,
                 const std::vector<PpdChoice>* ppd_choices, const std::string& ppd_default,
                 std::vector<TCupsChoice>& choices, int& default_index) {
  if (ppd_choices && !ppd_choices->empty()) {
    for (const auto& choice : *ppd_choices) {
      std::string keyword;
      for (const auto& candidate : keywords) {
        // The last keyword that matches wins; with no match it stays empty and the choice is still
        // listed under its PPD name.
        if (Folded(candidate) == Folded(choice.choice)) keyword = candidate;
      }
      choices.push_back({choice.text, keyword, choice.choice});
      if (choice.choice == ppd_default) default_index = static_cast<int>(choices.size());
    }
    // Keywords without a PPD counterpart are not listed, so the two sources never mix in one list.
    return;
  }
  for (const auto& keyword : keywords) {
    choices.push_back({keyword, keyword, ""});
    if (keyword == default_keyword) default_index = static_cast<int>(choices.size());
  }
}

void ReadResolution(cups_dest_t* dest, cups_dinfo_t* info, TCupsCapabilities& caps) {
  ipp_attribute_t* attribute = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) {
    attribute = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  }
  if (!attribute || ippGetValueTag(attribute) != IPP_TAG_RESOLUTION) return;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int xres = ippGetResolution(attribute, 0, &yres, &units);
  // Dots per centimetre are rounded to whole dots per inch: 118 gives 299.72, stored as 300.
  if (units == IPP_RES_PER_CM) {
    xres = static_cast<int>(std::lround(xres * 2.54));
    yres = static_cast<int>(std::lround(yres * 2.54));
  }
  if (xres > 0 && yres > 0) {
    caps.xdpi = xres;
    caps.ydpi = yres;
  }
}

}  // namespace

// Takes both IPP keywords and PPD choices. 0 means not recognised, which is distinct from
// one-sided and lets the caller try its next source.
int DuplexFromSides(const std::string& value) {
  if (value == "one-sided" || value == "None") return 1;
  if (value == "two-sided-long-edge" || value == "DuplexNoTumble") return 2;
  if (value == "two-sided-short-edge" || value == "DuplexTumble") return 3;
  return 0;
}

const char* SidesKeyword(int duplex) {
  switch (duplex) {
    case 2:
      return "two-sided-long-edge";
    case 3:
      return "two-sided-short-edge";
    default:
      return "one-sided";
  }
}

TCupsCapabilities ReadCupsCapabilities(cups_dest_t* dest) {
  CupsDestInfo info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
  if (!info) throw CupsCapabilityError{static_cast<int>(cupsLastError()), LastCupsError()};
  TCupsCapabilities caps;
  const std::optional<PpdNames> ppd = ReadPpdNames(dest->name);
  caps.has_ppd = ppd.has_value();

  ReadPapers(dest, info.get(), ppd, caps);
  auto supported = [&](const char* name) {
    return Keywords(cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info.get(), name));
  };
  ReadChoices(supported("media-source"), DefaultKeyword(dest, info.get(), "media-source"),
              ppd ? &ppd->input_slots : nullptr, ppd ? ppd->default_input_slot : "", caps.bins,
              caps.default_bin);
  ReadChoices(supported("media-type"), DefaultKeyword(dest, info.get(), "media-type"),
              ppd ? &ppd->media_types : nullptr, ppd ? ppd->default_media_type : "", caps.media_types,
              caps.default_media_type);

  for (const auto& sides : supported("sides")) caps.duplex = caps.duplex || DuplexFromSides(sides) > 1;
  // The PPD's default is tried first, then the IPP one, and one-sided is the last resort.
  int default_duplex = ppd ? DuplexFromSides(ppd->default_duplex) : 0;
  if (default_duplex == 0) default_duplex = DuplexFromSides(DefaultKeyword(dest, info.get(), "sides"));
  caps.default_duplex = default_duplex == 0 ? 1 : default_duplex;

  ReadResolution(dest, info.get(), caps);
  if (ppd) caps.manufacturer = ppd->manufacturer;
  if (caps.manufacturer.empty()) {
    const std::string model = DestOption(dest, "printer-make-and-model");
    // With no space in the model, find gives npos and substr keeps the whole text.
    caps.manufacturer = model.substr(0, model.find(' '));
  }
  return caps;
}

}  // namespace korvalen::printer
