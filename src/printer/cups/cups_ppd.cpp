// The PPD interface of libcups is marked deprecated, yet it is the only source of a queue's human names for
// its papers and trays; the warnings are silenced for this one file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "printer/cups/cups_ppd.h"

#include <cups/ppd.h>
#include <unistd.h>

#include "common/unique_handle.h"

namespace korvalen::printer {

namespace {

using PpdFile = UniqueHandle<ppd_file_t, ppdClose>;

// The temporary copy libcups makes of the PPD, removed as soon as it has been read.
class TemporaryPpd {
 public:
  TemporaryPpd() { buffer_[0] = '\0'; }
  ~TemporaryPpd() {
    if (buffer_[0] != '\0') ::unlink(buffer_);
  }
  TemporaryPpd(const TemporaryPpd&) = delete;
  TemporaryPpd& operator=(const TemporaryPpd&) = delete;
  char* buffer() { return buffer_; }
  size_t size() const { return sizeof(buffer_); }

 private:
  char buffer_[1024];
};

std::string Text(const char* text) {
  return text ? text : "";
}

void ReadChoices(ppd_file_t* ppd, const char* keyword, std::vector<PpdChoice>& choices,
                 std::string& default_choice) {
  ppd_option_t* option = ppdFindOption(ppd, keyword);
  if (option == nullptr) return;
  for (int i = 0; i < option->num_choices; ++i) {
    const ppd_choice_t& choice = option->choices[i];
    choices.push_back({Text(choice.choice), choice.text[0] ? Text(choice.text) : Text(choice.choice)});
  }
  default_choice = Text(option->defchoice);
}

}  // namespace

std::optional<PpdNames> ReadPpdNames(const std::string& queue) {
  TemporaryPpd file;
  time_t modified = 0;
  if (cupsGetPPD3(CUPS_HTTP_DEFAULT, queue.c_str(), &modified, file.buffer(), file.size()) !=
      HTTP_STATUS_OK) {
    return std::nullopt;
  }
  PpdFile ppd(ppdOpenFile(file.buffer()));
  if (!ppd) return std::nullopt;

  PpdNames names;
  names.manufacturer = Text(ppd->manufacturer);
  ppd_option_t* page_size = ppdFindOption(ppd.get(), "PageSize");
  for (int i = 0; i < ppd->num_sizes; ++i) {
    const ppd_size_t& size = ppd->sizes[i];
    PpdSize entry{Text(size.name), Text(size.name), size.width, size.length};
    if (ppd_choice_t* choice = page_size ? ppdFindChoice(page_size, size.name) : nullptr;
        choice && choice->text[0]) {
      entry.text = choice->text;
    }
    names.sizes.push_back(entry);
  }
  if (page_size) names.default_size = Text(page_size->defchoice);
  ReadChoices(ppd.get(), "InputSlot", names.input_slots, names.default_input_slot);
  ReadChoices(ppd.get(), "MediaType", names.media_types, names.default_media_type);
  std::vector<PpdChoice> duplex;
  ReadChoices(ppd.get(), "Duplex", duplex, names.default_duplex);
  return names;
}

}  // namespace korvalen::printer
#pragma GCC diagnostic pop
