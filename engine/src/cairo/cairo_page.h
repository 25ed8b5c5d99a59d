#pragma once

#include <poppler.h>

#include <memory>
#include <vector>

#include "cairo/cairo_gobject_ptr.h"
#include "cairo/cairo_page_attributes.h"
#include "cairo/cairo_page_object.h"
#include "common/engine_page.h"
#include "common/page_size.h"
#include "common/render_request.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

class CairoDocument;

// One loaded page of the Linux engine. Poppler's page keeps its document alive on its own; the structure
// that objects are inserted into is its document's, which must outlive it. A page of a new document has no
// poppler page (null) and takes its size from its attributes.
class CairoPage final : public EnginePage {
 public:
  CairoPage(GObjectPtr<PopplerPage> page, PageAttributes attributes, CairoDocument& document, int index);
  ~CairoPage() override;

  PopplerPage* poppler() const { return page_.get(); }
  PageSize Size() const override { return size_; }
  int Rotation() const override { return attributes_.rotation; }
  bool HasTransparency() const override { return attributes_.has_transparency; }
  // As vector content onto the caller's cairo context (cairo_page_renderer.h).
  void Render(HDC context, const RenderRequest& request) const override;
  CairoDocument& document() const { return document_; }
  int index() const { return index_; }

  // Takes the object over; it reaches the page's content with GenerateContent.
  void InsertObject(std::unique_ptr<PageObject> object);
  // Writes the inserted objects into the page's content, over what the page draws already.
  void GenerateContent();

 private:
  GObjectPtr<PopplerPage> page_;
  PageAttributes attributes_;
  CairoDocument& document_;
  const int index_;
  PageSize size_;
  std::vector<std::unique_ptr<PageObject>> inserted_;
};

}  // namespace korvalen::engine
