#pragma once

#include "common/engine_page.h"
#include "common/page_size.h"
#include "common/render_request.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

class SplashDocument;

// One loaded page of the Windows engine. Its document must outlive it.
class SplashPage final : public EnginePage {
 public:
  SplashPage(SplashDocument& document, int index, PageSize size, int rotation)
      : document_(document), index_(index), size_(size), rotation_(rotation) {}

  SplashDocument& document() const { return document_; }
  int index() const { return index_; }  // 0-based
  PageSize Size() const override { return size_; }
  int Rotation() const override { return rotation_; }
  // Pages are drawn as opaque pixels on white, so nothing beneath them shows through.
  bool HasTransparency() const override { return false; }
  // Rasterised onto the printer's device context (splash_page_renderer.h).
  void Render(HDC context, const RenderRequest& request) const override;

 private:
  SplashDocument& document_;
  const int index_;
  const PageSize size_;
  const int rotation_;
};

}  // namespace korvalen::engine
