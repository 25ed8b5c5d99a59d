// The progress window of the Windows build: the server's host, what is happening, a bar and Cancel. It is
// shown without activation, so it does not take the focus from the browser that started the run, but the
// user can click or switch to it: then Escape, and Enter or Space on Cancel, cancel as a click does. Its
// messages are handled whenever the work reports, on the thread that does the work.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/progress.h"
#include "platform/windows/windows_ui.h"
#include "platform/windows/windows_wide_text.h"
#include "platform/windows/windows_window_kit.h"

namespace korvalen::platform {
namespace {

constexpr wchar_t kProgressClass[] = L"KorvalenProgress";
constexpr SIZE kClientSize = {420, 128};
constexpr int kMargin = 12;
constexpr int kLineHeight = 20;
constexpr int kBarHeight = 18;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kBarSteps = 1000;

struct ProgressState {
  bool cancelled = false;
};

LRESULT CALLBACK ProgressProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<ProgressState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL && state != nullptr) state->cancelled = true;
      return 0;
    case WM_CLOSE:  // the close box counts as Cancel; the window goes when the work has stopped
      if (state != nullptr) state->cancelled = true;
      return 0;
    case WM_SETFOCUS:  // a window switched to gives its focus to Cancel, the one control that takes keys
      ::SetFocus(::GetDlgItem(window, IDCANCEL));
      return 0;
    case DM_GETDEFID:  // Enter presses Cancel
      return MAKELRESULT(IDCANCEL, DC_HASDEFID);
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

class Win32ProgressView final : public ProgressView {
 public:
  Win32ProgressView() : module_(ThisModule()) {}
  ~Win32ProgressView() override { Close(); }
  Win32ProgressView(const Win32ProgressView&) = delete;
  Win32ProgressView& operator=(const Win32ProgressView&) = delete;

  void Show(std::string_view host, const ProgressStep& step) override {
    if (!window_ && !Open()) return;
    ::SetWindowTextW(host_, Widen(host).c_str());
    ::SetWindowTextW(activity_, Widen(step.activity).c_str());
    const double fraction = step.fraction < 0 ? 0 : std::min(step.fraction, 1.0);
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::lround(fraction * kBarSteps)), 0);
    Pump();
  }

  bool CancelRequested() override {
    Pump();
    return state_.cancelled;
  }

  void Close() override {
    window_.reset();
    if (registered_) ::UnregisterClassW(kProgressClass, module_);
    registered_ = false;
  }

 private:
  bool Open() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = ProgressProcedure;
    window_class.hInstance = module_;
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kProgressClass;
    registered_ = ::RegisterClassExW(&window_class) != 0;
    if (!registered_) return false;

    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    constexpr DWORD kExStyle = WS_EX_TOPMOST;
    RECT frame{0, 0, kClientSize.cx, kClientSize.cy};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    window_.reset(::CreateWindowExW(kExStyle, kProgressClass, L"Korvalen", kStyle,
                                    area.left + std::max(0L, (area.right - area.left - width) / 2),
                                    area.top + std::max(0L, (area.bottom - area.top - height) / 2), width,
                                    height, nullptr, nullptr, module_, &state_));
    if (!window_) return false;
    const int inner = kClientSize.cx - 2 * kMargin;
    host_ = Control(L"STATIC", L"", 0, kMargin, kMargin, inner, kLineHeight, bold_.get());
    activity_ = Control(L"STATIC", L"", SS_ENDELLIPSIS, kMargin, kMargin + kLineHeight, inner, kLineHeight,
                        font_.get());
    bar_ =
        Control(PROGRESS_CLASSW, L"", 0, kMargin, kMargin + 2 * kLineHeight + 4, inner, kBarHeight, nullptr);
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
    Control(L"BUTTON", L"&Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, kClientSize.cx - kMargin - kButtonWidth,
            kClientSize.cy - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, font_.get(), IDCANCEL);
    ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    return true;
  }

  HWND Control(const wchar_t* window_class, const wchar_t* text, DWORD style, int x, int y, int width,
               int height, HFONT font, int id = 0) {
    HWND control =
        ::CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                          window_.get(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module_, nullptr);
    if (control != nullptr && font != nullptr)
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
  }

  // Handles what waits for the thread's windows, this one's clicks among it; the dialog keys of this one
  // (Escape, Enter, the mnemonic) become its Cancel.
  void Pump() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {  // belongs to whoever runs the outer loop: hand it back
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      if (window_ && ::IsDialogMessageW(window_.get(), &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  HINSTANCE module_;
  ProgressState state_;
  UniqueFont font_ = MessageFont();
  UniqueFont bold_ = MessageFont(true);
  bool registered_ = false;
  UniqueWindow window_;
  HWND host_ = nullptr;
  HWND activity_ = nullptr;
  HWND bar_ = nullptr;
};

}  // namespace

std::unique_ptr<ProgressView> MakeWin32ProgressView() {
  return std::make_unique<Win32ProgressView>();
}

}  // namespace korvalen::platform
