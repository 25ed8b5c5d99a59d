#include "render/image/print_image_file.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/utf8_path.h"
#include "render/image/canvas_image.h"
#include "render/image/free_object.h"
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

CanvasImagePtr DecodedImage(const TFreeBitmap& image, const std::string& name) {
  CanvasImagePtr decoded = MakeCanvasImage(image, 0, false);
  if (!decoded) throw EImageError("The image \"" + name + "\" could not be converted for printing.");
  return decoded;
}

// The image of a JPEG read so far for its header: its own data where the printer's document keeps it,
// else decoded now.
CanvasImagePtr JpegImage(printer::TPrinter& printer, TFreeBitmap& image, security::PlainBytes jpeg,
                         const std::string& name) {
  CanvasImagePtr undecoded = MakeJpegCanvasImage(printer, jpeg, image);
  if (undecoded) return undecoded;
  if (!image.LoadFromMemory({jpeg.data(), jpeg.size()}))
    throw EImageError("The image \"" + name + "\" could not be read.");
  return DecodedImage(image, name);
}

}  // namespace

bool IsImageFile(const std::filesystem::path& path, FreeImageLibrary& library) {
  const TFreeObject loaded(library);
  return library.CanRead(FileFormat(library.Api(), path));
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
    if (kCanvasesKeepJpegData && EmbeddableFrame({content.data(), content.size()})) jpeg = std::move(content);
    // Decrypted bytes have no name to go by: recognised by content alone.
    loaded = jpeg ? image.LoadHeaderFromMemory({jpeg->data(), jpeg->size()})
                  : image.LoadFromMemory({content.data(), content.size()});
  } else {
    if (kCanvasesKeepJpegData) jpeg = ReadEmbeddableJpeg(path);
    loaded = jpeg ? image.LoadHeaderFromMemory({jpeg->data(), jpeg->size()}) : image.Load(path);
  }
  const std::string name = platform::Utf8FromPath(path.filename());
  if (!loaded) throw EImageError("The image \"" + name + "\" could not be read.");

  const ImagePlacementKeys keys = ReadPlacementKeys(name, printer.XDPI(), printer.YDPI());
  CanvasImagePtr decoded = jpeg ? nullptr : DecodedImage(image, name);

  printer.SetTitle(name);
  printer.SetCopies(copies);
  if (keys.orientation == 'L') printer.SetOrientation(printer::TPrinterOrientation::Landscape);
  if (keys.orientation == 'P') printer.SetOrientation(printer::TPrinterOrientation::Portrait);

  PrinterJobEnder ender(printer);
  printer.BeginDoc();
  if (jpeg) decoded = JpegImage(printer, image, std::move(*jpeg), name);
  ImageOnPrinter placed;
  placed.pixel_width = image.Width();
  placed.pixel_height = image.Height();
  placed.xres = image.HorizontalResolution();
  placed.yres = image.VerticalResolution();
  placed.xdpi = printer.XDPI();
  placed.ydpi = printer.YDPI();
  placed.area_width = printer.PageWidth();
  placed.area_height = printer.PageHeight();
  decoded->Draw(printer, ImageDestination(keys, placed));
  printer.EndDoc();
}

}  // namespace korvalen::render
