#include "cairo/cairo_page_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cairo/cairo_display_box.h"
#include "cairo/cairo_pdf_number.h"
#include "common/engine_failure.h"

namespace korvalen::engine {
namespace {

// Maps the box, turned clockwise by `turns` quarter turns as a viewer shows it, onto (0, 0)-(w, h) of the
// turned page.
std::array<double, 6> DisplayMatrix(const Box& box, int turns) {
  const double w = box.Width();
  const double h = box.Height();
  std::array<double, 6> turn;
  switch (turns) {
    case 1:
      turn = {0, -1, 1, 0, 0, w};
      break;
    case 2:
      turn = {-1, 0, 0, -1, w, h};
      break;
    case 3:
      turn = {0, 1, -1, 0, h, 0};
      break;
    default:
      turn = {1, 0, 0, 1, 0, 0};
  }
  const auto [a, b, c, d, e, f] = turn;
  return {a, b, c, d, e - box.left * a - box.bottom * c, f - box.left * b - box.bottom * d};
}

QPDFObjectHandle Numbers(std::span<const double> values) {
  std::vector<QPDFObjectHandle> items;
  for (const double value : values) items.push_back(QPDFObjectHandle::newReal(PdfNumber(value)));
  return QPDFObjectHandle::newArray(items);
}

// The page's single content stream as it is stored, filters and all: read only when the destination is
// written, and never decoded or compressed again.
class StoredContent : public QPDFObjectHandle::StreamDataProvider {
 public:
  explicit StoredContent(QPDFObjectHandle stream) : StreamDataProvider(true), stream_(std::move(stream)) {}

  bool provideStreamData(QPDFObjGen const&, Pipeline* pipeline, bool suppress_warnings,
                         bool will_retry) override {
    return stream_.pipeStreamData(pipeline, 0, qpdf_dl_none, suppress_warnings, will_retry);
  }

 private:
  QPDFObjectHandle stream_;
};

QPDFObjectHandle SingleContentStream(QPDFPageObjectHelper& page) {
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  if (contents.isArray() && contents.getArrayNItems() == 1) contents = contents.getArrayItem(0);
  return contents.isStream() ? contents : QPDFObjectHandle::newNull();
}

std::string Identity(QPDFObjectHandle object) {
  return object.isIndirect() ? object.getObjGen().unparse(' ') : object.unparse();
}

// The page's drawing as a form in its own space, clipped to `box`: its stored content stream with its
// resources. Pages that share one content stream (a letterhead, a form printed many times) share this form,
// so the stream is written once whatever the number of pages. A page in several content streams has them
// joined, decoded, in a form of its own.
QPDFObjectHandle DrawingForm(CairoDocument& source, QPDFPageObjectHelper& page, const Box& box, bool shared) {
  QPDFObjectHandle stored = SingleContentStream(page);
  std::string key;
  if (shared && stored.isStream()) {
    key = Identity(stored) + "|" + Identity(page.getAttribute("/Resources", false)) + "|" +
          Identity(page.getObjectHandle().getKey("/Group")) + "|" +
          Identity(Numbers(std::array{box.left, box.bottom, box.right, box.top}));
    if (QPDFObjectHandle known = source.SharedDrawingForm(key); !known.isNull()) return known;
  }
  // qpdf's form of the page carries its resources and transparency group.
  QPDFObjectHandle form = page.getFormXObjectForPage(false);
  if (stored.isStream()) {
    QPDFObjectHandle dictionary = stored.getDict();
    form.replaceStreamData(std::make_shared<StoredContent>(stored), dictionary.getKey("/Filter"),
                           dictionary.getKey("/DecodeParms"));
  }
  QPDFObjectHandle form_dictionary = form.getDict();
  form_dictionary.replaceKey("/BBox", Numbers(std::array{box.left, box.bottom, box.right, box.top}));
  form_dictionary.removeKey("/Matrix");
  if (!key.empty()) source.KeepSharedDrawingForm(key, form);
  return form;
}

// The page as displayed, from (0, 0) to its displayed width and height: a small form of its own that draws
// the shared drawing turned by the page's /Rotate.
QPDFObjectHandle DisplayedForm(QPDFObjectHandle drawing, const Box& box, int turns) {
  QPDFObjectHandle form = QPDFObjectHandle::newStream(drawing.getOwningQPDF(), "q /Page Do Q\n");
  QPDFObjectHandle dictionary = form.getDict();
  dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dictionary.replaceKey("/BBox", Numbers(std::array{box.left, box.bottom, box.right, box.top}));
  dictionary.replaceKey("/Matrix", Numbers(DisplayMatrix(box, turns)));
  QPDFObjectHandle objects = QPDFObjectHandle::newDictionary();
  objects.replaceKey("/Page", drawing);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", objects);
  dictionary.replaceKey("/Resources", resources);
  return form;
}

}  // namespace

std::unique_ptr<FormXObject> NewFormFromPage(CairoDocument& destination, CairoDocument& source, int index) {
  // A page whose structure had to be repaired goes in as the renderer draws it, upright.
  const bool trusted = source.StructureTrusted(index);
  QPDFPageObjectHelper page = trusted ? source.StructurePage(index) : source.RedrawnStructurePage(index);
  const Box box = DisplayBox(page);
  const int turns = trusted ? source.PageRotation(index) : 0;
  const QPDFObjectHandle form = DisplayedForm(DrawingForm(source, page, box, trusted), box, turns);

  destination.TakesPagesFrom(source);
  auto result = std::make_unique<FormXObject>();
  // qpdf copies an object of another document once, however many forms reach it.
  QPDF& into = destination.Structure();
  result->form = form.getOwningQPDF() == &into ? form : into.copyForeignObject(form);
  const bool sideways = turns % 2 == 1;
  result->width = sideways ? box.Height() : box.Width();
  result->height = sideways ? box.Width() : box.Height();
  return result;
}

}  // namespace korvalen::engine
