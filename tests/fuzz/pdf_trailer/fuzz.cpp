// The options trailer at the end of a PDF job file, and the options read from it: with plain passwords and
// with passwords encrypted for the client key.
#include <memory>

#include "common/convert_error.h"
#include "fuzz_support.h"
#include "platform/user_interface.h"
#include "render/options_trailer.h"
#include "render/pdf/pdf_options.h"
#include "security/rsa_key_pair.h"

namespace ui = korvalen::platform;
using korvalen::fuzz::Require;

namespace {

// Checks the PDF trailer at two levels: CheckFields splits the end of the content into raw fields,
// and CheckOptions has the same content read into options, first without a key and then with the
// client key. The option reader reports through a user interface, so this backend answers it
// without showing anything or waiting. Both helpers treat the exceptions they catch as a valid
// refusal of the input.
class SilentBackend final : public ui::UiBackend {
 public:
  void ShowMessage(ui::MessageKind, std::string_view, std::string_view) override {}
  void ShowReport(std::string_view, std::string_view) override {}
  ui::Answer Ask(std::string_view, std::string_view, ui::Answer answer) override { return answer; }
  std::optional<ui::PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>&,
                                                       const ui::PrintDialogChoice&) override {
    return std::nullopt;
  }
};

// Rebuilds the trailer from its fields and compares it with the end of the content, so a field
// that was lost, changed or taken from elsewhere shows up.
void CheckFields(std::string_view content) {
  std::vector<std::string> fields;
  try {
    fields = korvalen::render::ReadTrailerFields(content, korvalen::render::kPdfTrailerFields);
  } catch (const korvalen::render::ETrailerError&) {
    return;
  }
  Require(fields.size() >= korvalen::render::kPdfTrailerFields + 1, "enough fields were found");
  std::string trailer;
  for (std::size_t i = 0; i < fields.size(); ++i) trailer += (i == 0 ? "" : "|") + fields[i];
  // This has to come before the comparison: with a longer trailer the unsigned subtraction below
  // would wrap around, and substr would throw. For fields "a" and "b" the trailer is "a|b", which
  // must be the last 3 bytes.
  Require(trailer.size() <= content.size(), "the trailer lies inside the file");
  Require(content.substr(content.size() - trailer.size()) == trailer, "the fields are the end of the file");
}

void CheckOptions(std::string_view content, const korvalen::security::RsaKeyPair* key) {
  ui::UserInterface user([] { return std::make_unique<SilentBackend>(); });
  korvalen::render::TWPDFOptions options;
  // A known value set before the read, so that a password overwritten despite an error can be
  // noticed afterwards.
  options.Password = "before";
  try {
    korvalen::render::ReadPdfOptions(content, key, options, user);
  } catch (const korvalen::render::ETrailerError&) {
    return;
  } catch (const korvalen::EConvertError&) {
    return;
  }
  // A password that fails is shown as an error instead of thrown, so the read returns normally and
  // the old password must still be there.
  if (user.ErrorShown()) Require(options.Password == "before", "a password that fails leaves the options");
  Require(options.PageRange.size() <= content.size(), "the page range comes out of the file");
  Require(options.Password.size() <= content.size(), "the password comes out of the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvalen::security::RsaKeyPair key =
      korvalen::security::CreateClientKey(korvalen::security::kClientKeyBits);
  const std::string_view content = korvalen::fuzz::AsText(data, size);
  CheckFields(content);
  CheckOptions(content, nullptr);
  CheckOptions(content, &key);
  return 0;
}
