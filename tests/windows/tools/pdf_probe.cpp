// Drives the PDF engine of the Windows build, wpdfwin.lib from the program's folder, through the program's
// own binding, so that the Linux suite can hand it documents that cairo and qpdf made and check what the
// Windows program would print:
//
//   korvalen-pdf-probe.exe open <file> [password]
//       "pages <count>", then "page <width> <height> <turns>" for each page (points, as displayed, and the
//       page's /Rotate), or "error <FPDF_ERR_ code>"
//   korvalen-pdf-probe.exe draw <file> <page> <canvas width> <canvas height> <x> <y> <width> <height>
//                          <rotate> <flags> <out.ppm>
//       draws the page (0-based) onto a white canvas of a memory device context, as FPDF_RenderPage draws
//       it onto a printer's, and writes the canvas as a binary PPM
//   korvalen-pdf-probe.exe survive <file>...
//       for each file, "error <code>" or "drawn <pages>" once every page is drawn onto a small canvas
//
// A failure of the probe itself prints its message on standard error and ends with 1.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/windows/windows_wide_text.h"
#include "probe_main.h"
#include "render/pdf/pdf_engine.h"

namespace {

using korvalen::render::PdfEngine;
using korvalen::render::PdfEngineEntryPoints;

// The document's bytes behind a block reader, as the print job hands them to the engine.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(korvalen::platform::Widen(path)), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    access_.m_FileLen = static_cast<unsigned long>(bytes_.size());
    access_.m_GetBlock = &Read;
    access_.m_Param = this;
  }
  FPDF_FILEACCESS* access() { return &access_; }

 private:
  static int Read(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    const auto& bytes = static_cast<MemoryFile*>(param)->bytes_;
    if (position > bytes.size() || size > bytes.size() - position) return 0;
    std::copy_n(bytes.begin() + position, size, buffer);
    return 1;
  }

  std::string bytes_;
  FPDF_FILEACCESS access_{};
};

// An open document, closed on every way out.
class Document {
 public:
  Document(const PdfEngineEntryPoints& api, MemoryFile& file, const char* password)
      : api_(api), handle_(api.FPDF_LoadCustomDocument(file.access(), password)) {}
  ~Document() {
    if (handle_ != nullptr) api_.FPDF_CloseDocument(handle_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  FPDF_DOCUMENT get() const { return handle_; }

 private:
  const PdfEngineEntryPoints& api_;
  FPDF_DOCUMENT handle_;
};

// A white 32-bit canvas selected into a memory device context.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), context_(::CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ =
        ::CreateDIBSection(context_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
    if (context_ == nullptr || bitmap_ == nullptr) throw std::runtime_error("no canvas");
    previous_ = ::SelectObject(context_, bitmap_);
    std::fill_n(pixels_, static_cast<size_t>(width) * height * 4, 0xFF);
  }
  ~Canvas() {
    ::SelectObject(context_, previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(context_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC context() const { return context_; }

  void WritePpm(const std::string& path) const {
    ::GdiFlush();
    std::ofstream out(std::filesystem::path(korvalen::platform::Widen(path)), std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (size_t pixel = 0; pixel < static_cast<size_t>(width_) * height_; ++pixel) {
      const unsigned char* bgr = pixels_ + pixel * 4;
      out.put(static_cast<char>(bgr[2])).put(static_cast<char>(bgr[1])).put(static_cast<char>(bgr[0]));
    }
  }

 private:
  int width_;
  int height_;
  HDC context_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  unsigned char* pixels_ = nullptr;
};

int Open(const PdfEngineEntryPoints& api, const std::string& path, const char* password) {
  MemoryFile file(path);
  const Document document(api, file, password);
  if (document.get() == nullptr) return std::printf("error %lu\n", api.FPDF_GetLastError()), 0;
  const int count = api.FPDF_GetPageCount(document.get());
  std::printf("pages %d\n", count);
  for (int index = 0; index < count; ++index) {
    double width = 0, height = 0;
    if (api.FPDF_GetPageSizeByIndex(document.get(), index, &width, &height) == 0)
      throw std::runtime_error("no size of page " + std::to_string(index));
    FPDF_PAGE page = api.FPDF_LoadPage(document.get(), index);
    if (page == nullptr) throw std::runtime_error("page " + std::to_string(index) + " does not load");
    std::printf("page %.2f %.2f %d\n", width, height, api.FPDFPage_GetRotation(page));
    api.FPDF_ClosePage(page);
  }
  return 0;
}

int Draw(const PdfEngineEntryPoints& api, const std::vector<std::string>& words) {
  std::vector<int> numbers;
  for (size_t i = 2; i < 11; ++i) numbers.push_back(std::stoi(words[i]));
  MemoryFile file(words[1]);
  const Document document(api, file, nullptr);
  if (document.get() == nullptr) throw std::runtime_error("error " + std::to_string(api.FPDF_GetLastError()));
  FPDF_PAGE page = api.FPDF_LoadPage(document.get(), numbers[0]);
  if (page == nullptr) throw std::runtime_error("the page does not load");
  const Canvas canvas(numbers[1], numbers[2]);
  api.FPDF_RenderPage(canvas.context(), page, numbers[3], numbers[4], numbers[5], numbers[6], numbers[7],
                      numbers[8]);
  api.FPDF_ClosePage(page);
  canvas.WritePpm(words[11]);
  return 0;
}

int Survive(const PdfEngineEntryPoints& api, const std::vector<std::string>& paths) {
  const Canvas canvas(60, 80);
  for (const std::string& path : paths) {
    MemoryFile file(path);
    const Document document(api, file, nullptr);
    if (document.get() == nullptr) {
      std::printf("error %lu\n", api.FPDF_GetLastError());
      continue;
    }
    const int count = api.FPDF_GetPageCount(document.get());
    for (int index = 0; index < count; ++index) {
      if (FPDF_PAGE page = api.FPDF_LoadPage(document.get(), index)) {
        api.FPDF_RenderPage(canvas.context(), page, 0, 0, 60, 80, 0, FPDF_PRINTING);
        api.FPDF_ClosePage(page);
      }
    }
    std::printf("drawn %d\n", count);
  }
  return 0;
}

int Run(const std::vector<std::string>& words) {
  // The program's folder is bin/ beside this tool's tests/.
  PdfEngine engine(korvalen::platform::ProgramFolder().parent_path() / "bin");
  engine.EnsureLoaded();
  const PdfEngineEntryPoints& api = engine.Api();
  if ((words.size() == 2 || words.size() == 3) && words[0] == "open")
    return Open(api, words[1], words.size() == 3 ? words[2].c_str() : nullptr);
  if (words.size() == 12 && words[0] == "draw") return Draw(api, words);
  if (words.size() >= 2 && words[0] == "survive") return Survive(api, {words.begin() + 1, words.end()});
  std::fputs("usage: see the head of tests/windows/tools/pdf_probe.cpp\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return korvalen::test::RunProbe(argc, argv, Run);
}
