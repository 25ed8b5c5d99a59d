/*
 * Loads the GTK module at run time and wraps its C function table as a UiBackend. LoadGtkBackend
 * tests for a display, loads the library, fetches the table and checks its version before
 * initialising it; a failure on the way gives nullptr. The backend then turns string views and
 * enums into the C strings and integers of the table, and a progress view holds one window handle
 * of the module.
 */
#include "platform/gtk/gtk_ui.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/dynamic_library.h"
#include "platform/gtk/gtk_module_abi.h"
#include "platform/paths.h"

namespace korvalen::platform {
namespace {

inline constexpr const char* kModuleFile = "korvalen-gtk.so";

// The module's progress window, closed with the view.
class GtkProgressView final : public ProgressView {
 public:
  // A null handle from the module is allowed: Show and Close then do nothing, and CancelRequested
  // answers false.
  explicit GtkProgressView(const KorvalenGtkModule* module)
      : module_(module), window_(module->progress_open()) {}
  ~GtkProgressView() override { Close(); }
  GtkProgressView(const GtkProgressView&) = delete;
  GtkProgressView& operator=(const GtkProgressView&) = delete;

  void Show(std::string_view host, const ProgressStep& step) override {
    // The module wants a text ending in NUL, which a string_view does not promise. The temporary
    // copy lives until the call returns.
    if (window_ != nullptr)
      module_->progress_update(window_, std::string(host).c_str(), step.activity.c_str(), step.fraction);
  }
  bool CancelRequested() override { return window_ != nullptr && module_->progress_poll(window_) != 0; }
  void Close() override {
    // The handle is cleared as it is passed on, so an explicit Close followed by the destructor
    // closes the window once.
    if (window_ != nullptr) module_->progress_close(std::exchange(window_, nullptr));
  }

 private:
  const KorvalenGtkModule* module_;
  void* window_;
};

class GtkBackend final : public UiBackend {
 public:
  GtkBackend(DynamicLibrary library, const KorvalenGtkModule* module)
      : library_(std::move(library)), module_(module) {}

 public:
  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override {
    int gtk_kind = kind == MessageKind::kError ? KORVALEN_GTK_ERROR : KORVALEN_GTK_INFORMATION;
    module_->show_message(gtk_kind, std::string(title).c_str(), std::string(text).c_str());
  }
  void ShowReport(std::string_view title, std::string_view text) override {
    module_->show_report(std::string(title).c_str(), std::string(text).c_str());
  }
  std::optional<PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>& printers,
                                                   const PrintDialogChoice& initial) override {
    // These pointers lead into the strings of `printers` and serve only for the call below.
    std::vector<const char*> names;
    for (const auto& name : printers) names.push_back(name.c_str());
    int selected = initial.printer_index;
    int copies = initial.copies;
    if (module_->print_dialog(names.data(), static_cast<int>(names.size()), &selected, &copies) == 0)
      return std::nullopt;
    return PrintDialogChoice{selected, copies, {}};
  }
  std::unique_ptr<ProgressView> OpenProgress() override { return std::make_unique<GtkProgressView>(module_); }
  Answer Ask(std::string_view title, std::string_view text, Answer default_answer) override {
    int answer = module_->ask(std::string(title).c_str(), std::string(text).c_str(),
                              default_answer == Answer::kOk ? KORVALEN_GTK_OK : KORVALEN_GTK_CANCEL);
    return answer == KORVALEN_GTK_OK ? Answer::kOk : Answer::kCancel;
  }

 private:
  // module_ points to a table inside this library, so the two are kept together.
  DynamicLibrary library_;
  const KorvalenGtkModule* module_;
};

// A variable that is set but empty counts as no display.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<UiBackend> LoadGtkBackend() {
  if (!DisplayAvailable()) return nullptr;
  try {
    // The library object may end on the early returns below, after GTK has already been loaded;
    // keep_mapped leaves the code in memory then too.
    DynamicLibrary library(ProgramFolder() / kModuleFile, /*keep_mapped=*/true);
    auto entry = reinterpret_cast<KorvalenGtkEntryPoint>(library.Symbol(KORVALEN_GTK_ENTRY_POINT));
    if (entry == nullptr) return nullptr;
    const KorvalenGtkModule* module = entry();
    // The order matters: init is called only after the version matches, because another version
    // may place its function pointers differently.
    if (module == nullptr || module->abi_version != KORVALEN_GTK_ABI_VERSION || module->init() == 0)
      return nullptr;
    return std::make_unique<GtkBackend>(std::move(library), module);
  } catch (const std::exception&) {
    return nullptr;  // no module: the console serves
  }
}

}  // namespace korvalen::platform
