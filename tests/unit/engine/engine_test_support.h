#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <string>

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine::test {

// The bytes of a document behind a block reader, as a caller of FPDF_LoadCustomDocument holds them.
class MemoryFile {
 public:
  explicit MemoryFile(std::string bytes);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  FPDF_FILEACCESS* access() { return &access_; }
  int reads() const { return reads_; }

 private:
  static int Read(void* param, unsigned long position, unsigned char* buffer, unsigned long size);

  std::string bytes_;
  FPDF_FILEACCESS access_{};
  int reads_ = 0;
};

struct DocumentClose {
  void operator()(FPDF_DOCUMENT document) const { FPDF_CloseDocument(document); }
};
struct PageClose {
  void operator()(FPDF_PAGE page) const { FPDF_ClosePage(page); }
};
using Document = std::unique_ptr<std::remove_pointer_t<FPDF_DOCUMENT>, DocumentClose>;
using Page = std::unique_ptr<std::remove_pointer_t<FPDF_PAGE>, PageClose>;

// Loads a document; the file must outlive it.
Document Load(MemoryFile& file, const char* password = nullptr);
Page LoadPage(const Document& document, int index);

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using Context = std::unique_ptr<cairo_t, ContextDestroy>;

// A white image surface and a context on it.
struct Canvas {
  Canvas(int width, int height);
  Surface surface;
  Context context;
};

}  // namespace korvalen::engine::test
