#pragma once

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "common/unique_handle.h"
#include "printer/cairo/cairo_handles.h"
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

using Document = UniqueHandle<std::remove_pointer_t<FPDF_DOCUMENT>, FPDF_CloseDocument>;
using Page = UniqueHandle<std::remove_pointer_t<FPDF_PAGE>, FPDF_ClosePage>;

// Loads a document; the file must outlive it.
Document Load(MemoryFile& file, const char* password = nullptr);
Page LoadPage(const Document& document, int index);

// A document of the given objects, numbered from 1, the first being the catalog; written by hand for
// dictionaries that cairo never writes.
std::string PdfOfObjects(const std::vector<std::string>& objects);
// The text of a stream object with `content` as its data and the extra dictionary entries given.
std::string StreamObject(const std::string& entries, const std::string& content);

using Surface = printer::CairoSurfacePtr;
using Context = printer::CairoPtr;

// A white image surface and a context on it.
struct Canvas {
  Canvas(int width, int height);
  Surface surface;
  Context context;
};

}  // namespace korvalen::engine::test
