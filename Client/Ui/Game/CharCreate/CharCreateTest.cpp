// The creation screen's server side: the slot-order preference and the creation answer.

#include "Client/Ui/Game/CharCreate/CharCreate.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Insert(const Bytes& old, std::vector<const char16_t*> names, const char16_t* name, uint32_t slot) {
    uint8_t out[CR_SLOT_ORDER_BYTES];
    unsigned length = CrSlotOrderInsert(old.data(), (unsigned)old.size(), names.data(), (unsigned)names.size(), name,
                                        slot, out);
    for (unsigned i = length; i < CR_SLOT_ORDER_BYTES; ++i)
        EXPECT_EQ(out[i], 0u) << "the rest of the buffer is zero";
    return Bytes(out, out + length);
}

// The new character's byte (slot + 1) goes before the first name that sorts after it; the
// names are sorted first, whatever order the account lists them in.
TEST(CharCreateSlotOrder, NewByteGoesWhereTheNameSorts) {
    struct Case {
        const char* what;
        Bytes old;
        std::vector<const char16_t*> names;
        const char16_t* name;
        uint32_t slot;
        Bytes want;
    };
    const Case cases[] = {
        {"no characters", {}, {}, u"Al", 4, {5}},
        {"inserted first", {3, 1}, {u"Cy", u"Bo"}, u"Al", 2, {3, 3, 1}},
        {"appended", {3, 1}, {u"Bo", u"Cy"}, u"Zed", 6, {3, 1, 7}},
        {"between", {3, 1}, {u"Bo", u"Cy"}, u"Ca", 0, {3, 1, 1}},
        {"an equal name sorts before", {3, 1}, {u"Bo", u"Cy"}, u"Bo", 8, {3, 9, 1}},
        {"old bytes beyond the names dropped", {3, 1, 9, 9}, {u"Bo", u"Cy"}, u"Zed", 0, {3, 1, 1}},
        {"a short stored order", {2}, {u"Bo", u"Cy"}, u"Al", 0, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Insert(c.old, c.names, c.name, c.slot), c.want) << c.what;
}

// Two bytes to a unit, low byte first, up to the first zero byte: an odd length ends in a
// unit whose high byte is zero.
TEST(CharCreateSlotOrder, PackedTwoToAUnitLowByteFirst) {
    const Bytes cases[] = {{}, {5}, {3, 1}, {3, 1, 7}, Bytes(255, 0x41)};
    for (const Bytes& bytes : cases) {
        char16_t packed[CR_SLOT_ORDER_BYTES / 2 + 1];
        CrSlotOrderPack(bytes.data(), (unsigned)bytes.size(), packed);
        uint8_t out[CR_SLOT_ORDER_BYTES];
        unsigned length = CrSlotOrderUnpack(packed, out);
        EXPECT_EQ(Bytes(out, out + length), bytes) << bytes.size() << " bytes";
    }
    char16_t packed[CR_SLOT_ORDER_BYTES / 2 + 1];
    const uint8_t three[] = {3, 1, 7};
    CrSlotOrderPack(three, 3, packed);
    EXPECT_EQ(packed[0], 0x0103);
    EXPECT_EQ(packed[1], 0x0007);
    EXPECT_EQ(packed[2], 0);
    uint8_t out[CR_SLOT_ORDER_BYTES];
    EXPECT_EQ(CrSlotOrderUnpack(nullptr, out), 0u);
    const char16_t zeroLow[] = {0x0300, 0};
    EXPECT_EQ(CrSlotOrderUnpack(zeroLow, out), 0u) << "a zero low byte ends the bytes";
}

// The answer is copied whole; a summary beyond 64 bytes is refused with a logged error.
TEST(CharCreateAnswer, SummaryBeyondItsRoomIsRefused) {
    uint8_t summary[NET_CHARACTER_SUMMARY_MAX + 1];
    for (unsigned i = 0; i < sizeof(summary); ++i)
        summary[i] = (uint8_t)(i + 1);
    TestLogLines log;
    struct Case {
        uint32_t bytes;
        bool ok;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{64, true}, Case{65, false}, Case{0xFFFFFFFF, false}}) {
        CrCreateInfo info = {{1, 2, 3, 4}, u"Newcomer", 9, c.bytes, summary};
        CrCreated created;
        memset(&created, 0xAB, sizeof(created));
        log.Read();
        EXPECT_EQ(CrCreatedRead(info, &created), c.ok) << c.bytes;
        if (!c.ok) {
            EXPECT_EQ(log.ReadErrors().size(), 1u) << c.bytes;
            continue;
        }
        EXPECT_TRUE(log.ReadErrors().empty());
        EXPECT_EQ(created.words[3], 4u);
        EXPECT_EQ(std::u16string(created.name), u"Newcomer");
        EXPECT_EQ(created.value, 9u);
        EXPECT_EQ(created.summaryBytes, c.bytes);
        EXPECT_EQ(memcmp(created.summary, summary, c.bytes), 0);
    }
    CrCreateInfo missing = {{}, u"X", 0, 4, nullptr};
    CrCreated created;
    EXPECT_FALSE(CrCreatedRead(missing, &created));
}

}  // namespace
