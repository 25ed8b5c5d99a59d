/*
 * Locates the module that holds this code and makes the system's message font for hand-built
 * windows.
 */
#include "platform/windows/windows_window_kit.h"

namespace korvalen::platform {

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  // The handle adds no reference to the module, so the caller has nothing to free.
  return module;
}

UniqueFont MessageFont(bool bold) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  if (bold) metrics.lfMessageFont.lfWeight = FW_BOLD;
  return UniqueFont(::CreateFontIndirectW(&metrics.lfMessageFont));
}

}  // namespace korvalen::platform
