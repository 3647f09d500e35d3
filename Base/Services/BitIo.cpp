#include "Base/Services/BitIo.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

static constexpr unsigned BIT_IO_MAX_COUNT = 32;
static constexpr unsigned BIT_IO_RACK_BITS = 64;

// The low bitCount bits set; 32 gives all of them.
static uint32_t MathBitMaskCreate(unsigned bitCount) {
    return bitCount >= 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
}

void BitReaderInit(BitReader* reader) {
    BitReaderInitBytes(reader, nullptr, 0);
}

void BitReaderInitArray(BitReader* reader, const TArray<uint8_t>* bytes) {
    ASSERT(bytes);
    BitReaderInitBytes(reader, bytes->Ptr(), bytes->Count());
}

void BitReaderInitBytes(BitReader* reader, const void* data, unsigned length) {
    ASSERT(reader);
    ASSERT(data || !length);
    reader->m_error = 0;
    reader->m_rackBitCount = 0;
    reader->m_rackData = 0;
    reader->m_start = (const uint8_t*)data;
    reader->m_cursor = reader->m_start;
    reader->m_end = reader->m_start + length;
}

uint32_t BitReaderRead(BitReader* reader, unsigned count) {
    ASSERT(count <= BIT_IO_MAX_COUNT);
    if (!count)
        return 0;
    if (!reader->m_rackBitCount && reader->m_cursor == reader->m_end) {
        reader->m_error = 1;
        return 0;
    }
    while (reader->m_rackBitCount < count) {
        if (reader->m_cursor == reader->m_end) {
            reader->m_error = 1;
            uint32_t rest = (uint32_t)reader->m_rackData;
            reader->m_rackData = 0;
            reader->m_rackBitCount = 0;
            return rest;
        }
        reader->m_rackData |= (uint64_t)*reader->m_cursor++ << reader->m_rackBitCount;
        reader->m_rackBitCount += 8;
    }
    uint32_t value = (uint32_t)reader->m_rackData & MathBitMaskCreate(count);
    reader->m_rackData >>= count;
    reader->m_rackBitCount -= count;
    return value;
}

unsigned BitReaderBytesUsed(const BitReader* reader) {
    return (unsigned)(reader->m_cursor - reader->m_start);
}

bool BitReaderIsComplete(const BitReader* reader) {
    return !reader->m_error && reader->m_cursor == reader->m_end;
}

bool BitReaderAtEnd(const BitReader* reader) {
    return !reader->m_rackBitCount && reader->m_cursor == reader->m_end;
}

uint32_t BitReaderHasError(const BitReader* reader) {
    return reader->m_error;
}

void BitWriterInit(BitWriter* writer) {
    ASSERT(writer);
    writer->m_rackBitCount = 0;
    writer->m_rackData = 0;
    writer->m_targetArray = nullptr;
}

void BitWriterInitArray(BitWriter* writer, TArray<uint8_t>* bytes) {
    BitWriterInit(writer);
    writer->m_targetArray = bytes;
}

void BitWriter::Write(unsigned bitCount, uint32_t value) {
    ASSERT(bitCount <= BIT_IO_MAX_COUNT);
    ASSERT(!(value & ~MathBitMaskCreate(bitCount)));
    ASSERT(m_targetArray);
    ASSERT(m_rackBitCount + bitCount <= BIT_IO_RACK_BITS);
    m_rackData |= (uint64_t)value << m_rackBitCount;
    m_rackBitCount += bitCount;
    while (m_rackBitCount >= 8) {
        m_targetArray->Add((uint8_t)m_rackData);
        m_rackData >>= 8;
        m_rackBitCount -= 8;
    }
}

void BitWriter::Flush() {
    ASSERT(m_targetArray);
    ASSERT(m_rackBitCount < 8);
    if (m_rackBitCount)
        m_targetArray->Add((uint8_t)m_rackData);
    m_rackData = 0;
    m_rackBitCount = 0;
}

void BitWriterWrite(BitWriter* writer, unsigned bitCount, uint32_t value) {
    writer->Write(bitCount, value);
}

void BitWriterFlush(BitWriter* writer) {
    writer->Flush();
}
