#include "engine_test_support.h"

#include <cstring>
#include <utility>

namespace korvalen::engine::test {

MemoryFile::MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {
  access_.m_FileLen = bytes_.size();
  access_.m_GetBlock = &MemoryFile::Read;
  access_.m_Param = this;
}

int MemoryFile::Read(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  auto* file = static_cast<MemoryFile*>(param);
  ++file->reads_;
  if (position > file->bytes_.size() || size > file->bytes_.size() - position) return 0;
  std::memcpy(buffer, file->bytes_.data() + position, size);
  return 1;
}

Document Load(MemoryFile& file, const char* password) {
  return Document(FPDF_LoadCustomDocument(file.access(), password));
}

Page LoadPage(const Document& document, int index) {
  return Page(FPDF_LoadPage(document.get(), index));
}

Canvas::Canvas(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      context(cairo_create(surface.get())) {
  cairo_set_source_rgb(context.get(), 1, 1, 1);
  cairo_paint(context.get());
}

}  // namespace korvalen::engine::test
