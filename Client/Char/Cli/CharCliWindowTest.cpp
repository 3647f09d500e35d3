// Window commands open the window their number names with its payload; unknown commands and
// the stored small values broadcast nothing.

#include "Client/Char/Cli/CharCliWindow.h"

#include "Client/Char/Cli/CharCliTestWorld.h"

namespace {

const uint32_t kIds[] = {UI_MSG_STORAGE_OPEN, UI_MSG_AUTO_TOURN_OPEN, UI_MSG_FEAT_BOARD_OPEN, UI_MSG_STYLIST_OPEN,
                         UI_MSG_MERCENARY_ROSTER_OPEN, UI_MSG_PROMOTION_OPEN, UI_MSG_PARTY_FLAGS};

class CharCliWindowTest : public CharCliTestWorld {
protected:
    CharCliWindowTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        for (uint32_t id : kIds)
            FrameRegisterMessage(id, OnWindow, this);
    }
    void TearDown() override {
        for (uint32_t id : kIds)
            FrameUnregisterMessage(id, OnWindow, this);
        CharCliTestWorld::TearDown();
    }
    static void OnWindow(void* self, uint32_t id, uintptr_t param, uintptr_t) {
        const uint32_t* words = (const uint32_t*)param;
        unsigned count = 0;
        switch (id) {
        case UI_MSG_STORAGE_OPEN: count = 3; break;
        case UI_MSG_FEAT_BOARD_OPEN: count = 2; break;
        case UI_MSG_AUTO_TOURN_OPEN:
        case UI_MSG_PARTY_FLAGS: count = 1; break;
        default: break;
        }
        ((CharCliWindowTest*)self)->m_seen.push_back({id, std::vector<uint32_t>(words, words + count)});
    }
};

TEST_F(CharCliWindowTest, CommandsOpenTheirWindows) {
    const struct {
        uint32_t command, flags;
        std::vector<CharCliUiSeen> seen;
    } cases[] = {
        {0, 3, {{UI_MSG_STORAGE_OPEN, {77, 1, 2}}}},
        {0, 4, {{UI_MSG_STORAGE_OPEN, {77, 0, 0}}}},
        {1, 9, {{UI_MSG_AUTO_TOURN_OPEN, {77}}}},
        {2, 9, {{UI_MSG_FEAT_BOARD_OPEN, {77, 9}}}},
        {3, 0, {{UI_MSG_STYLIST_OPEN, {}}}},
        {4, 0, {{UI_MSG_MERCENARY_ROSTER_OPEN, {}}}},
        {5, 0, {{UI_MSG_PROMOTION_OPEN, {}}}},
        {6, 3, {}},
        {255, 3, {}},
    };
    for (const auto& c : cases) {
        CharCliOnWindowCommand(77, c.command, c.flags);
        EXPECT_EQ(Take(), c.seen) << c.command;
    }
}

TEST_F(CharCliWindowTest, SmallValuesAreKept) {
    CharCliOnPartyFlags(0x15);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_PARTY_FLAGS, {0x15}}}));
    EXPECT_EQ(CharCliGetPartyFlags(), 0x15u);
    CharCliOnStateValue(4);
    CharCliOnStateValue2(5);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(CharCliGetStateValue(), 4u);
    EXPECT_EQ(CharCliGetStateValue2(), 5u);
}

}  // namespace
