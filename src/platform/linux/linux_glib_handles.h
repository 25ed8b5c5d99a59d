#pragma once

#include <glib-object.h>
#include <glib.h>

#include "common/unique_handle.h"

namespace korvalen::platform {

// Memory that GLib hands over to be freed with g_free: texts, arrays of pointers.
template <typename T>
using GFreePtr = UniqueHandle<T, g_free>;
using GCharPtr = GFreePtr<gchar>;

using GErrorPtr = UniqueHandle<GError, g_error_free>;

// One reference to a GObject (a pango layout...), as the *_new and *_create functions return it.
template <typename T>
using GObjectPtr = UniqueHandle<T, g_object_unref>;

}  // namespace korvalen::platform
