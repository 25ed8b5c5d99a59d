/*
 * Makes the GTK backend the desktop UI on Linux.
 */
#include "platform/desktop_ui.h"
#include "platform/gtk/gtk_ui.h"

namespace korvalen::platform {

std::unique_ptr<UiBackend> DesktopBackend() {
  return LoadGtkBackend();
}

}  // namespace korvalen::platform
