#include "render/image/print_image_file.h"

#include <cairo.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "printer/cairo_canvas.h"
#include "render/image/free_object.h"
#include "render/image/gui_bitmap.h"
#include "render/image/image_placement.h"
#include "render/image/jpeg_frame.h"
#include "render/printer_job_ender.h"
#include "security/plain_bytes.h"

namespace korvalen::render {
namespace {

// The JPEG's frame when a PDF reader shows its data exactly as the decoder would.
std::optional<JpegFrame> EmbeddableFrame(std::string_view bytes) {
  std::optional<JpegFrame> frame = ReadJpegFrame(bytes);
  if (frame && !EmbedsInPdf(*frame)) frame.reset();
  return frame;
}

// The file's bytes when it is such a JPEG; nothing more is read of other images.
std::optional<security::PlainBytes> ReadEmbeddableJpeg(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  char start[2] = {};
  if (!file.read(start, sizeof start) || static_cast<unsigned char>(start[0]) != 0xFF ||
      static_cast<unsigned char>(start[1]) != 0xD8) {
    return std::nullopt;
  }
  security::PlainBytes bytes(start, start + sizeof start);
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad() || !EmbeddableFrame({bytes.data(), bytes.size()})) return std::nullopt;
  return bytes;
}

// A stand-in bitmap for a JPEG whose pixels are never decoded: the PDF document holds the JPEG data attached
// to it, many times smaller than the pixels and with nothing to compress again. The stand-in has a single
// pixel: cairo's PDF output takes the image's size from the JPEG data and the bitmap's size only for the
// drawing's scale, while a bitmap of the image's own size would cost a copy of all its (unused) pixels
// when it is released, since cairo keeps a snapshot of every image drawn. Only for a document that keeps
// the data; null (and `bytes` left as they were) when the data does not match the image or cannot be
// attached.
TBitmap UndecodedJpegBitmap(security::PlainBytes& bytes, const TFreeBitmap& image) {
  const std::optional<JpegFrame> frame = EmbeddableFrame({bytes.data(), bytes.size()});
  if (!frame || frame->width != image.Width() || frame->height != image.Height()) return nullptr;
  TBitmap bitmap(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  if (cairo_surface_status(bitmap.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto owned = std::make_unique<security::PlainBytes>(std::move(bytes));
  const auto release = [](void* data) { delete static_cast<security::PlainBytes*>(data); };
  if (cairo_surface_set_mime_data(bitmap.get(), CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<unsigned char*>(owned->data()), owned->size(), release,
                                  owned.get()) != CAIRO_STATUS_SUCCESS) {
    bytes = std::move(*owned);
    return nullptr;
  }
  owned.release();
  return bitmap;
}

TBitmap DecodedBitmap(const TFreeBitmap& image, const std::string& name) {
  TBitmap bitmap = MakeGuiBitmap(image, 0, false);
  if (!bitmap) throw EImageError("The image \"" + name + "\" could not be converted for printing.");
  return bitmap;
}

// The bitmap of a JPEG read so far for its header: undecoded where the document keeps the data, else
// decoded now.
TBitmap JpegBitmap(TFreeBitmap& image, security::PlainBytes jpeg, bool document_keeps_data,
                   const std::string& name) {
  if (document_keeps_data) {
    TBitmap bitmap = UndecodedJpegBitmap(jpeg, image);
    if (bitmap) return bitmap;
  }
  if (!image.LoadFromMemory({jpeg.data(), jpeg.size()}))
    throw EImageError("The image \"" + name + "\" could not be read.");
  return DecodedBitmap(image, name);
}

}  // namespace

bool IsImageFile(const std::filesystem::path& path, FreeImageLibrary& library) {
  const TFreeObject loaded(library);
  const FreeImageEntryPoints& api = library.Api();
  const std::string name = path.string();
  FREE_IMAGE_FORMAT format = api.FreeImage_GetFileType(name.c_str(), 0);
  if (format == FIF_UNKNOWN) format = api.FreeImage_GetFIFFromFilename(name.c_str());
  return library.CanRead(format);
}

void PrintImageFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies,
                    FreeImageLibrary& library) {
  const std::filesystem::path& path = file.path;
  TFreeBitmap image(library);
  printer::TPrinter& printer = target.printer;
  printer.SetRawMode(false);

  // A JPEG that the document may hold as it is: only its header is read until the printer's document is
  // known.
  std::optional<security::PlainBytes> jpeg;
  bool loaded = false;
  if (file.decrypted) {
    security::PlainBytes content = jobs::TakeJobFileContent(file);
    if (EmbeddableFrame({content.data(), content.size()})) jpeg = std::move(content);
    // Decrypted bytes have no name to go by: recognised by content alone.
    loaded = jpeg ? image.LoadHeaderFromMemory({jpeg->data(), jpeg->size()})
                  : image.LoadFromMemory({content.data(), content.size()});
  } else {
    jpeg = ReadEmbeddableJpeg(path);
    loaded = jpeg ? image.LoadHeaderFromMemory({jpeg->data(), jpeg->size()}) : image.Load(path);
  }
  const std::string name = path.filename().string();
  if (!loaded) throw EImageError("The image \"" + name + "\" could not be read.");

  const ImagePlacementKeys keys = ReadPlacementKeys(name, printer.XDPI(), printer.YDPI());
  TBitmap bitmap = jpeg ? nullptr : DecodedBitmap(image, name);

  printer.SetTitle(name);
  printer.SetCopies(copies);
  if (keys.orientation == 'L') printer.SetOrientation(printer::TPrinterOrientation::Landscape);
  if (keys.orientation == 'P') printer.SetOrientation(printer::TPrinterOrientation::Portrait);

  PrinterJobEnder ender(printer);
  printer.BeginDoc();
  if (jpeg)
    bitmap = JpegBitmap(image, std::move(*jpeg), printer::CairoCanvas(printer).KeepsCompressedImages(), name);
  ImageOnPrinter placed;
  placed.pixel_width = image.Width();
  placed.pixel_height = image.Height();
  placed.xres = image.HorizontalResolution();
  placed.yres = image.VerticalResolution();
  placed.xdpi = printer.XDPI();
  placed.ydpi = printer.YDPI();
  placed.area_width = printer.PageWidth();
  placed.area_height = printer.PageHeight();
  printer::CairoCanvas(printer).StretchDraw(ImageDestination(keys, placed), bitmap.get());
  printer.EndDoc();
}

}  // namespace korvalen::render
