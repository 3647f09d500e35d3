#include "Base/Services/BitIo.h"

#include "Tests/Support/TestSupport.h"

#include <random>
#include <utility>
#include <vector>

static std::vector<uint8_t> Bytes(const TArray<uint8_t>& array) {
    return std::vector<uint8_t>(array.Ptr(), array.Ptr() + array.Count());
}

TEST(BitIo, ValuesPackLeastSignificantBitFirst) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    BitWriterWrite(&writer, 3, 0b101);
    BitWriterWrite(&writer, 6, 0b111111);
    EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xFD}));
    BitWriterFlush(&writer);
    EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xFD, 0x01}));
    // Flushing an empty rack adds nothing.
    BitWriterFlush(&writer);
    EXPECT_EQ(bytes.Count(), 2u);

    BitReader reader;
    BitReaderInitArray(&reader, &bytes);
    EXPECT_EQ(BitReaderRead(&reader, 9), 0x1FDu);
    EXPECT_TRUE(BitReaderIsComplete(&reader));
    EXPECT_FALSE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderBytesUsed(&reader), 2u);
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    // The padding reads as zeros without error; reading past it is an error.
    EXPECT_EQ(BitReaderRead(&reader, 7), 0u);
    EXPECT_TRUE(BitReaderIsComplete(&reader));
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    EXPECT_FALSE(BitReaderHasError(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 1), 0u);
    EXPECT_TRUE(BitReaderHasError(&reader));
    EXPECT_FALSE(BitReaderIsComplete(&reader));
}

TEST(BitIo, ReadingPastTheEndReturnsWhatWasLeft) {
    const uint8_t data[] = {0xFD, 0x01};
    BitReader reader;
    BitReaderInitBytes(&reader, data, 2);
    EXPECT_EQ(BitReaderRead(&reader, 9), 0x1FDu);
    EXPECT_EQ(BitReaderRead(&reader, 8), 0u);
    EXPECT_TRUE(BitReaderHasError(&reader));

    // The bits held come back with zeros above them, and the rack is empty afterwards.
    BitReaderInitBytes(&reader, data, 2);
    EXPECT_EQ(BitReaderRead(&reader, 4), 0xDu);
    EXPECT_EQ(BitReaderRead(&reader, 32), 0x1Fu);
    EXPECT_TRUE(BitReaderHasError(&reader));
    EXPECT_TRUE(BitReaderAtEnd(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 3), 0u);

    BitReaderInit(&reader);
    EXPECT_TRUE(BitReaderIsComplete(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
    EXPECT_TRUE(BitReaderIsComplete(&reader));
    EXPECT_EQ(BitReaderRead(&reader, 5), 0u);
    EXPECT_FALSE(BitReaderIsComplete(&reader));
}

TEST(BitIo, RandomFieldsRoundTrip) {
    std::mt19937 random(20240607);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<unsigned, uint32_t>> fields;
        unsigned totalBits = 0;
        unsigned count = random() % 64;
        for (unsigned i = 0; i < count; ++i) {
            unsigned bits = random() % 33;
            uint32_t value = bits == 32 ? (uint32_t)random() : (uint32_t)random() & ((1u << bits) - 1);
            fields.push_back({bits, value});
            totalBits += bits;
        }

        TArray<uint8_t> bytes;
        BitWriter writer;
        BitWriterInitArray(&writer, &bytes);
        for (auto [bits, value] : fields)
            BitWriterWrite(&writer, bits, value);
        BitWriterFlush(&writer);
        ASSERT_EQ(bytes.Count(), (totalBits + 7) / 8);

        BitReader reader;
        BitReaderInitArray(&reader, &bytes);
        for (auto [bits, value] : fields)
            ASSERT_EQ(BitReaderRead(&reader, bits), value) << round;
        EXPECT_TRUE(BitReaderIsComplete(&reader));
        EXPECT_EQ(BitReaderBytesUsed(&reader), bytes.Count());
        EXPECT_EQ(BitReaderRead(&reader, (8 - totalBits % 8) % 8), 0u);
        EXPECT_TRUE(BitReaderAtEnd(&reader));
        EXPECT_FALSE(BitReaderHasError(&reader));
    }
}

TEST(BitIo, WritingAppendsToTheArray) {
    TArray<uint8_t> bytes;
    bytes.Add(0xAA);
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    BitWriterWrite(&writer, 32, 0x12345678);
    BitWriterWrite(&writer, 0, 0);
    BitWriterFlush(&writer);
    EXPECT_EQ(Bytes(bytes), (std::vector<uint8_t>{0xAA, 0x78, 0x56, 0x34, 0x12}));
}

TEST(BitIo, ProgrammingErrorsStop) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    EXPECT_ASSERT(BitWriterWrite(&writer, 3, 8), "!(value & ~MathBitMaskCreate(bitCount))");
    EXPECT_ASSERT(BitWriterWrite(&writer, 33, 0), "bitCount <= BIT_IO_MAX_COUNT");
    BitReader reader;
    BitReaderInit(&reader);
    EXPECT_ASSERT(BitReaderRead(&reader, 33), "count <= BIT_IO_MAX_COUNT");
    BitWriterInit(&writer);
    EXPECT_ASSERT(BitWriterWrite(&writer, 1, 1), "m_targetArray");
    EXPECT_ASSERT(BitWriterFlush(&writer), "m_targetArray");
}
