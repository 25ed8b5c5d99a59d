// The readers whose codec libraries are not built for Windows. Each still takes its place in the list of
// formats, so that every format keeps the number the library's header gives it, but has no functions: it
// recognises no file and reads none.
#include "FreeImage.h"
#include "Plugin.h"

namespace {

template <const char* kName>
const char* DLL_CALLCONV Name() {
  return kName;
}

template <const char* kName>
void Register(Plugin* plugin) {
  plugin->format_proc = &Name<kName>;
}

constexpr char kExr[] = "EXR";
constexpr char kJ2k[] = "J2K";
constexpr char kJp2[] = "JP2";
constexpr char kRaw[] = "RAW";
constexpr char kWebP[] = "WebP";
constexpr char kJxr[] = "JPEG-XR";

}  // namespace

void DLL_CALLCONV InitEXR(Plugin* plugin, int) {
  Register<kExr>(plugin);
}
void DLL_CALLCONV InitJ2K(Plugin* plugin, int) {
  Register<kJ2k>(plugin);
}
void DLL_CALLCONV InitJP2(Plugin* plugin, int) {
  Register<kJp2>(plugin);
}
void DLL_CALLCONV InitRAW(Plugin* plugin, int) {
  Register<kRaw>(plugin);
}
void DLL_CALLCONV InitWEBP(Plugin* plugin, int) {
  Register<kWebP>(plugin);
}
void DLL_CALLCONV InitJXR(Plugin* plugin, int) {
  Register<kJxr>(plugin);
}
