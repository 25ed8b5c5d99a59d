/*
 * Takes over a poppler page and reads its size once, when constructed.
 */
#include "page.h"

#include <utility>

namespace korvalen::engine {

Page::Page(GObjectPtr<PopplerPage> page, PageAttributes attributes)
    : page_(std::move(page)), attributes_(attributes) {
  poppler_page_get_size(page_.get(), &width_, &height_);
}

}  // namespace korvalen::engine
