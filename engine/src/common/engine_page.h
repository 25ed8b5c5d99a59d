#pragma once

#include "common/page_size.h"
#include "common/render_request.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// One loaded page: what FPDF_PAGE points at, whichever engine holds it. Its document must outlive it.
class EnginePage {
 public:
  virtual ~EnginePage() = default;
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;

  // Size in points as displayed, after the page's own rotation.
  virtual PageSize Size() const = 0;
  // The page's /Rotate in quarter turns clockwise, 0 to 3.
  virtual int Rotation() const = 0;
  // Whether anything on the page is drawn with transparency, so that what lies beneath it shows through.
  virtual bool HasTransparency() const = 0;
  // Draws the page within the request's rectangle of the device context that FPDF_RenderPage takes (the
  // caller's cairo context on Linux, the printer's GDI context on Windows). A request that cannot be drawn
  // draws nothing.
  virtual void Render(HDC context, const RenderRequest& request) const = 0;

 protected:
  EnginePage() = default;
};

}  // namespace korvalen::engine
