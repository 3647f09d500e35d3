#include "Engine/Model/MdlBloat.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

const std::string SIGNED_ERROR = "ExpandSignedDeltaVLEToWord() parse error lvl(";
const std::string DELTA_ERROR = "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(";

TEST(MdlBloatCodes, TheSignedDeltaDecodesAndReportsEachMissingByte) {
    const struct {
        std::string bytes;
        uint16_t previous;
        int ok;
        uint16_t value;
        size_t used;
        std::vector<std::string> log;
    } cases[] = {
        {"\x01", 65535, 1, 0, 1, {}},                  // wraps to 0
        {"\x45", 10, 1, 5, 1, {}},                     // sign set: subtract
        {"\xBF\x7F", 0, 1, 8191, 2, {}},               // 63 + 127 << 6
        {std::string("\x81\x80\x07", 3), 0, 1, 57345, 3, {}},  // 1 + 7 << 13
        {std::string("\xC1\x80\x07", 3), 0, 1, 8191, 3, {}},   // 0 - 57345
        {"", 0, 0, 0, 0, {SIGNED_ERROR + "0)"}},
        {"\x80", 0, 0, 0, 0, {SIGNED_ERROR + "1)"}},
        {"\x80\x80", 0, 0, 0, 0, {SIGNED_ERROR + "2)"}},
        {"\x80\x80\x08", 0, 0, 0, 0, {SIGNED_ERROR + "3)"}},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        const uint8_t* at = (const uint8_t*)c.bytes.data();
        uint16_t out = 0xABCD;
        EXPECT_EQ(ExpandSignedDeltaVLEToWord(&at, at + c.bytes.size(), &out, c.previous), c.ok) << c.bytes;
        EXPECT_EQ(at - (const uint8_t*)c.bytes.data(), (ptrdiff_t)c.used) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.bytes;
        }
        EXPECT_EQ(log.ReadErrors(), c.log) << c.bytes;
    }
}

TEST(MdlBloatCodes, TheDeltaDeltaDecodesAndReportsEachLevel) {
    const struct {
        std::string bytes;
        uint32_t count;
        int ok;
        std::vector<uint32_t> values;
        std::vector<std::string> log;
    } cases[] = {
        // 0 + 5; 2·5 − 0 + 3; 2·13 − 5 + 63.
        {"\x45\x43\x7F", 3, 1, {5, 13, 84}, {}},
        // 10; 2·10 − 0 − 3 (sign clear subtracts).
        {"\x4A\x03", 2, 1, {10, 17}, {}},
        {"\xFF\xFF\xFF\xFF\x1F", 1, 1, {0xFFFFFFFFu}, {}},
        {"\x4A", 2, 0, {}, {}},  // the second value's first byte missing: no line
        {"\x80", 1, 0, {}, {DELTA_ERROR + "0)"}},
        {"\x80\x80", 1, 0, {}, {DELTA_ERROR + "1)"}},
        {"\x80\x80\x80", 1, 0, {}, {DELTA_ERROR + "2)"}},
        {"\x80\x80\x80\x80", 1, 0, {}, {DELTA_ERROR + "3)"}},
        {"\x80\x80\x80\x80\x20", 1, 0, {}, {DELTA_ERROR + "4)"}},
        {"\x4A\x0F", 2, 0, {}, {"ExpandUnsignedDeltaDeltaVLEToDword() decomp error 5 10 0 15", DELTA_ERROR + "5)"}},
    };
    for (const auto& c : cases) {
        TestLogLines log;
        const uint8_t* at = (const uint8_t*)c.bytes.data();
        std::vector<uint8_t> out(4 * c.count + 4, 0xEE);
        uint8_t* cursor = out.data();
        EXPECT_EQ(ExpandUnsignedDeltaDeltaVLEToDword(&cursor, &at, at + c.bytes.size(), c.count), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(cursor, out.data() + 4 * c.count);
            EXPECT_EQ(at, (const uint8_t*)c.bytes.data() + c.bytes.size());
            std::vector<uint32_t> values(c.count);
            memcpy(values.data(), out.data(), 4 * c.count);
            EXPECT_EQ(values, c.values) << c.bytes;
        }
        EXPECT_EQ(log.ReadErrors(), c.log) << c.bytes;
    }
}

// The writer's encoding of rising times of every size reads back as written.
TEST(MdlBloatCodes, RisingTimesOfEverySizeReadBack) {
    std::vector<uint32_t> times;
    uint32_t t = 0;
    for (uint32_t step : {0u, 1u, 63u, 64u, 8191u, 8192u, 1u << 20, 1u << 27, 0u, 5u, 0x7FFFFFFFu})
        times.push_back(t += step);
    times.push_back(0xFFFFFFFFu);
    std::string bytes = TestModelDeltaDelta(times);
    const uint8_t* at = (const uint8_t*)bytes.data();
    std::vector<uint32_t> out(times.size());
    uint8_t* cursor = (uint8_t*)out.data();
    ASSERT_EQ(ExpandUnsignedDeltaDeltaVLEToDword(&cursor, &at, at + bytes.size(), (uint32_t)times.size()), 1);
    EXPECT_EQ(out, times);
    for (uint16_t previous : {0, 1, 65535, 40000})
        for (uint16_t value : {0, 65535, 32767, 32768, 1, 12345}) {
            std::string word = TestModelSignedDelta(previous, value);
            const uint8_t* p = (const uint8_t*)word.data();
            uint16_t decoded = 0;
            ASSERT_EQ(ExpandSignedDeltaVLEToWord(&p, p + word.size(), &decoded, previous), 1);
            EXPECT_EQ(decoded, value) << previous;
        }
}

}  // namespace
