/*
 * Hands a page's drawing on to RenderPage, with the page itself as the source.
 */
#include "splash/splash_page.h"

#include "splash/splash_page_renderer.h"

namespace korvalen::engine {

void SplashPage::Render(HDC context, const RenderRequest& request) const {
  RenderPage(context, *this, request);
}

}  // namespace korvalen::engine
