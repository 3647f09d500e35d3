// Vendor offers: values gathered in the two lists reach the windows with the vendor opened last,
// each hand-over empties what it reported, and lists the server got wrong are logged and dropped.

#include "Client/Char/Cli/CharCliVendor.h"

#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Tests/Support/TestLogLines.h"

namespace {

constexpr uint32_t VENDOR = 21;

const uint32_t kIds[] = {UI_MSG_CHAR_ACCUM_VALUES, UI_MSG_VENDOR_ITEM_UNLOCKS, UI_MSG_VENDOR_TRADER_ITEMS,
                         UI_MSG_VENDOR_SKILL_UNLOCKS, UI_MSG_SKILL_CAPTURE_OPEN, UI_MSG_SKILL_CAPTURE_DONE,
                         UI_MSG_VENDOR_HERO_UNLOCKS, UI_MSG_VENDOR_UPDATE, UI_MSG_VENDOR_TRANSACTION_DONE,
                         UI_MSG_VENDOR_UNLOCK_RESULT, UI_MSG_VENDOR_QUOTE};

// Error lines naming the operation since the last read.
size_t Errors(TestLogLines* log, const char* operation) {
    size_t count = 0;
    for (const std::string& line : log->ReadErrors())
        count += line.find(operation) != std::string::npos;
    return count;
}

void Push(std::vector<uint32_t>* out, uint32_t count, const uint32_t* values) {
    out->push_back(count);
    out->insert(out->end(), values, values + count);
}

class CharCliVendorTest : public CharCliTestWorld {
protected:
    CharCliVendorTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        for (uint32_t id : kIds)
            FrameRegisterMessage(id, OnVendor, this);
    }
    void TearDown() override {
        for (uint32_t id : kIds)
            FrameUnregisterMessage(id, OnVendor, this);
        CharCliTestWorld::TearDown();
    }
    // Each payload as words: the header and filled fields of an update, lists as count then
    // values, fixed payloads as they stand.
    static void OnVendor(void* self, uint32_t id, uintptr_t param, uintptr_t) {
        std::vector<uint32_t> words;
        switch (id) {
        case UI_MSG_CHAR_ACCUM_VALUES: {
            const CharCliAccumValues& u = *(const CharCliAccumValues*)param;
            words = {u.kind, u.vendorAgent, u.word3, u.justOpened, u.message, u.a, u.b, u.c,
                     CharCliTestBits(u.value)};
            Push(&words, u.values ? u.count : 0, u.values);
            if (u.pairs)
                for (uint32_t i = 0; i < u.count; ++i)
                    words.insert(words.end(), {u.pairs[i].value, u.pairs[i].flag});
            if (u.text)
                words.push_back(u.text[0]);
            words.push_back(u.last);
            break;
        }
        case UI_MSG_VENDOR_ITEM_UNLOCKS:
        case UI_MSG_VENDOR_TRADER_ITEMS:
        case UI_MSG_VENDOR_SKILL_UNLOCKS:
        case UI_MSG_SKILL_CAPTURE_OPEN: {
            const CharCliVendorLists& l = *(const CharCliVendorLists*)param;
            words = {l.a};
            Push(&words, l.count0, l.list0);
            Push(&words, l.count1, l.list1);
            break;
        }
        case UI_MSG_VENDOR_HERO_UNLOCKS: {
            const CharCliHeroUnlocks& h = *(const CharCliHeroUnlocks*)param;
            words = {h.a, h.count};
            for (uint32_t i = 0; i < h.count; ++i)
                words.push_back(h.records[i].words[0]);
            break;
        }
        case UI_MSG_VENDOR_UPDATE:
        case UI_MSG_VENDOR_QUOTE: words.assign((const uint32_t*)param, (const uint32_t*)param + 2); break;
        case UI_MSG_VENDOR_TRANSACTION_DONE: words = {*(const uint32_t*)param}; break;
        case UI_MSG_VENDOR_UNLOCK_RESULT: words.assign((const uint32_t*)param, (const uint32_t*)param + 3); break;
        default: break;
        }
        ((CharCliVendorTest*)self)->m_seen.push_back({id, words});
    }
    static void Fill(unsigned list, std::vector<uint32_t> values) {
        if (list)
            CharCliOnAccumList1((uint32_t)values.size(), values.data());
        else
            CharCliOnAccumList0((uint32_t)values.size(), values.data());
    }
    static std::vector<uint32_t> List(unsigned list) { return CharCliVendorGetList(list); }
};

const uint32_t ONE = 0x3f800000;  // 1.0f

TEST_F(CharCliVendorTest, OnlyTheFirstUpdateAfterOpeningCarriesTheFlag) {
    CharCliOnVendorOpen(VENDOR);
    EXPECT_EQ(CharCliVendorGetAgent(), VENDOR);
    CharCliOnVendorService(3, 70);
    CharCliOnVendorMsg201(3, 9);
    // A kind 205 has no body for leaves the flag as it is.
    CharCliOnVendorOpen(VENDOR + 1);
    CharCliOnVendorMsg205(11, 1, 2, 3);
    CharCliOnVendorMsg205(12, 1, 2, 3);
    CharCliOnVendorMsg205(13, 1, 2, 3);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{
                          {UI_MSG_CHAR_ACCUM_VALUES, {3, VENDOR, 70, 1, 195, 0, 0, 0, 0, 0, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {3, VENDOR, 0, 0, 201, 9, 0, 0, 0, 0, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {12, VENDOR + 1, 0, 1, 205, 1, 2, 3, 0, 0, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {13, VENDOR + 1, 0, 0, 205, 1, 2, 0, 0, 0, 0}},
                      }));
    EXPECT_FALSE(CharCliVendorIsJustOpened());
}

TEST_F(CharCliVendorTest, ValuesGoToTheListTheirMessageNames) {
    const struct {
        const char* what;
        void (*send)();
        std::vector<uint32_t> list0, list1;
    } cases[] = {
        {"224 with 1", [] { const uint32_t v[] = {5, 6}; CharCliOnAccumListSel(1, 2, v); }, {5, 6}, {}},
        {"224 with 0", [] { const uint32_t v[] = {7}; CharCliOnAccumListSel(0, 1, v); }, {7}, {}},
        {"224 with 2", [] { const uint32_t v[] = {8}; CharCliOnAccumListSel(2, 1, v); }, {}, {8}},
        {"list 0 twice", [] { Fill(0, {1}); Fill(0, {2, 3}); }, {1, 2, 3}, {}},
        {"list 1", [] { Fill(1, {4}); }, {}, {4}},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(List(0), c.list0) << c.what;
        EXPECT_EQ(List(1), c.list1) << c.what;
        CharCliOnSkillUnlocks(0);
    }
}

TEST_F(CharCliVendorTest, HandOversReportTheListsAndEmptyThem) {
    CharCliOnVendorOpen(VENDOR);
    Fill(0, {11, 12});
    Fill(1, {21});
    CharCliOnItemUnlocks(4);
    EXPECT_EQ(List(0), std::vector<uint32_t>{});
    EXPECT_EQ(List(1), std::vector<uint32_t>{21}) << "item unlocks leave list 1";
    Fill(0, {13});
    CharCliOnSkillUnlocks(5);
    Fill(0, {14});
    Fill(1, {22});
    CharCliOnSkillCaptureOpen();
    Fill(0, {15, 16});
    Fill(1, {23, 24});
    CharCliOnTraderItems(6);
    Fill(0, {0x80000005, 7});
    CharCliOnVendorMsg203(10);
    Fill(0, {17, 18, 19});
    CharCliOnVendorMsg202(2, ONE);
    Fill(0, {99});
    CharCliOnVendorMsg197(8, u"Z");
    Fill(0, {1, 2});
    CharCliOnVendorMsg203(9);  // no body for kind 9, but the list goes
    const uint32_t some[] = {31, 32};
    CharCliOnVendorMsg199(7, 3, 2, some);
    CharCliOnVendorMsg200(7, 4, 5);
    CharCliOnSkillCaptureDone();
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{
                          {UI_MSG_VENDOR_ITEM_UNLOCKS, {4, 2, 11, 12, 0}},
                          {UI_MSG_VENDOR_SKILL_UNLOCKS, {5, 1, 13, 1, 21}},
                          {UI_MSG_SKILL_CAPTURE_OPEN, {0, 1, 14, 1, 22}},
                          {UI_MSG_VENDOR_TRADER_ITEMS, {6, 2, 15, 16, 2, 23, 24}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {10, VENDOR, 0, 1, 203, 0, 0, 0, 0, 0, 5, 1, 7, 0, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {2, VENDOR, 0, 0, 202, 0, 0, 0, ONE, 3, 17, 18, 19, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {8, VENDOR, 0, 0, 197, 0, 0, 0, ONE, 0, 'Z', 99}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {7, VENDOR, 3, 0, 199, 0, 0, 0, 0, 2, 31, 32, 0}},
                          {UI_MSG_CHAR_ACCUM_VALUES, {7, VENDOR, 0, 0, 200, 4, 5, 0, 0, 0, 0}},
                          {UI_MSG_SKILL_CAPTURE_DONE, {}},
                      }));
    EXPECT_EQ(List(0), std::vector<uint32_t>{});
    EXPECT_EQ(List(1), std::vector<uint32_t>{});
}

TEST_F(CharCliVendorTest, AListOfOneValueLeavesAnEmptyRestJustPastIt) {
    Fill(0, {42});
    const uint32_t* first = CharCliVendorGetList(0).data();
    CharCliAccumValues seen = {};
    seen.count = 9;
    FrameMessageProc capture = [](void* out, uint32_t, uintptr_t param, uintptr_t) {
        *(CharCliAccumValues*)out = *(const CharCliAccumValues*)param;
    };
    FrameRegisterMessage(UI_MSG_CHAR_ACCUM_VALUES, capture, &seen);
    CharCliOnVendorMsg197(1, u"");
    FrameUnregisterMessage(UI_MSG_CHAR_ACCUM_VALUES, capture, &seen);
    EXPECT_EQ(seen.count, 0u);
    EXPECT_EQ(seen.values, first + 1);
    EXPECT_EQ(seen.last, 42u);
}

TEST_F(CharCliVendorTest, ListsTheServerGotWrongAreLoggedAndDropped) {
    TestLogLines log;
    CharCliOnVendorOpen(VENDOR);
    Fill(0, {1, 2, 3});
    Fill(1, {4, 5});
    CharCliOnTraderItems(1);
    EXPECT_EQ(Errors(&log, "CharCliOnTraderItems"), 1u);
    EXPECT_EQ(List(0), std::vector<uint32_t>{}) << "unequal lists are both emptied";
    EXPECT_EQ(List(1), std::vector<uint32_t>{});

    CharCliOnVendorMsg197(3, u"text");
    EXPECT_EQ(Errors(&log, "CharCliOnVendorMsg197"), 1u);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(CharCliVendorIsJustOpened()) << "a dropped update leaves the flag";

    // A list stops at its cap: the message that would overfill it goes whole.
    std::vector<uint32_t> many(CHAR_ACCUM_LIST_MAX - 1, 7);
    Fill(0, many);
    Fill(0, {8, 9});
    EXPECT_EQ(Errors(&log, "CharCliOnAccumList0"), 1u);
    EXPECT_EQ(List(0).size(), CHAR_ACCUM_LIST_MAX - 1);
    Fill(0, {8});
    EXPECT_EQ(List(0).size(), CHAR_ACCUM_LIST_MAX);
    EXPECT_EQ(List(0).back(), 8u);
}

TEST_F(CharCliVendorTest, FixedPayloadsCarryTheirFields) {
    CharCliOnVendorUpdate(3, 4);
    CharCliOnVendorTransactionDone(2);
    CharCliOnVendorUnlockResult(6, 7);
    CharCliOnVendorQuote(0x1234, 500);
    CharCliUnlockRecord records[2] = {};
    records[0].words[0] = 81;
    records[1].words[0] = 82;
    CharCliOnHeroUnlocks(5, 2, records);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{
                          {UI_MSG_VENDOR_UPDATE, {3, 4}},
                          {UI_MSG_VENDOR_TRANSACTION_DONE, {2}},
                          {UI_MSG_VENDOR_UNLOCK_RESULT, {15, 6, 7}},
                          {UI_MSG_VENDOR_QUOTE, {0x1234, 500}},
                          {UI_MSG_VENDOR_HERO_UNLOCKS, {5, 2, 81, 82}},
                      }));
}

}  // namespace
