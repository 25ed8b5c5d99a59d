#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include "common/unique_handle.h"
#include "platform/linux/linux_glib_handles.h"

namespace korvalen::printer {

// Owners of the cairo and pango objects that the canvas, the backends and the document paths make.
using CairoPtr = UniqueHandle<cairo_t, cairo_destroy>;
using CairoSurfacePtr = UniqueHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoFontOptionsPtr = UniqueHandle<cairo_font_options_t, cairo_font_options_destroy>;
using PangoLayoutPtr = platform::GObjectPtr<PangoLayout>;
using PangoFontDescriptionPtr = UniqueHandle<PangoFontDescription, pango_font_description_free>;
using PangoAttrListPtr = UniqueHandle<PangoAttrList, pango_attr_list_unref>;

}  // namespace korvalen::printer
