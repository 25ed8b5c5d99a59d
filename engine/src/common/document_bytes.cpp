#include "common/document_bytes.h"

#include <algorithm>

#include "common/engine_failure.h"

namespace korvalen::engine {
namespace {

constexpr unsigned long kBlockBytes = 1UL << 20;

}  // namespace

std::unique_ptr<DocumentBytes> ReadDocumentBytes(const FPDF_FILEACCESS& access) {
  if (access.m_GetBlock == nullptr) throw EngineFailure{FPDF_ERR_FILE};
  if (access.m_FileLen == 0) throw EngineFailure{FPDF_ERR_FORMAT};
  if (access.m_FileLen > kMaxDocumentBytes) throw EngineFailure{FPDF_ERR_FILE};
  // The buffer grows with what the reader really delivers, never ahead of it to the declared length.
  auto buffer = std::make_unique<DocumentBytes>();
  for (unsigned long position = 0; position < access.m_FileLen;) {
    const unsigned long size = std::min(kBlockBytes, access.m_FileLen - position);
    buffer->resize(position + size);
    if (access.m_GetBlock(access.m_Param, position, buffer->data() + position, size) == 0)
      throw EngineFailure{FPDF_ERR_FILE};
    position += size;
  }
  return buffer;
}

}  // namespace korvalen::engine
