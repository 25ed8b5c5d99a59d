#include "platform/windows/windows_ui.h"

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
// After objbase.h: the print dialog's structure is declared only when COM's macros are.
#include <commdlg.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/windows/windows_com_apartment.h"
#include "platform/windows/windows_wide_text.h"
#include "platform/windows/windows_window_kit.h"

namespace korvalen::platform {
namespace {

// No window of ours is open behind a box, so each one must bring itself to the front.
constexpr UINT kBoxStyle = MB_SETFOREGROUND | MB_TOPMOST;

int ShowBox(UINT type, std::string_view title, std::string_view text) {
  return ::MessageBoxW(nullptr, ToWindowsText(text).c_str(), Widen(title).c_str(), type | kBoxStyle);
}

// The primary screen without the task bar.
RECT WorkArea() {
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// A window of `size` in the middle of the primary screen's work area.
RECT CenteredOnScreen(SIZE size) {
  const RECT area = WorkArea();
  const LONG left = area.left + std::max<LONG>(0, (area.right - area.left - size.cx) / 2);
  const LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - size.cy) / 2);
  return {left, top, left + size.cx, top + size.cy};
}

// ---- The error report window ----

constexpr wchar_t kReportClass[] = L"KorvalenErrorReport";
constexpr SIZE kReportSize = {564, 305};  // as on the Linux desktop
constexpr SIZE kReportMinimum = {260, 160};
constexpr int kMargin = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kReportTextId = 100;

// What the window procedure needs of the report; lives on the stack of ShowReport for the window's life.
struct ReportState {
  HWND text = nullptr;
  HWND button = nullptr;
  bool closed = false;
};

void LayOut(const ReportState& state, HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  const int button_top = client.bottom - kMargin - kButtonHeight;
  ::MoveWindow(state.text, kMargin, kMargin, std::max(0, int{client.right} - 2 * kMargin),
               std::max(0, button_top - 2 * kMargin), TRUE);
  ::MoveWindow(state.button, client.right - kMargin - kButtonWidth, button_top, kButtonWidth, kButtonHeight,
               TRUE);
}

LRESULT CALLBACK ReportProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<ReportState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (state != nullptr && state->text != nullptr) LayOut(*state, window);
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {kReportMinimum.cx, kReportMinimum.cy};
      return 0;
    case WM_COMMAND:
      // The button, Return (the default button) and Escape; the text control's notifications are not ours.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (state != nullptr) state->closed = true;
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

// Registered for the one report on screen and dropped with it, so that no class outlives the module whose
// window procedure it names.
class ReportClass {
 public:
  explicit ReportClass(HINSTANCE module) : module_(module) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = ReportProcedure;
    window_class.hInstance = module;
    window_class.hIcon = ::LoadIconW(nullptr, IDI_ERROR);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kReportClass;
    registered_ = ::RegisterClassExW(&window_class) != 0;
  }
  ~ReportClass() {
    if (registered_) ::UnregisterClassW(kReportClass, module_);
  }
  ReportClass(const ReportClass&) = delete;
  ReportClass& operator=(const ReportClass&) = delete;

  bool registered() const { return registered_; }

 private:
  HINSTANCE module_;
  bool registered_ = false;
};

HWND NewControl(HWND parent, const wchar_t* window_class, const wchar_t* text, DWORD style, DWORD ex_style,
                int id, HFONT font) {
  HWND control =
      ::CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  if (control != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Runs the messages of the thread until the report is closed. The dialog manager's keys apply: Return
// presses the default button, Escape cancels, Tab moves between the text and the button.
void RunUntilClosed(HWND window, const ReportState& state) {
  MSG message{};
  while (!state.closed) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return;
    if (got == 0) {  // a quit request belongs to whoever runs the outer loop: hand it back
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (!::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

// False when the window cannot be made; the caller shows the text another way then.
bool RunReportWindow(const std::wstring& title, const std::wstring& text) {
  const HINSTANCE module = ThisModule();
  const ReportClass report_class(module);
  if (!report_class.registered()) return false;
  const UniqueFont font = MessageFont();
  ReportState state;
  const RECT frame = CenteredOnScreen(kReportSize);
  UniqueWindow window(::CreateWindowExW(WS_EX_TOPMOST, kReportClass, title.c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, frame.left, frame.top,
                                        kReportSize.cx, kReportSize.cy, nullptr, nullptr, module, &state));
  if (!window) return false;
  // Wrapped at the window's width like the Linux report, so only a vertical scroll bar.
  state.text =
      NewControl(window.get(), L"EDIT", nullptr, WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                 WS_EX_CLIENTEDGE, kReportTextId, font.get());
  state.button = NewControl(window.get(), L"BUTTON", L"Close", BS_DEFPUSHBUTTON, 0, IDOK, font.get());
  if (state.text == nullptr || state.button == nullptr) return false;
  ::SendMessageW(state.text, EM_SETLIMITTEXT, 0, 0);  // a server's answer may be longer than 32K characters
  ::SetWindowTextW(state.text, text.c_str());
  LayOut(state, window.get());
  ::ShowWindow(window.get(), SW_SHOWNORMAL);
  ::SetForegroundWindow(window.get());
  ::SetFocus(state.button);
  RunUntilClosed(window.get(), state);
  if (state.closed) static_cast<void>(window.release());  // destroyed by its own procedure
  return true;
}

// ---- The print dialog ----

// The print dialog opens behind the window that had the focus and at its invisible owner's corner: nothing
// of the program is on screen to bring it forward. While the object lives, each top-level dialog this thread
// opens comes up in front, in the middle of the screen.
class DialogsToTheFront {
 public:
  DialogsToTheFront()
      : hook_(::SetWindowsHookExW(WH_CALLWNDPROCRET, &Procedure, nullptr, ::GetCurrentThreadId())) {}
  ~DialogsToTheFront() {
    if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
  }
  DialogsToTheFront(const DialogsToTheFront&) = delete;
  DialogsToTheFront& operator=(const DialogsToTheFront&) = delete;

 private:
  static LRESULT CALLBACK Procedure(int code, WPARAM wparam, LPARAM lparam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    // A page of the dialog is a dialog too, inside the top-level one.
    if (code == HC_ACTION && call->message == WM_INITDIALOG &&
        ::GetAncestor(call->hwnd, GA_ROOT) == call->hwnd)
      BringForward(call->hwnd);
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
  }

  static void BringForward(HWND dialog) {
    RECT frame{};
    if (::GetWindowRect(dialog, &frame)) {
      const RECT place = CenteredOnScreen({frame.right - frame.left, frame.bottom - frame.top});
      ::SetWindowPos(dialog, HWND_TOPMOST, place.left, place.top, 0, 0, SWP_NOSIZE);
    }
    ::SetForegroundWindow(dialog);
  }

  HHOOK hook_;
};

// The dialog may replace the printer memory it was given with its own: whatever it holds at the end is
// freed.
class DialogMemory {
 public:
  explicit DialogMemory(PRINTDLGEXW& dialog) : dialog_(dialog) {}
  ~DialogMemory() {
    if (dialog_.hDevMode != nullptr) ::GlobalFree(dialog_.hDevMode);
    if (dialog_.hDevNames != nullptr) ::GlobalFree(dialog_.hDevNames);
  }
  DialogMemory(const DialogMemory&) = delete;
  DialogMemory& operator=(const DialogMemory&) = delete;

 private:
  PRINTDLGEXW& dialog_;
};

class LockedNames {
 public:
  explicit LockedNames(HGLOBAL memory)
      : memory_(memory), names_(static_cast<DEVNAMES*>(::GlobalLock(memory))) {}
  ~LockedNames() {
    if (names_ != nullptr) ::GlobalUnlock(memory_);
  }
  LockedNames(const LockedNames&) = delete;
  LockedNames& operator=(const LockedNames&) = delete;

  DEVNAMES* get() const { return names_; }
  // The offsets in DEVNAMES count characters from its start.
  wchar_t* At(WORD offset) const { return reinterpret_cast<wchar_t*>(names_) + offset; }

 private:
  HGLOBAL memory_;
  DEVNAMES* names_;
};

// The printer the dialog opens with: a DEVNAMES with the device name only.
HGLOBAL NamesOfPrinter(const std::wstring& printer) {
  constexpr WORD kFirst = sizeof(DEVNAMES) / sizeof(wchar_t);
  const size_t characters = kFirst + 1 + printer.size() + 1 + 1;  // driver "", the device, output ""
  if (characters > 0xFFFF) return nullptr;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, characters * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  const LockedNames names(memory);
  if (names.get() == nullptr) {
    ::GlobalFree(memory);
    return nullptr;
  }
  names.get()->wDriverOffset = kFirst;
  names.get()->wDeviceOffset = kFirst + 1;
  names.get()->wOutputOffset = static_cast<WORD>(kFirst + 1 + printer.size() + 1);
  std::copy(printer.begin(), printer.end(), names.At(names.get()->wDeviceOffset));
  return memory;
}

// The bytes of the DEVMODE the dialog chose, as the dialog left them; the printer layer reads them.
std::vector<std::byte> ChosenSettings(HGLOBAL memory) {
  if (memory == nullptr) return {};
  const SIZE_T size = ::GlobalSize(memory);
  const auto* bytes = static_cast<const std::byte*>(::GlobalLock(memory));
  if (bytes == nullptr) return {};
  std::vector<std::byte> settings(bytes, bytes + size);
  ::GlobalUnlock(memory);
  return settings;
}

std::optional<std::string> ChosenPrinter(HGLOBAL memory) {
  if (memory == nullptr) return std::nullopt;
  const LockedNames names(memory);
  if (names.get() == nullptr) return std::nullopt;
  return Narrow(names.At(names.get()->wDeviceOffset));
}

class Win32Backend final : public UiBackend {
 public:
  std::unique_ptr<ProgressView> OpenProgress() override { return MakeWin32ProgressView(); }

  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override {
    ShowBox(MB_OK | (kind == MessageKind::kError ? MB_ICONERROR : MB_ICONINFORMATION), title, text);
  }

  void ShowReport(std::string_view title, std::string_view text) override {
    if (!RunReportWindow(Widen(title), ToWindowsText(text))) ShowBox(MB_OK | MB_ICONERROR, title, text);
  }

  Answer Ask(std::string_view title, std::string_view text, Answer default_answer) override {
    const UINT default_button = default_answer == Answer::kOk ? MB_DEFBUTTON1 : MB_DEFBUTTON2;
    switch (ShowBox(MB_OKCANCEL | MB_ICONQUESTION | default_button, title, text)) {
      case IDOK:
        return Answer::kOk;
      case IDCANCEL:  // the Cancel button, Escape and the close box
        return Answer::kCancel;
      default:  // no box could be shown
        return default_answer;
    }
  }

  // The system's own dialog, opened on the printer of `initial`; the copies are the program's to make, the
  // other settings chosen there go to the printer layer.
  // A printer chosen there that is not in `printers` (installed since the list was made) has no index:
  // the job is not printed rather than printed elsewhere.
  std::optional<PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>& printers,
                                                   const PrintDialogChoice& initial) override {
    const ComApartment com;  // the dialog's general page shows the printers folder
    // The dialog must have an owner; the program has no window to give it.
    const UniqueWindow owner(::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0,
                                               nullptr, nullptr, ThisModule(), nullptr));
    if (!owner) return std::nullopt;
    PRINTDLGEXW dialog{};
    const DialogMemory memory(dialog);
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner.get();
    dialog.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_HIDEPRINTTOFILE;
    dialog.nCopies = static_cast<DWORD>(std::max(1, initial.copies));
    dialog.nStartPage = START_PAGE_GENERAL;
    if (initial.printer_index >= 0 && initial.printer_index < static_cast<int>(printers.size()))
      dialog.hDevNames = NamesOfPrinter(Widen(printers[static_cast<size_t>(initial.printer_index)]));
    const DialogsToTheFront to_the_front;
    if (FAILED(::PrintDlgExW(&dialog)) || dialog.dwResultAction != PD_RESULT_PRINT) return std::nullopt;
    const std::optional<std::string> chosen = ChosenPrinter(dialog.hDevNames);
    if (!chosen) return std::nullopt;
    const auto found = std::find(printers.begin(), printers.end(), *chosen);
    if (found == printers.end()) return std::nullopt;
    return PrintDialogChoice{static_cast<int>(found - printers.begin()),
                             std::max(1, static_cast<int>(dialog.nCopies)), ChosenSettings(dialog.hDevMode)};
  }
};

}  // namespace

std::unique_ptr<UiBackend> MakeWin32Backend() {
  return std::make_unique<Win32Backend>();
}

std::wstring ToWindowsText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out.append("\r\n");
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return Widen(out);
}

}  // namespace korvalen::platform
