#pragma once

#include <memory>

#include "common/engine_page.h"
#include "common/page_size.h"

namespace korvalen::engine {

// One open document: what FPDF_DOCUMENT points at, whichever engine holds it.
class EngineDocument {
 public:
  virtual ~EngineDocument() = default;
  EngineDocument(const EngineDocument&) = delete;
  EngineDocument& operator=(const EngineDocument&) = delete;

  virtual int PageCount() const = 0;
  // Throws EngineFailure(FPDF_ERR_PAGE) when there is no such page.
  virtual std::unique_ptr<EnginePage> LoadPage(int index) = 0;
  // The page's size in points as displayed, without drawing it. Throws EngineFailure(FPDF_ERR_PAGE) when
  // there is no such page.
  virtual PageSize DisplaySize(int index) = 0;

 protected:
  EngineDocument() = default;
};

}  // namespace korvalen::engine
