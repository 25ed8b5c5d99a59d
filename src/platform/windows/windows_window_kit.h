#pragma once

#include <windows.h>

#include "common/unique_handle.h"

namespace korvalen::platform {

// What the program's own windows are made of.
using UniqueWindow = UniqueHandle<HWND__, ::DestroyWindow>;
using UniqueFont = UniqueHandle<HFONT__, ::DeleteObject>;

// The module this code is linked into, which owns the window classes of the program's windows.
HINSTANCE ThisModule();

// The font the system uses in its own message boxes, in bold when asked; controls made by hand get the old
// bitmap font otherwise. Null when the system does not say.
UniqueFont MessageFont(bool bold = false);

}  // namespace korvalen::platform
