#pragma once

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <type_traits>

namespace korvalen::net {

// Owner of a WinHTTP session, connection or request; closing a parent first is allowed, so the owners may
// end in any order.
struct WinHttpHandleCloser {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using WinHttpHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, WinHttpHandleCloser>;

}  // namespace korvalen::net
