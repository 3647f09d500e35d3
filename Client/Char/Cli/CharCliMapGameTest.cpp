// The explored map and a vendor's offer driven from the game stand-in through the client's own
// receive path: the map arrives in chunks and grows as the player moves; a vendor opens and its
// lists fill and reach the windows.

#include "Client/Char/Cli/CharCliMap.h"
#include "Client/Char/Cli/CharCliVendor.h"

#include "Client/Char/CharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestMapBands.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string.h>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule();

constexpr uint32_t VENDOR = 52;

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

struct Heard {
    uint32_t id;
    std::vector<uint32_t> words;
};
std::vector<Heard> s_heard;

void OnUi(void*, uint32_t msgId, uintptr_t param, uintptr_t) {
    Heard heard = {msgId, {}};
    if (msgId == UI_MSG_VENDOR_TRADER_ITEMS) {
        const CharCliVendorLists& lists = *(const CharCliVendorLists*)param;
        heard.words = {lists.a, lists.count0};
        heard.words.insert(heard.words.end(), lists.list0, lists.list0 + lists.count0);
        heard.words.insert(heard.words.end(), lists.list1, lists.list1 + lists.count1);
    } else if (msgId == UI_MSG_CHAR_ACCUM_VALUES) {
        const CharCliAccumValues& update = *(const CharCliAccumValues*)param;
        heard.words = {update.kind, update.vendorAgent, update.word3, update.justOpened};
    }
    s_heard.push_back(heard);
}

const uint32_t UI_IDS[] = {UI_MSG_COMPASS_PATH, UI_MSG_VENDOR_TRADER_ITEMS, UI_MSG_CHAR_ACCUM_VALUES};

class CharCliMapGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        ASSERT_TRUE(m_script->Connect());
        m_script->Run([] {
            CharCliContextReset();
            for (uint32_t id : UI_IDS)
                FrameRegisterMessage(id, OnUi, nullptr);
        });
        s_heard.clear();
    }
    void TearDown() override {
        m_script->Run([] {
            for (uint32_t id : UI_IDS)
                FrameUnregisterMessage(id, OnUi, nullptr);
            CharDataShutdown();
            CharCliContextReset();
        });
        m_script.reset();
    }
    // Sends the record and pumps until one more broadcast of the id has come.
    void Serve(std::initializer_list<MsgWord> words, uint32_t until) {
        auto count = [&] {
            return std::count_if(s_heard.begin(), s_heard.end(), [&](const Heard& h) { return h.id == until; });
        };
        const auto seen = count();
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return count() > seen; })) << "message " << words.begin()[0];
    }

    std::unique_ptr<GameMsgScript> m_script;
};

TEST_F(CharCliMapGameTest, MapArrivesInChunksThenGrowsCellByCell) {
    constexpr uint32_t WIDTH = 64, HEIGHT = 32;
    std::mt19937 random(11);
    std::vector<bool> cells(WIDTH * HEIGHT);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = random() % 2;
    cells[10 * WIDTH + 20] = false;  // the cell the player reaches, unexplored before
    std::vector<uint8_t> payload = TestMapPayload(cells, WIDTH, HEIGHT);
    const uint32_t size = (uint32_t)payload.size();
    payload.resize((payload.size() + 3) / 4 * 4);
    static std::vector<uint32_t> words;
    words.assign(payload.size() / 4, 0);
    memcpy(words.data(), payload.data(), payload.size());
    ASSERT_GT(words.size(), 64u * 2) << "the payload takes several chunks";

    m_script->Send({139, WIDTH, HEIGHT, size});
    for (size_t at = 0; at < words.size(); at += 64)
        m_script->Send({138, (MsgWord)std::min<size_t>(64, words.size() - at), W(words.data() + at)});
    Serve({140, 20, 10}, UI_MSG_COMPASS_PATH);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            cells[(10 + dy) * WIDTH + 20 + dx] = true;
    m_script->Run([&] {
        uint32_t w = 0, h = 0;
        CharCliMapGetDims(&w, &h);
        ASSERT_EQ(w, WIDTH);
        ASSERT_EQ(h, HEIGHT);
        std::vector<bool> got;
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x)
                got.push_back(CharCliMapIsExplored(x, y));
        EXPECT_EQ(got, cells);
        EXPECT_TRUE(ICharCliGetContext()->map.initData.empty()) << "the buffer went with the decode";
    });
}

TEST_F(CharCliMapGameTest, VendorOpensAndItsListsFill) {
    static const uint32_t items[3] = {0x101, 0x102, 0x103};
    static const uint32_t prices[3] = {50, 75, 1000};
    m_script->Send({196, VENDOR});
    m_script->Send({132, 2, W(items)});
    m_script->Send({215, 1, W(items + 2)});
    m_script->Send({249, 3, W(prices)});
    Serve({134, 4}, UI_MSG_VENDOR_TRADER_ITEMS);
    Serve({195, 3, 70}, UI_MSG_CHAR_ACCUM_VALUES);
    Serve({195, 3, 71}, UI_MSG_CHAR_ACCUM_VALUES);
    ASSERT_EQ(s_heard.size(), 3u);
    EXPECT_EQ(s_heard[0].words, (std::vector<uint32_t>{4, 3, 0x101, 0x102, 0x103, 50, 75, 1000}));
    EXPECT_EQ(s_heard[1].words, (std::vector<uint32_t>{3, VENDOR, 70, 1}));
    EXPECT_EQ(s_heard[2].words, (std::vector<uint32_t>{3, VENDOR, 71, 0}));
    m_script->Run([] {
        EXPECT_TRUE(CharCliVendorGetList(0).empty());
        EXPECT_TRUE(CharCliVendorGetList(1).empty());
    });
}

}  // namespace
