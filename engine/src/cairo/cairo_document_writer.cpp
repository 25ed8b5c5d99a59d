/*
 * Writes a document's qpdf structure to a callback supplied by the caller. SaveCopy sets up a
 * QPDFWriter whose output runs through CallerWriter, which passes each piece on in blocks and
 * turns a refusal into an exception that ends the write.
 */
#include "cairo/cairo_document_writer.h"

#include <algorithm>
#include <cstddef>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include "common/engine_failure.h"

namespace korvalen::engine {
namespace {

class CallerWriter : public Pipeline {
 public:
  explicit CallerWriter(FPDF_FILEWRITE& writer) : Pipeline("the caller's writer", nullptr), writer_(writer) {}

  void write(unsigned char const* data, size_t length) override {
    while (length > 0) {
      // Blocks hold at most 1,048,576 bytes, so 3,000,000 bytes go out as two full blocks and one
      // of 902,848.
      const size_t block = std::min<size_t>(length, kMaxBlock);
      if (writer_.WriteBlock == nullptr || writer_.WriteBlock(&writer_, data, block) == 0)
        throw EngineFailure{FPDF_ERR_FILE};
      data += block;
      length -= block;
    }
  }
  void finish() override {}

 private:
  static constexpr size_t kMaxBlock = 1U << 20;
  FPDF_FILEWRITE& writer_;
};

}  // namespace

void SaveCopy(CairoDocument& document, FPDF_FILEWRITE& writer, bool remove_security) {
  CallerWriter output(writer);
  // Declared after the output it writes to, so it is destroyed first.
  QPDFWriter copy(document.Structure());
  copy.setOutputPipeline(&output);
  copy.setDecodeLevel(qpdf_dl_none);
  // Packing costs more time than anything else in writing; a document that was not packed stays so.
  copy.setObjectStreamMode(document.PacksObjects() ? qpdf_o_generate : qpdf_o_disable);
  // QPDFWriter keeps the source's encryption unless told otherwise.
  if (remove_security) copy.setPreserveEncryption(false);
  copy.write();
}

}  // namespace korvalen::engine
