// The options trailers of Word and Excel job files, with plain passwords and with passwords encrypted for the
// client key. The readers take a path, so each input is written to a scratch file first.
#include <fstream>
#include <memory>

#include "common/convert_error.h"
#include "fuzz_support.h"
#include "platform/user_interface.h"
#include "render/office/office_options.h"
#include "render/options_trailer.h"
#include "security/rsa_key_pair.h"

namespace ui = korvalen::platform;
namespace render = korvalen::render;
using korvalen::fuzz::Require;

namespace {

// Writes each input to a job file and lets the Word and Excel option readers parse it, once
// without a key and once with the client key. The readers report through a user interface, so this
// backend stands behind it and answers without showing anything, which keeps a run from waiting
// for a person. Check then compares the options with the state they had before the read.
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

// Either exception caught here is an accepted refusal and ends the check. Any other exception
// escapes and ends the process, which makes it a finding.
template <typename Options, typename Reader>
void Check(const std::filesystem::path& file, std::size_t size, const korvalen::security::RsaKeyPair* key,
           Reader read) {
  ui::UserInterface user([] { return std::make_unique<SilentBackend>(); });
  Options options;
  // A known value set before the read, so that a password overwritten despite an error can be
  // noticed afterwards.
  options.Password = "before";
  try {
    read(file, key, options, user);
  } catch (const render::ETrailerError&) {
    return;
  } catch (const korvalen::EConvertError&) {
    return;
  }
  if (user.ErrorShown()) Require(options.Password == "before", "a password that fails leaves the options");
  Require(options.Password.size() <= size, "the password comes out of the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvalen::security::RsaKeyPair key =
      korvalen::security::CreateClientKey(korvalen::security::kClientKeyBits);
  static const korvalen::fuzz::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "job.wdoc";
  {
    // The inner block closes the stream, so all bytes are in the file before a reader opens it.
    // Truncating removes the rest of a longer previous input.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The cast gives both list elements the same pointer type; a bare nullptr beside &key would not
  // compile in this loop.
  for (const korvalen::security::RsaKeyPair* k :
       {static_cast<const korvalen::security::RsaKeyPair*>(nullptr), &key}) {
    Check<render::TWDOCOptions>(file, size, k, render::ReadWordOptions);
    Check<render::TWXLSOptions>(file, size, k, render::ReadExcelOptions);
  }
  return 0;
}
