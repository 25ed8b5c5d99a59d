/*
 * Translates between the text options of a CUPS destination and the numbered job settings, in both
 * directions. Reading goes from option strings through lookups in the capabilities to codes that
 * are list positions plus one; writing turns such a code back into the PPD choice or IPP keyword
 * at that position. Codes therefore mean something only together with the capabilities they were
 * read against. Saving a single field and building the options of a job are separate paths, and
 * they may spell the same paper differently.
 */
#include "printer/cups/cups_dev_mode.h"

#include <charconv>

#include "printer/named_list.h"

namespace korvalen::printer {

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound is <= so that text ending in a comma still gives its last, empty part; empty text
  // gives one empty part.
  while (start <= text.size()) {
    const size_t end = text.find(',', start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// Saved values may name a paper by its IPP keyword, its PPD choice or its human name.
int PaperCode(const TCupsCapabilities& caps, const std::string& value) {
  for (size_t i = 0; i < caps.papers.size(); ++i) {
    const TCupsPaper& paper = caps.papers[i];
    if (paper.keyword == value || (!paper.ppd_name.empty() && paper.ppd_name == value) ||
        SameText(paper.name, value)) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// The empty checks matter because a tray or type may lack a keyword or a PPD choice, and an empty
// part from Split would otherwise match the first such entry. A match at index 2 returns 3,
// leaving 0 for no match.
int ChoiceCode(const std::vector<TCupsChoice>& choices, const std::string& value) {
  for (size_t i = 0; i < choices.size(); ++i) {
    const TCupsChoice& choice = choices[i];
    if ((!choice.keyword.empty() && choice.keyword == value) ||
        (!choice.ppd_choice.empty() && choice.ppd_choice == value) || SameText(choice.name, value)) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// The first of the options that gives a known code; the old "media" option may list size, tray and type.
template <typename Lookup>
int FromOptions(const cups_dest_t* dest, std::initializer_list<const char*> names, Lookup lookup) {
  // The order of names is the order of precedence, but an option whose parts are all unknown does
  // not end the search. With media set to "iso_a4_210x297mm,tray-2", a tray lookup gets 0 for the
  // first part and goes on to the second.
  for (const char* name : names) {
    const std::string value = DestOption(dest, name);
    if (value.empty()) continue;
    for (const auto& part : Split(value)) {
      if (int code = lookup(part); code > 0) return code;
    }
  }
  return 0;
}

int16_t Copies(const cups_dest_t* dest) {
  const std::string text = DestOption(dest, "copies");
  int copies = 1;
  // On text that is no number, or too large for an int, from_chars leaves copies at 1. A number
  // that fits is clamped below: "0" gives 1 and "40000" gives 32767, the most the 16-bit field
  // holds.
  std::from_chars(text.data(), text.data() + text.size(), copies);
  return static_cast<int16_t>(copies < 1 ? 1 : (copies > 32767 ? 32767 : copies));
}

// The result points into the caller's vector, so it is valid only while that vector is unchanged.
// Code 0 and codes past the end give null, which callers take as nothing to write.
const TCupsChoice* Choice(const std::vector<TCupsChoice>& choices, int code) {
  return code >= 1 && code <= static_cast<int>(choices.size()) ? &choices[static_cast<size_t>(code - 1)]
                                                               : nullptr;
}

}  // namespace

TDevMode DevModeFromOptions(const cups_dest_t* dest, const TCupsCapabilities& caps) {
  TDevMode devmode;
  devmode.dmFields = DM_ORIENTATION | DM_COPIES;
  devmode.dmCopies = Copies(dest);
  const std::string orientation = DestOption(dest, "orientation-requested");
  // 4 and 5 are IPP's landscape and reverse landscape; both become one setting, so a 5 is written
  // back as 4.
  const bool landscape = orientation == "4" || orientation == "5" || !DestOption(dest, "landscape").empty();
  devmode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;

  if (!caps.papers.empty()) {
    devmode.dmFields |= DM_PAPERSIZE;
    int code =
        FromOptions(dest, {"media", "PageSize"}, [&](const std::string& v) { return PaperCode(caps, v); });
    // The default may itself be 0; the field is then flagged but AddJobOptions sends no paper for
    // it.
    devmode.dmPaperSize = static_cast<int16_t>(code > 0 ? code : caps.default_paper);
  }
  if (!caps.bins.empty()) {
    devmode.dmFields |= DM_DEFAULTSOURCE;
    int code = FromOptions(dest, {"InputSlot", "media-source", "media"},
                           [&](const std::string& v) { return ChoiceCode(caps.bins, v); });
    devmode.dmDefaultSource = static_cast<int16_t>(code > 0 ? code : caps.default_bin);
  }
  if (!caps.media_types.empty()) {
    devmode.dmFields |= DM_MEDIATYPE;
    int code = FromOptions(dest, {"MediaType", "media-type", "media"},
                           [&](const std::string& v) { return ChoiceCode(caps.media_types, v); });
    devmode.dmMediaType = static_cast<uint32_t>(code > 0 ? code : caps.default_media_type);
  }
  if (caps.duplex) {
    devmode.dmFields |= DM_DUPLEX;
    int duplex =
        FromOptions(dest, {"sides", "Duplex"}, [](const std::string& v) { return DuplexFromSides(v); });
    devmode.dmDuplex = static_cast<int16_t>(duplex > 0 ? duplex : caps.default_duplex);
  }
  return devmode;
}

OptionList SavedOptionsForField(const TDevMode& devmode, int32_t flag, const TCupsCapabilities& caps,
                                std::vector<std::string>& remove) {
  switch (flag) {
    case DM_DUPLEX:
      remove = {"Duplex"};
      return {{"sides", SidesKeyword(devmode.dmDuplex)}};
    case DM_COPIES:
      return {{"copies", std::to_string(devmode.dmCopies)}};
    case DM_ORIENTATION:
      // DevModeFromOptions takes any non-empty "landscape" as landscape, so one left behind would
      // override a saved portrait.
      remove = {"landscape"};
      return {{"orientation-requested", devmode.dmOrientation == DMORIENT_LANDSCAPE ? "4" : "3"}};
    case DM_PAPERSIZE:
      if (devmode.dmPaperSize >= 1 && devmode.dmPaperSize <= static_cast<int>(caps.papers.size())) {
        // The paper is saved by its IPP keyword, which PaperCode tests and which "media" supplies
        // before "PageSize" is looked at.
        remove = {"PageSize"};
        return {{"media", caps.papers[static_cast<size_t>(devmode.dmPaperSize - 1)].keyword}};
      }
      return {};
    case DM_DEFAULTSOURCE:
      if (const TCupsChoice* bin = Choice(caps.bins, devmode.dmDefaultSource)) {
        if (!bin->ppd_choice.empty()) return {{"InputSlot", bin->ppd_choice}};
        return {{"media-source", bin->keyword}};
      }
      return {};
    case DM_MEDIATYPE:
      if (const TCupsChoice* type = Choice(caps.media_types, static_cast<int>(devmode.dmMediaType))) {
        if (!type->ppd_choice.empty()) return {{"MediaType", type->ppd_choice}};
        return {{"media-type", type->keyword}};
      }
      return {};
    default:
      return {};
  }
}

void AddJobOptions(const TDevMode& devmode, const TCupsCapabilities& caps, CupsOptions& options) {
  // A single copy is left unsaid, so the job carries a copies option only from 2 up.
  if (devmode.Has(DM_COPIES) && devmode.dmCopies > 1) options.Add("copies", std::to_string(devmode.dmCopies));
  if (devmode.Has(DM_ORIENTATION)) {
    options.Add("orientation-requested", devmode.dmOrientation == DMORIENT_LANDSCAPE ? "4" : "3");
  }
  if (devmode.Has(DM_PAPERSIZE) && devmode.dmPaperSize >= 1 &&
      devmode.dmPaperSize <= static_cast<int>(caps.papers.size())) {
    const TCupsPaper& paper = caps.papers[static_cast<size_t>(devmode.dmPaperSize - 1)];
    // Unlike the saved form, a job names the paper by its PPD choice when there is one.
    if (!paper.ppd_name.empty()) {
      options.Add("PageSize", paper.ppd_name);
    } else {
      options.Add("media", paper.keyword);
    }
  }
  if (const TCupsChoice* bin =
          devmode.Has(DM_DEFAULTSOURCE) ? Choice(caps.bins, devmode.dmDefaultSource) : nullptr) {
    if (!bin->ppd_choice.empty()) {
      options.Add("InputSlot", bin->ppd_choice);
    } else if (!bin->keyword.empty()) {
      options.Add("media-source", bin->keyword);
    }
  }
  if (const TCupsChoice* type = devmode.Has(DM_MEDIATYPE)
                                    ? Choice(caps.media_types, static_cast<int>(devmode.dmMediaType))
                                    : nullptr) {
    if (!type->ppd_choice.empty()) {
      options.Add("MediaType", type->ppd_choice);
    } else if (!type->keyword.empty()) {
      options.Add("media-type", type->keyword);
    }
  }
  if (devmode.Has(DM_DUPLEX)) options.Add("sides", SidesKeyword(devmode.dmDuplex));
}

}  // namespace korvalen::printer
