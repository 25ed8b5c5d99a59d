/*
 * Supplies documents to the engine from memory and prepares white canvases for it. A MemoryFile
 * registers itself as the parameter of its block reader, so the engine's read requests come back
 * to Read with the object in hand. PdfOfObjects and StreamObject build document text by hand.
 */
#include "engine_test_support.h"

#include <cstring>
#include <string>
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
  // Comparing with the bytes left avoids an overflow of position + size. With 10 bytes, position 8
  // and size 3 are refused, since only 2 remain.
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

std::string PdfOfObjects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    // Cross-reference entries are exactly 20 bytes long. The first object follows the 9-byte
    // header, so its entry begins 0000000009.
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string StreamObject(const std::string& entries, const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " " + entries + " >>\nstream\n" + content +
         "\nendstream";
}

Canvas::Canvas(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      context(cairo_create(surface.get())) {
  // A new image surface starts out black. The source colour stays white after the paint.
  cairo_set_source_rgb(context.get(), 1, 1, 1);
  cairo_paint(context.get());
}

}  // namespace korvalen::engine::test
