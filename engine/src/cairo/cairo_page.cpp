/*
 * Holds one page, drawn through RenderPage and changed through the document's qpdf structure.
 * InsertObject only queues objects; GenerateContent then turns the queue into drawing operators,
 * enters the resources they name, and rewrites the page's content. The two sides are separate, so
 * what is generated goes into the structure and not into the poppler page.
 */
#include "cairo/cairo_page.h"

#include <algorithm>
#include <array>
#include <exception>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <span>
#include <string>
#include <utility>

#include "cairo/cairo_document.h"
#include "cairo/cairo_page_renderer.h"
#include "cairo/cairo_pdf_number.h"

namespace korvalen::engine {
namespace {

// Each number is followed by a space, so an operator such as cm or re can be appended directly.
std::string Operands(std::span<const double> values) {
  std::string text;
  for (const double value : values) text += PdfNumber(value) + " ";
  return text;
}

// The returned handle refers to the dictionary held by the parent, so keys added through it appear
// there too. A missing entry, or one of another type, is replaced by an empty dictionary.
QPDFObjectHandle DictionaryEntry(QPDFObjectHandle dictionary, const std::string& key) {
  QPDFObjectHandle entry = dictionary.getKey(key);
  if (!entry.isDictionary()) {
    entry = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey(key, entry);
  }
  return entry;
}

// When this returns false the string may hold part of the content and must not be used.
bool ReadContent(QPDFPageObjectHelper& page, std::string& content) {
  try {
    Pl_String collected("page content", nullptr, content);
    page.pipeContents(&collected);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

CairoPage::CairoPage(GObjectPtr<PopplerPage> page, PageAttributes attributes, CairoDocument& document,
                     int index)
    : page_(std::move(page)), attributes_(attributes), document_(document), index_(index) {
  if (page_) {
    poppler_page_get_size(page_.get(), &size_.width, &size_.height);
  } else if (attributes_.size) {
    size_ = *attributes_.size;
  }
}

CairoPage::~CairoPage() = default;

void CairoPage::Render(HDC context, const RenderRequest& request) const {
  RenderPage(context, *this, request);
}

void CairoPage::InsertObject(std::unique_ptr<PageObject> object) {
  // The order of insertion is the order of painting: later objects cover earlier ones.
  inserted_.push_back(std::move(object));
}

// The page's own content is wrapped in q/Q so that whatever state it leaves behind does not move the
// objects drawn after it. A page whose content can be read becomes one stream; one that cannot keeps its
// streams between two new ones.
void CairoPage::GenerateContent() {
  // Leaves before the structure is asked for, so a page with nothing inserted does not throw for a
  // document that qpdf could not read.
  if (inserted_.empty()) return;
  QPDFPageObjectHelper page = document_.StructurePage(index_);
  QPDFObjectHandle page_object = page.getObjectHandle();
  // The true makes qpdf give this page its own copy of shared resources; otherwise the names added
  // below would show up on other pages.
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page_object.replaceKey("/Resources", resources);
  }
  QPDFObjectHandle forms = DictionaryEntry(resources, "/XObject");
  // This Q closes the q that is put before the page's own content further down.
  std::string drawing = "Q\n";
  int suffix = 0;
  for (const auto& object : inserted_) {
    drawing += "q ";
    if (object->blend_mode != "Normal") {
      // Each name is entered in the resources before the next is asked for, or the same one would
      // be handed out again. With no such names on the page, two blending forms get /Gs0 and /Fx0,
      // then /Gs1 and /Fx1.
      const std::string state = resources.getUniqueResourceName("/Gs", suffix);
      DictionaryEntry(resources, "/ExtGState")
          .replaceKey(state, QPDFObjectHandle::parse("<< /BM /" + object->blend_mode + " >>"));
      drawing += state + " gs ";
    }
    drawing += Operands(object->matrix) + "cm ";
    // A rectangle that is not filled adds only its q, matrix and Q, which leave no mark.
    if (object->rectangle) {
      if (object->filled) {
        const auto [x, y, width, height] = *object->rectangle;
        drawing += Operands(object->fill) + "rg " + Operands(std::array{x, y, width, height}) + "re f ";
      }
    } else {
      const std::string name = resources.getUniqueResourceName("/Fx", suffix);
      forms.replaceKey(name, object->form);
      drawing += name + " Do ";
    }
    drawing += "Q\n";
  }
  // A page that blends is a transparency group, as a drawing program writes it, so that every reader
  // composites the blend on the page's own backdrop.
  const bool blends = std::any_of(inserted_.begin(), inserted_.end(),
                                  [](const auto& object) { return object->blend_mode != "Normal"; });
  if (blends && !page_object.hasKey("/Group"))
    page_object.replaceKey("/Group",
                           QPDFObjectHandle::parse("<< /Type /Group /S /Transparency /CS /DeviceRGB >>"));
  std::string content;
  if (ReadContent(page, content)) {
    // The line break after the content keeps its last token apart from the Q that follows.
    page_object.replaceKey("/Contents", document_.ContentStream("q\n" + content + "\n" + drawing));
  } else {
    // The true puts this stream before the existing ones and the false below puts the drawing
    // after them, so q and Q enclose the content.
    page.addPageContents(document_.ContentStream("q\n"), true);
    page.addPageContents(document_.ContentStream(drawing), false);
  }
  // Emptied only once the content is in place, so a second call does not draw the same objects
  // twice.
  inserted_.clear();
}

}  // namespace korvalen::engine
