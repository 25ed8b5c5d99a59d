/*
 * Makes the sort key with GLib, in the order of the process's LC_COLLATE locale.
 */
#include <glib.h>

#include "platform/collation.h"
#include "platform/glib_handles.h"

namespace korvalen::platform {

std::string CaseInsensitiveSortKey(std::string_view text) {
  // Repaired first, since the two calls after it require valid UTF-8.
  const GCharPtr valid(g_utf8_make_valid(text.data(), gssize(text.size())));
  const GCharPtr folded(g_utf8_casefold(valid.get(), -1));
  const GCharPtr key(g_utf8_collate_key(folded.get(), -1));
  return key.get();
}

}  // namespace korvalen::platform
