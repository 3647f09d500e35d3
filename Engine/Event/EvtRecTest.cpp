#include "Engine/Event/EvtRec.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Engine/Event/EvtTypes.h"
#include "Tests/Support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class CCollectStream : public CEvtStream {
public:
    void Attach(EventContext*) override {}
    void Write(unsigned bytes, const void* data) override {
        writes.push_back(bytes);
        bytesSeen.insert(bytesSeen.end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
    }

    std::vector<unsigned> writes;
    std::vector<uint8_t> bytesSeen;
};

struct Event {
    unsigned id;
    std::vector<uint8_t> payload;
    bool live;
};

const std::vector<Event>& SampleEvents() {
    static const std::vector<Event> s_events = {
        {EVENT_TICK, {16, 0, 0, 0}, true},
        {EVENT_MESSAGE, {1, 2, 3}, false},
        {EVENT_QUIT, {}, true},
        {EVENT_TIME_SET, std::vector<uint8_t>(300, 7), true},
        {EVENT_FRAME_REPORT, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {EVENT_MESSAGE, {}, true},
    };
    return s_events;
}

std::vector<uint8_t> Flatten(EvtRecBuffer* buffer) {
    CCollectStream stream;
    EvtRecFlush(buffer, &stream);
    return std::vector<uint8_t>(stream.bytesSeen.begin() + EVT_REC_HEADER_BYTES, stream.bytesSeen.end());
}

TEST(EvtRecTest, AppendedEventsParseBack) {
    EvtRecBuffer buffer;
    for (const Event& event : SampleEvents())
        ASSERT_TRUE(EvtRecAppend(&buffer, event.id, (unsigned)event.payload.size(), event.payload.data(), event.live));
    // id byte, a count for variable sizes, the payload
    EXPECT_EQ(buffer.used, 5u + 6 + 1 + 303 + 9 + 3);

    std::vector<uint8_t> body = Flatten(&buffer);
    ASSERT_EQ(body.size(), 327u);
    EXPECT_EQ(body[0], EVENT_TICK | HDR_ID_FLAG_SOURCE);
    EXPECT_EQ(body[5], EVENT_MESSAGE);
    EXPECT_EQ(body[6], 3);
    EXPECT_EQ(body[7], 0);

    const uint8_t* cursor = body.data();
    const uint8_t* end = cursor + body.size();
    for (const Event& expected : SampleEvents()) {
        EvtRecEvent event;
        ASSERT_EQ(EvtRecParseNext(&cursor, end, &event), EVT_REC_PARSE_OK);
        EXPECT_EQ(event.id, expected.id);
        EXPECT_EQ(event.live, expected.live);
        ASSERT_EQ(event.bytes, expected.payload.size());
        EXPECT_EQ(std::vector<uint8_t>(event.data, event.data + event.bytes), expected.payload);
    }
    EvtRecEvent event;
    EXPECT_EQ(EvtRecParseNext(&cursor, end, &event), EVT_REC_PARSE_END);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, AppendStopsAtTheLimit) {
    EvtRecBuffer buffer;
    buffer.limit = 12;
    uint32_t elapsed = 1;
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_FALSE(EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true));
    EXPECT_TRUE(EvtRecAppend(&buffer, EVENT_QUIT, 0, nullptr, true));
    EXPECT_EQ(buffer.used, 11u);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, IncompleteRecordsWaitForMoreBytes) {
    // A fixed-size record cut short, a variable one missing its count, one missing payload.
    const std::vector<uint8_t> cases[] = {{EVENT_TICK, 1, 2, 3}, {EVENT_MESSAGE, 4}, {EVENT_MESSAGE, 4, 0, 1, 2, 3}};
    for (const std::vector<uint8_t>& bytes : cases) {
        const uint8_t* cursor = bytes.data();
        EvtRecEvent event;
        EXPECT_EQ(EvtRecParseNext(&cursor, bytes.data() + bytes.size(), &event), EVT_REC_PARSE_END);
        EXPECT_EQ(cursor, bytes.data());
    }
}

TEST(EvtRecTest, UnknownIdEndsParsingWithALog) {
    LogQueue* log = LogQueueCreate(0);
    const uint8_t bytes[] = {0xB0, 0, 0, 0, 0};
    const uint8_t* cursor = bytes;
    EvtRecEvent event;
    EXPECT_EQ(EvtRecParseNext(&cursor, bytes + sizeof(bytes), &event), EVT_REC_PARSE_INVALID);
    EXPECT_EQ(cursor, bytes);
    int severity;
    const char16_t* text = LogQueueRead(log, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text), u"Event log file invalid");
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(log);
}

TEST(EvtRecTest, HeaderCheck) {
    uint32_t build = RtlGetBuildId();
    auto header = [](uint32_t buildId) {
        std::vector<uint8_t> bytes = {'r', 't', 'v', 'e'};
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(buildId >> (8 * i)));
        return bytes;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned result;
    };
    const Case cases[] = {
        {header(build), EVT_REC_HEADER_OK},
        {header(build + 1), EVT_REC_HEADER_OTHER_BUILD},
        {{'r', 't', 'v', 'e', 0, 0, 0}, EVT_REC_HEADER_INVALID},
        {{'e', 'v', 't', 'r', 0, 0, 0, 0}, EVT_REC_HEADER_INVALID},
    };
    for (const Case& c : cases) {
        uint32_t found = 0;
        EXPECT_EQ(EvtRecCheckHeader(c.bytes.data(), c.bytes.data() + c.bytes.size(), &found), c.result);
        if (c.result == EVT_REC_HEADER_OTHER_BUILD) {
            EXPECT_EQ(found, build + 1);
        }
    }
}

TEST(EvtRecTest, StreamGetsTheHeaderOnceAndEachEventOnce) {
    EvtRecBuffer buffer;
    CCollectStream stream;
    uint32_t elapsed = 5;
    EvtRecAppend(&buffer, EVENT_TICK, 4, &elapsed, true);
    EvtRecFlush(&buffer, &stream);
    std::vector<uint8_t> big(9000, 1);
    EvtRecAppend(&buffer, EVENT_MESSAGE, (unsigned)big.size(), big.data(), true);
    EvtRecAppend(&buffer, EVENT_QUIT, 0, nullptr, true);
    EvtRecFlush(&buffer, &stream);
    EvtRecFlush(&buffer, &stream);
    EXPECT_EQ(stream.writes, (std::vector<unsigned>{EVT_REC_HEADER_BYTES, 5, 9004}));
    EXPECT_EQ(buffer.used, 0u);
    EvtRecFree(&buffer);
}

TEST(EvtRecTest, FileHoldsHeaderAndRecords) {
    EvtRecBuffer buffer;
    for (const Event& event : SampleEvents())
        EvtRecAppend(&buffer, event.id, (unsigned)event.payload.size(), event.payload.data(), event.live);
    std::string path = ::testing::TempDir() + "EvtRecTest-file.rtve";
    std::u16string widePath(path.begin(), path.end());
    ASSERT_TRUE(EvtRecWriteFile(&buffer, widePath.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t found;
    ASSERT_EQ(EvtRecCheckHeader(bytes.data(), bytes.data() + bytes.size(), &found), EVT_REC_HEADER_OK);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + EVT_REC_HEADER_BYTES, bytes.end()), Flatten(&buffer));
    std::remove(path.c_str());
    EvtRecFree(&buffer);
}

TEST(EvtRecDeathTest, FixedSizesAreChecked) {
    EvtRecBuffer buffer;
    uint32_t word = 0;
    EXPECT_ASSERT(EvtRecAppend(&buffer, EVENT_NUM_IDS, 0, nullptr, true), "id < arrsize(s_sizeof)");
    EXPECT_ASSERT(EvtRecAppend(&buffer, EVENT_TICK, 2, &word, true), "bytes == (unsigned)fixed");
    EXPECT_ASSERT(EvtRecWriteFile(&buffer, nullptr), "filename");
}

}  // namespace
