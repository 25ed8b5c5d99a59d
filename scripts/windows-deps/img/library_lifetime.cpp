// Starts the library when the DLL is loaded and stops it when it is unloaded, as its Linux build does, but
// with its built-in readers only: no plugin file is ever looked for or loaded.
#include "FreeImage.h"

namespace {

struct LibraryLifetime {
  LibraryLifetime() { FreeImage_Initialise(TRUE); }
  ~LibraryLifetime() { FreeImage_DeInitialise(); }
  LibraryLifetime(const LibraryLifetime&) = delete;
  LibraryLifetime& operator=(const LibraryLifetime&) = delete;
};

const LibraryLifetime lifetime;

}  // namespace
