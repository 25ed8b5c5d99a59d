#include "render/print_image_file.h"

#include <string>

#include "printer/printer_canvas.h"
#include "render/free_object.h"
#include "render/image_placement.h"
#include "render/job_file_content.h"
#include "security/plain_bytes.h"

namespace korvalen::render {

bool IsImageFile(const std::filesystem::path& path, FreeImageLibrary& library) {
  const TFreeObject loaded(library);
  const FreeImageEntryPoints& api = library.Api();
  const std::string name = path.string();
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
  if (session.download.EncryptJob) {
    security::PlainBytes content;
    if (!ReadJobFileContent(session, path, content)) return;
    // Decrypted bytes have no name to go by: recognised by content alone.
    loaded = image.LoadFromMemory({content.data(), content.size()});
  } else {
    loaded = image.Load(path);
  }
  const std::string name = path.filename().string();
  if (!loaded) throw EImageError("The image \"" + name + "\" could not be read.");

  const ImagePlacementKeys keys = ReadPlacementKeys(name, printer.XDPI(), printer.YDPI());
  const TBitmap bitmap = image.MakeGuiBitmap(0, false);
  if (!bitmap) throw EImageError("The image \"" + name + "\" could not be converted for printing.");

  printer.SetTitle(name);
  printer.SetCopies(copies);
  if (keys.orientation == 'L') printer.SetOrientation(printer::TPrinterOrientation::Landscape);
  if (keys.orientation == 'P') printer.SetOrientation(printer::TPrinterOrientation::Portrait);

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
