/*
 * Builds comparison keys with GLib, repairing invalid UTF-8 first because the functions that
 * follow require it.
 */
#include <glib.h>

#include "platform/collation.h"
#include "platform/linux/linux_glib_handles.h"

namespace korvalen::platform {

std::string CaseInsensitiveSortKey(std::string_view text) {
  const GCharPtr valid(g_utf8_make_valid(text.data(), gssize(text.size())));
  const GCharPtr folded(g_utf8_casefold(valid.get(), -1));
  // Byte order of these keys follows the sorting rules of the current locale.
  const GCharPtr key(g_utf8_collate_key(folded.get(), -1));
  return key.get();
}

std::string FileNameCaseKey(std::string_view name) {
  const GCharPtr valid(g_utf8_make_valid(name.data(), gssize(name.size())));
  std::string key;
  for (const gchar* at = valid.get(); *at != '\0'; at = g_utf8_next_char(at)) {
    // g_unichar_to_utf8 asks for room for six bytes and returns how many it wrote.
    char character[6];
    key.append(character, std::size_t(g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(at)), character)));
  }
  return key;
}

}  // namespace korvalen::platform
