#include "Base/Compress/CmpIo.h"

#include <bit>

// Words are loaded and stored as host words.
static_assert(std::endian::native == std::endian::little);

void CmpIoWriterInit(CmpBitWriter* writer, void* data, size_t bytes) {
    writer->m_data = (uint8_t*)data;
    writer->m_words = bytes / 4;
    writer->m_written = 0;
    writer->m_acc = 0;
    writer->m_bits = 0;
    writer->m_overflow = false;
}

void CmpIoWriterFlush(CmpBitWriter* writer) {
    if (!writer->m_bits)
        return;
    uint32_t word = (uint32_t)(writer->m_acc << (32 - writer->m_bits));
    writer->m_bits = 0;
    CmpIoWriterPutWord(writer, word);
}
