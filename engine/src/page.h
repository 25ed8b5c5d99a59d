#pragma once

#include <poppler.h>

#include <memory>
#include <vector>

#include "gobject_ptr.h"
#include "page_attributes.h"
#include "page_object.h"

namespace korvalen::engine {

class Document;

// One loaded page: what FPDF_PAGE points at. Poppler's page keeps its document alive on its own; the
// structure that objects are inserted into is its Document's, which must outlive it. A page of a new document
// has no poppler page (null) and takes its size from its attributes.
class Page {
 public:
  Page(GObjectPtr<PopplerPage> page, PageAttributes attributes, Document& document, int index);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  PopplerPage* poppler() const { return page_.get(); }
  // Size in points as displayed, after the page's own rotation.
  double Width() const { return width_; }
  double Height() const { return height_; }
  int Rotation() const { return attributes_.rotation; }
  bool HasTransparency() const { return attributes_.has_transparency; }
  Document& document() const { return document_; }
  int index() const { return index_; }

  // Takes the object over; it reaches the page's content with GenerateContent.
  void InsertObject(std::unique_ptr<PageObject> object);
  // Writes the inserted objects into the page's content, over what the page draws already.
  void GenerateContent();

 private:
  GObjectPtr<PopplerPage> page_;
  PageAttributes attributes_;
  Document& document_;
  const int index_;
  double width_ = 0;
  double height_ = 0;
  std::vector<std::unique_ptr<PageObject>> inserted_;
};

}  // namespace korvalen::engine
