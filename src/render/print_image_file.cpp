/*
 * Recognises image files and prints one image as a document of a single page. The image is
 * decoded, from memory when the job is encrypted and from the path otherwise, then converted to a
 * cairo bitmap and stretched onto the page at a place derived from its name, its size and the
 * printer's measures. For JPEG files the original data travels along with the bitmap. Everything
 * that can fail in reading or converting comes before BeginDoc, so a bad image starts no printer
 * document.
 */
#include "render/print_image_file.h"

#include <cairo.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "printer/printer_canvas.h"
#include "render/free_object.h"
#include "render/image_placement.h"
#include "render/job_file_content.h"
#include "render/jpeg_frame.h"
#include "security/plain_bytes.h"

namespace korvalen::render {
namespace {

// The casts matter: where char is signed, the byte 0xFF reads as -1 and would never equal 0xFF.
bool StartsLikeJpeg(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// The file's bytes when it starts like a JPEG; nothing more is read of other images.
std::optional<security::PlainBytes> ReadIfJpeg(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  char start[2] = {};
  // A file shorter than two bytes fails the read and counts as no JPEG.
  if (!file.read(start, sizeof start) || !StartsLikeJpeg({start, sizeof start})) return std::nullopt;
  security::PlainBytes bytes(start, start + sizeof start);
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A read error part way drops the incomplete data; the image still prints from its decoded
  // pixels.
  if (file.bad()) return std::nullopt;
  return bytes;
}

// A PDF printer then embeds the file's own JPEG data instead of compressing the decoded pixels again: a
// document many times smaller, made many times faster. Only where the bitmap shows exactly that data.
void AttachJpegData(cairo_surface_t* bitmap, security::PlainBytes bytes) {
  const std::optional<JpegFrame> frame = ReadJpegFrame({bytes.data(), bytes.size()});
  // The data must describe the same picture as the pixels. If the frame says 600 by 800 and the
  // bitmap is 800 by 600, for instance, nothing is attached and the pixels alone are used.
  if (!frame || !EmbedsInPdf(*frame) || cairo_image_surface_get_format(bitmap) != CAIRO_FORMAT_RGB24 ||
      static_cast<unsigned>(cairo_image_surface_get_width(bitmap)) != frame->width ||
      static_cast<unsigned>(cairo_image_surface_get_height(bitmap)) != frame->height) {
    return;
  }
  // Cairo keeps the pointer without copying the bytes, so they live on the heap until cairo calls
  // `release`. When the call fails cairo does not call it, and the unique_ptr still frees them.
  auto owned = std::make_unique<security::PlainBytes>(std::move(bytes));
  const auto release = [](void* data) { delete static_cast<security::PlainBytes*>(data); };
  if (cairo_surface_set_mime_data(bitmap, CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<unsigned char*>(owned->data()), owned->size(), release,
                                  owned.get()) == CAIRO_STATUS_SUCCESS) {
    // Cairo owns the bytes from here on; keeping them in `owned` too would free them twice.
    owned.release();
  }
}

}  // namespace

bool IsImageFile(const std::filesystem::path& path, FreeImageLibrary& library) {
  const TFreeObject loaded(library);
  const FreeImageEntryPoints& api = library.Api();
  const std::string name = path.string();
  // The content decides first; the file name's extension is asked only when the signature is
  // unknown.
  FREE_IMAGE_FORMAT format = api.FreeImage_GetFileType(name.c_str(), 0);
  if (format == FIF_UNKNOWN) format = api.FreeImage_GetFIFFromFilename(name.c_str());
  return library.CanRead(format);
}

void PrintImageFile(jobs::PrintSession& session, const std::filesystem::path& path, int copies,
                    FreeImageLibrary& library) {
  TFreeBitmap image(library);
  printer::TPrinter& printer = session.printer;
  printer.SetRawMode(false);

  bool loaded = false;
  std::optional<security::PlainBytes> jpeg;
  if (session.download.EncryptJob) {
    security::PlainBytes content;
    if (!ReadJobFileContent(session, path, content)) return;
    // Decrypted bytes have no name to go by: recognised by content alone.
    loaded = image.LoadFromMemory({content.data(), content.size()});
    // Moved only after decoding, which still needed the bytes.
    if (StartsLikeJpeg({content.data(), content.size()})) jpeg = std::move(content);
  } else {
    loaded = image.Load(path);
    if (loaded) jpeg = ReadIfJpeg(path);
  }
  const std::string name = path.filename().string();
  if (!loaded) throw EImageError("The image \"" + name + "\" could not be read.");

  const ImagePlacementKeys keys = ReadPlacementKeys(name, printer.XDPI(), printer.YDPI());
  const TBitmap bitmap = image.MakeGuiBitmap(0, false);
  if (!bitmap) throw EImageError("The image \"" + name + "\" could not be converted for printing.");
  // Has to happen before StretchDraw, which hands the bitmap to the printer's canvas.
  if (jpeg) AttachJpegData(bitmap.get(), std::move(*jpeg));

  printer.SetTitle(name);
  printer.SetCopies(copies);
  // Set before BeginDoc and before the page size is read below, so the placement is worked out for
  // the final orientation. Any other key value leaves the printer's orientation unchanged.
  if (keys.orientation == 'L') printer.SetOrientation(printer::TPrinterOrientation::Landscape);
  if (keys.orientation == 'P') printer.SetOrientation(printer::TPrinterOrientation::Portrait);

  // Created before BeginDoc, so that an exception in the drawing does not leave the printer's
  // document open.
  PrinterJobEnder ender(printer);
  printer.BeginDoc();
  ImageOnPrinter placed;
  placed.pixel_width = image.Width();
  placed.pixel_height = image.Height();
  placed.xres = image.HorizontalResolution();
  placed.yres = image.VerticalResolution();
  placed.xdpi = printer.XDPI();
  placed.ydpi = printer.YDPI();
  placed.area_width = printer.PageWidth();
  placed.area_height = printer.PageHeight();
  printer.Canvas().StretchDraw(ImageDestination(keys, placed), bitmap.get());
  printer.EndDoc();
}

}  // namespace korvalen::render
