// The character module on the game connection against a scripted game server: its tables as
// the layouts give them, one record of every server message taken with the link kept up, the
// context's own message effects, and every request arriving field for field.

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharMsgSend.h"

#include "Client/AgentView/AvCharSpeed.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = CharTestRegisterModule();

struct Layout {
    unsigned id;
    const char* fields;
};

const Layout RECV_LAYOUTS[] = {
    {48, "wstr[32], u32, u32, u32, u32, u32, u32"},
    {49, "wstr[32]"},
    {50, "u32, u32, u32, u32, u32, u32"},
    {51, "wstr[64]"},
    {52, "u16, dw(t0)"},
    {53, "dw(t0), u32, u32"},
    {54, "dw(t0), u32"},
    {55, "dw(t0), u8, u8"},
    {56, "dw(t0), u8"},
    {57, "dw(t0), u8"},
    {58, "dw(t0), count<=48 x 4 B, array"},
    {59, "dw(t0), u8, u8, u8"},
    {60, "u16, u32, u32"},
    {61, "wstr[8], wstr[128], u8, u32"},
    {62, "dw(t0)"},
    {63, "dw(t0), dw(t0), u16, u32, u32"},
    {64, "dw(t0), u32"},
    {65, "dw(t0), dw(t0), u16, u32, u32"},
    {66, "dw(t0), u16, u32, u32, u32"},
    {67, "dw(t0), u32, u32, u32"},
    {68, "dw(t0), u32"},
    {69, "u32, u32"},
    {70, "u32, u32, dw(t0)"},
    {71, "u32, u32, dw2, u16"},
    {72, "dw(t0), u8"},
    {73, "u32, dw2, u16, u16, u32, wstr[8], wstr[8], wstr[8], u16"},
    {74, "u32"},
    {75, "count<=64 x 4 B, array"},
    {76, "u32, wstr[128], wstr[128]"},
    {77, "u32, dw2, u16, u16"},
    {78, "u32, u32, u32"},
    {80, "u32, u32, wstr[8], wstr[8], wstr[8], u16"},
    {81, "u32, dw2, u16, u16"},
    {82, "u32"},
    {83, "u32, dw2, u16, u16"},
    {84, "u32, wstr[128]"},
    {86, "u32, u32, u32, u32, u32, u32, u8, u8, wstr[8]"},
    {87, "u32, count<=8 x 4 B, array"},
    {88, "u32, wstr[32]"},
    {89, "u32, dw(t0), u32, u8, u32, u32, wstr[32]"},
    {90, "u32"},
    {91, "u32"},
    {92, "dw(t0), dw(t0), u32"},
    {93, "wstr[122]"},
    {94, "u16, u8"},
    {95, "dw(t0), u8, wstr[8]"},
    {96, "u8, wstr[32], wstr[6]"},
    {97, "u16, u8"},
    {98, "dw(t0), u32"},
    {99, "dw(t0), dw(t0)"},
    {100, "dw(t0), u8, u8"},
    {101, "dw(t0), u8"},
    {102, "dw(t0), dw2, u16"},
    {103, "dw2, u16"},
    {104, "dw(t0), u16, u32"},
    {105, "dw(t0)"},
    {106, "u32"},
    {107, "u8, u32"},
    {108, "u32, u32, u32"},
    {109, "dw(t0), u32, u32"},
    {110, "dw(t0), u32, u32, u32, u32, u32, u32, u32, u32, u32"},
    {111, "dw(t0), u32, u32"},
    {112, "u8"},
    {113, "dw(t0)"},
    {114, "u16, dw(t0), u32, u32"},
    {115, "u16, u8, u8, u8, u32, u32, count<=8 x 4 B, array, u8, u8"},
    {116, "u16, u8, u8, u8, u32, u32, u8, u8, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, wstr[32]"},
    {117, "dw(t0)"},
    {118, "u16"},
    {119, "u16"},
    {120, "u8, repeat<=32{ u16, u8, u32, u32, u8 }"},
    {121, "u16, u32"},
    {122, "u32, wstr[8], wstr[8], wstr[8], u32, u32, u32, u32, u32"},
    {123, "u32"},
    {124, "u32"},
    {125, "u32"},
    {126, "u8, wstr[128], u32, u32"},
    {128, "wstr[122]"},
    {129, "dw(t0)"},
    {130, "dw(t0), u16"},
    {131, "dw(t0), u8, u32"},
    {132, "count<=16 x 4 B, array"},
    {133, "u8"},
    {134, "u8"},
    {135, "u8, u32, u32, u32, u32, u32, u32, u32, u16, u16, u16, u16, u16, u8, u8, u8, u8, u8"},
    {136, "u8"},
    {137, "u8, dw3, dw2"},
    {138, "count<=64 x 4 B, array"},
    {139, "u32, u32, u32"},
    {140, "u32, u32"},
    {141, "u32, dw2, u16, u8, u32, u32, wstr[8]"},
    {142, "u32"},
    {143, "u32, u8"},
    {144, "u32, u32"},
    {145, "u16, u32, count<=16 x 4 B, array"},
    {146, "u32, u32"},
    {147, "dw(t0), u32"},
    {148, "count<=32 x 4 B, array, count<=32 x 4 B, array, count<=32 x 4 B, array, count<=32 x 4 B, array, count<=32 x 4 B, array"},
    {149, "u16, u32"},
    {150, "u32, u32, u32, u32, u32"},
    {151, "u8, wstr[128]"},
    {152, "u8, u32, u32, u32"},
    {153, "u16, u8"},
    {154, "dw(t0), u32"},
    {155, "dw(t0), wstr[32]"},
    {156, "dw(t0), u32"},
    {157, "dw(t0), u32, u32"},
    {158, "dw(t0), wstr[32], u8, wstr[122]"},
    {159, "u32, dw(t0), u32"},
    {160, "u32, dw(t0), dw(t0), u32"},
    {161, "dw2, u16, dw(t0), u16, u8, u8"},
    {162, "u32, dw(t0), u32"},
    {163, "u32, dw(t0), dw(t0), u32"},
    {164, "dw(t0), dw2, u16, u32, u32, u32, u8"},
    {165, "dw(t0), wstr[122]"},
    {166, "dw(t0), u8, u8"},
    {167, "dw(t0), u32, u32"},
    {168, "dw2, u16, u32"},
    {169, "dw(t0), u32"},
    {170, "dw(t0), u32, u32"},
    {171, "(none)"},
    {172, "dw(t0), u8"},
    {173, "u32, u8"},
    {174, "dw(t0), u32"},
    {175, "wstr[32]"},
    {176, "u16, u8"},
    {177, "u16, u16"},
    {178, "dw(t0), dw(t0), wstr[32], u32, u32, u32"},
    {179, "dw(t0)"},
    {180, "dw(t0), wstr[32]"},
    {181, "count<=256 x 1 B, array"},
    {182, "dw(t0), u32"},
    {183, "dw(t0), u8, u8, u8"},
    {184, "(none)"},
    {185, "wstr[128], u32"},
    {186, "(none)"},
    {187, "u32, u32, wstr[128]"},
    {188, "u32"},
    {189, "u32, wstr[128]"},
    {190, "dw(t0)"},
    {191, "count<=64 x 4 B, array"},
    {192, "u32, u32, u32, wstr[128], wstr[128]"},
    {193, "u32, u32"},
    {194, "u32, u32"},
    {195, "u8, u32"},
    {196, "dw(t0)"},
    {197, "u8, wstr[122]"},
    {198, "u8, u32"},
    {199, "u8, u32, count<=16 x 4 B, array"},
    {200, "u8, u32, u32"},
    {201, "u8, u8"},
    {202, "u8, u32"},
    {203, "u8"},
    {204, "u8"},
    {205, "u8, u32, u8, u8"},
    {206, "u32, u32"},
    {207, "dw(t0), u32"},
    {208, "dw(t0)"},
    {209, "dw(t0), u16, u32, u32"},
    {210, "dw(t0), u16, u32"},
    {211, "count<=128 x 4 B, array"},
    {212, "(none)"},
    {213, "(none)"},
    {214, "u16, u16, u32"},
    {215, "count<=8 x 4 B, array"},
    {216, "count<=4 x 4 B, array"},
    {217, "dw(t0), u8, u16, u32"},
    {218, "dw(t0), count<=8 x 4 B, array, count<=8 x 4 B, array, u8"},
    {219, "count<=128 x 4 B, array"},
    {220, "u16, u32"},
    {221, "u16, u32"},
    {222, "u16"},
    {223, "dw(t0), u32"},
    {224, "u8, count<=16 x 4 B, array"},
    {225, "u8"},
    {226, "dw(t0), u16, u32"},
    {227, "dw(t0), u16, u32"},
    {228, "dw(t0), u16, u32"},
    {229, "dw(t0), u16, u32, u32"},
    {230, "dw(t0), u16, u32"},
    {231, "dw(t0), u16, u32"},
    {232, "dw(t0), u16, u32, u32, u32"},
    {233, "u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32"},
    {234, "u32"},
    {235, "u32"},
    {236, "u32"},
    {237, "u32"},
    {238, "u32, u32"},
    {239, "u32, u32"},
    {240, "dw(t0), u32"},
    {241, "dw(t0), u32"},
    {242, "u32"},
    {243, "u32, u32, u32, wstr[8]"},
    {244, "u16, u32"},
    {245, "u32, u32"},
    {246, "u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, wstr[8], wstr[8]"},
    {247, "u32, u32"},
    {248, "dw(t0)"},
    {249, "count<=16 x 4 B, array"},
    {250, "count<=32 x 4 B, array"},
    {251, "u16, u32, u32"},
    {252, "u32, u32"},
    {253, "wstr[32], u8"},
};

const Layout SEND_LAYOUTS[] = {
    {14, "dw(t0), u32, u32"},
    {15, "dw(t0), u32, u32"},
    {16, "dw(t0), count<=16 x 4 B, array, count<=16 x 4 B, array"},
    {17, "u32"},
    {18, "u32"},
    {19, "(none)"},
    {20, "u32, u8"},
    {21, "dw(t0), u32"},
    {22, "dw(t0), dw(t0)"},
    {23, "dw(t0)"},
    {24, "u32"},
    {25, "dw(t0), u32"},
    {26, "dw(t0), dw2, u32"},
    {27, "dw2, u32"},
    {28, "dw(t0), u32, u32, dw(t0)"},
    {29, "dw(t0), u32, u32"},
    {30, "u16"},
    {31, "u16"},
    {32, "u8"},
    {33, "dw(t0), u32"},
    {34, "dw(t0), u32"},
    {35, "u8, dw(t0)"},
    {36, "dw(t0), u32"},
    {37, "dw(t0), u32, u32"},
    {38, "dw(t0), u8"},
    {39, "dw(t0), u32, u32, u8"},
    {40, "(none)"},
    {41, "u32"},
    {42, "u32"},
    {43, "u32, count<=16 x 4 B, array"},
    {44, "u32, u8"},
    {46, "(none)"},
    {47, "u32"},
    {48, "u32"},
    {49, "dw(t0), u32"},
    {50, "u8"},
    {51, "dw(t0)"},
    {52, "u32, u8, count<=4 x 4 B, array"},
    {53, "u32, u8, u32"},
    {54, "u32, wstr[32], wstr[6]"},
    {55, "u32, count<=4 x 4 B, array"},
    {56, "u32, u8, u8, u8, u8, u8, u16, u8"},
    {57, "dw(t0), u8"},
    {58, "u32, count<=4 x 4 B, array"},
    {59, "u32"},
    {60, "u32"},
    {61, "dw2, u32, dw2, u32"},
    {62, "dw2, u32"},
    {63, "dw(t0), u8"},
    {64, "u32, u32"},
    {65, "dw(t0), u8"},
    {66, "dw(t0)"},
    {67, "u8"},
    {68, "u32"},
    {69, "count<=256 x 1 B, array"},
    {70, "u32, u32, dw(t0), u8"},
    {71, "dw2, u32"},
    {72, "dw2, u32"},
    {73, "dw(t0)"},
    {74, "u8, u32, count<=16 x 4 B, array, u32, count<=16 x 4 B, array"},
    {75, "u8"},
    {76, "u8, u8, u32, count<=16 x 4 B, array, u32, count<=16 x 4 B, array"},
    {77, "u8, u32, count<=16 x 4 B, array, count<=16 x 1 B, array, u32, count<=16 x 4 B, array, count<=16 x 1 B, array"},
    {78, "u8, wstr[122]"},
    {79, "u8, u16, u8"},
    {80, "dw(t0), u8, u16, u8"},
    {81, "dw(t0), u8"},
    {82, "dw(t0), u32"},
    {83, "u32"},
    {84, "u32, u32, u8, u8, u8, u8, u8"},
    {85, "u32"},
    {86, "u16, u32"},
    {87, "u32, u32"},
    {88, "u32"},
    {89, "(none)"},
    {90, "(none)"},
    {91, "u32"},
    {92, "dw(t0), u32, u32, u32"},
    {93, "dw(t0), count<=8 x 4 B, array"},
    {94, "dw(t0), u32, u32, u32, u32"},
    {95, "dw(t0), u32, u32, u32"},
    {96, "u8, u8"},
    {97, "wstr[32]"},
    {192, "wstr[32], u8"},
    {98, "wstr[32], u8"},
    {193, "dw(t0), dw(t0)"},
};

// A descriptor in the notation of the layouts above.
std::string Notation(const MsgField* fields, unsigned count) {
    std::vector<std::string> parts;
    bool repeat = false;
    for (unsigned i = 1; i < count; ++i) {
        MsgField f = fields[i];
        unsigned n = MSG_FIELD_COUNT_GET(f);
        switch (MSG_FIELD_TYPE_GET(f)) {
            case MSG_FIELD_TYPE_U32: parts.push_back("dw(t0)"); break;
            case MSG_FIELD_TYPE_U32X1: parts.push_back("dw"); break;
            case MSG_FIELD_TYPE_U32X2: parts.push_back("dw2"); break;
            case MSG_FIELD_TYPE_U32X3: parts.push_back("dw3"); break;
            case MSG_FIELD_TYPE_INT: parts.push_back("u" + std::to_string(8 * n)); break;
            case MSG_FIELD_TYPE_STRING: parts.push_back("wstr[" + std::to_string(n) + "]"); break;
            case MSG_FIELD_TYPE_ARRAY: parts.push_back("array"); break;
            case MSG_FIELD_TYPE_COUNT:
                parts.push_back("count<=" + std::to_string(n) + " x " +
                                std::to_string(1u << MSG_FIELD_INDEX_GET(f)) + " B");
                break;
            case MSG_FIELD_TYPE_REPEAT:
                parts.push_back("repeat<=" + std::to_string(n) + "{");
                repeat = true;
                break;
            default: parts.push_back("?"); break;
        }
    }
    if (parts.empty())
        return "(none)";
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool afterRepeat = i > 0 && parts[i - 1].back() == '{';
        out += i == 0 ? "" : afterRepeat ? " " : ", ";
        out += parts[i];
    }
    return repeat ? out + " }" : out;
}

TEST(CharMsgTables, EveryEntryHasItsLayout) {
    unsigned sendCount, recvCount;
    const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
    const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
    ASSERT_EQ(recvCount, std::size(RECV_LAYOUTS));
    ASSERT_EQ(sendCount, std::size(SEND_LAYOUTS));
    for (unsigned i = 0; i < recvCount; ++i) {
        EXPECT_EQ(recv[i].fields[0], RECV_LAYOUTS[i].id);
        EXPECT_EQ(Notation(recv[i].fields, recv[i].count), RECV_LAYOUTS[i].fields) << RECV_LAYOUTS[i].id;
        EXPECT_NE(recv[i].dispatch, nullptr);
    }
    for (unsigned i = 0; i < sendCount; ++i) {
        EXPECT_EQ(send[i].fields[0], SEND_LAYOUTS[i].id);
        EXPECT_EQ(Notation(send[i].fields, send[i].count), SEND_LAYOUTS[i].fields) << SEND_LAYOUTS[i].id;
    }
    // The blocks: server ids 48-253 without 79, 85 and 127; requests 14-98 without 45, then 192, 193.
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < recvCount; ++i)
        ids.push_back(recv[i].fields[0]);
    std::vector<unsigned> expected;
    for (unsigned id = 48; id <= 253; ++id)
        if (id != 79 && id != 85 && id != 127)
            expected.push_back(id);
    EXPECT_EQ(ids, expected);
}

TEST(CharMsgTables, PointWordsSplitIntoSignedHalves) {
    struct Case {
        uint32_t word;
        int16_t x, y;
    };
    const Case cases[] = {{0xFFFF0001u, 1, -1}, {0x00018000u, -32768, 1}, {0, 0, 0}, {0x7FFFFFFFu, -1, 32767}};
    for (const Case& c : cases) {
        CharCliKnot knot = CharMsgKnot(c.word);
        EXPECT_EQ(knot.x, c.x) << std::hex << c.word;
        EXPECT_EQ(knot.y, c.y) << std::hex << c.word;
    }
}

TEST(CharMsgTables, TransactionRecords) {
    unsigned count;
    const MsgSendDef* send = CharMsgGetSendTable(&count);
    for (unsigned i = 0; i < count; ++i) {
        if (send[i].fields[0] == 74) {
            EXPECT_EQ(MsgFieldsMaxBytes(send[i].fields, send[i].count, MSG_FIELD_MAX_BYTES_TO_OWNER),
                      sizeof(CharMsgTransaction));
        }
    }
}

struct UiEvent {
    uint32_t id;
    std::vector<uint32_t> words;
    std::u16string text;
    bool firstNull = false;
};

std::vector<UiEvent> s_events;

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    UiEvent event = {msgId, {}, {}};
    if (msgId == UI_MSG_PLAYER_FLAGS_CHANGED) {
        const CharCliUiPlayerFlags* p = (const CharCliUiPlayerFlags*)param1;
        event.words = {p->playerId, p->clearBits, p->flags};
    } else if (msgId == UI_MSG_AGENT_LABEL) {
        const CharCliUiAgentLabel* p = (const CharCliUiAgentLabel*)param1;
        event.firstNull = !p->first;
        event.text = p->second ? p->second : u"";
        event.words = {p->value, p->extra};
    } else if (msgId == UI_MSG_ACCOUNT_NAME_BEGIN || msgId == UI_MSG_ACCOUNT_NAME_DATA ||
               msgId == UI_MSG_ACCOUNT_NAME_END) {
        const CharCliAccountName* p = (const CharCliAccountName*)param1;
        event.text = p->name;
        event.words.assign(p->values, p->values + 6);
    } else if (msgId == UI_MSG_HENCHMAN_REMOVED) {
        event.words = {*(const uint32_t*)param1};
    } else if (msgId == UI_MSG_ANNOUNCEMENT_OPEN) {
        event.text = (const char16_t*)param1;
    }
    s_events.push_back(event);
}

const uint32_t UI_IDS[] = {UI_MSG_PLAYER_FLAGS_CHANGED, UI_MSG_AGENT_LABEL,      UI_MSG_ACCOUNT_NAME_BEGIN,
                           UI_MSG_ACCOUNT_NAME_DATA,    UI_MSG_ACCOUNT_NAME_END, UI_MSG_HENCHMAN_REMOVED,
                           UI_MSG_ANNOUNCEMENT_OPEN};

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

uint32_t F(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

class CharMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = CharMsgGetSendTable(&sendCount);
        const MsgRecvDef* recv = CharMsgGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_events.clear();
        ASSERT_TRUE(m_script->Connect());
        // The deck reset sets preferences, as the client's do once it has started.
        Run([] {
            CharCliContextReset();
            PrefInit();
        });
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        Run([] { PrefShutdown(); });
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    void Serve(std::initializer_list<MsgWord> words, size_t count = 1) {
        size_t want = s_events.size() + count;
        m_script->Send(words);
        ASSERT_TRUE(m_script->App().PumpUntil([&] { return s_events.size() >= want; }));
    }
    void ServeQuietly(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    // The request's record as the server read it, in 32-bit words after the id.
    std::vector<uint32_t> Request(unsigned id, const std::function<bool()>& send) {
        bool sent = false;
        Run([&] { sent = send(); });
        EXPECT_TRUE(sent) << id;
        MsgStandInRecord record;
        if (!m_script->Expect(id, &record))
            return {};
        std::vector<uint32_t> words;
        for (unsigned at = 4; at + 4 <= record.bytes.size(); at += 4)
            words.push_back(GcTestRecordU32(record, at));
        return words;
    }
    void SetMap(int32_t map) {
        Run([map] { IMissionCliGetContext()->map = map; });
    }

    std::unique_ptr<GameMsgScript> m_script;
};

// Every server message once, all fields zero or empty: none breaks the link.
TEST_F(CharMsgTest, EveryServerMessageIsTaken) {
    TestLogLines log;
    static const uint8_t zeros[4096] = {};
    unsigned count;
    const MsgRecvDef* recv = CharMsgGetRecvTable(&count);
    for (unsigned i = 0; i < count; ++i) {
        std::vector<MsgWord> words = {recv[i].fields[0]};
        for (unsigned f = 1; f < recv[i].count; ++f) {
            switch (MSG_FIELD_TYPE_GET(recv[i].fields[f])) {
                case MSG_FIELD_TYPE_U32X2: words.insert(words.end(), {0, 0}); break;
                case MSG_FIELD_TYPE_U32X3: words.insert(words.end(), {0, 0, 0}); break;
                case MSG_FIELD_TYPE_STRING: words.push_back(W(u"")); break;
                case MSG_FIELD_TYPE_ARRAY: words.push_back(W(zeros)); break;
                case MSG_FIELD_TYPE_REPEAT:
                    words.push_back(0);
                    f = recv[i].count;  // no items
                    break;
                default: words.push_back(0); break;
            }
        }
        m_script->Game().Server().SendFields(0, words.data(), (unsigned)words.size());
    }
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_FALSE(log.ReadErrors().empty());  // agent 0 and the zero speed base are refused
}

// A sealed deck starts over: the seed and the count, and every choice open again.
TEST_F(CharMsgTest, SkillDeckResetSetsTheSealedPreferences) {
    Run([] {
        for (unsigned flag = 73; flag <= 77; ++flag)
            PrefSetFlag(flag, false);
    });
    ServeQuietly({223, 12, 0xBEEF});
    Run([] {
        EXPECT_EQ(PrefGetValue(33), 0xBEEFu);
        EXPECT_EQ(PrefGetValue(34), 20u);
        for (unsigned flag = 73; flag <= 77; ++flag)
            EXPECT_TRUE(PrefGetFlag(flag)) << flag;
    });
}

TEST_F(CharMsgTest, AccountNameRecord) {
    // 49 and 50 without a record are ignored.
    ServeQuietly({49, W(u"x")});
    ServeQuietly({50, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(s_events.empty());
    Serve({48, W(u"Name"), 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_ACCOUNT_NAME_BEGIN);
    EXPECT_EQ(s_events.back().text, u"Name");
    TestLogLines log;
    ServeQuietly({48, W(u"Other"), 0, 0, 0, 0, 0, 0});  // a second begin is ignored
    Serve({49, W(u"Longer name")});
    EXPECT_EQ(s_events.back().text, u"Longer name");
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    Serve({50, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_ACCOUNT_NAME_END);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{7, 8, 9, 10, 11, 12}));
    Serve({51, W(u"Hear ye")});
    EXPECT_EQ(s_events.back().text, u"Hear ye");
}

TEST_F(CharMsgTest, PlayerFlagsAndLabels) {
    Serve({60, 3, 0x5, 0});
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{3, 0, 0x5}));
    // A bit in both masks stays set.
    Serve({60, 3, 0x2, 0x3});
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{3, 0x3, 0x6}));
    Serve({61, W(u""), W(u"second"), 4, 99});
    EXPECT_TRUE(s_events.back().firstNull);
    EXPECT_EQ(s_events.back().text, u"second");
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{4, 99}));
}

TEST_F(CharMsgTest, AgentClearing) {
    // An agent in none of the lists: nothing for the windows, the link goes on.
    ServeQuietly({62, 44});
    ServeQuietly({113, 44});
    ServeQuietly({155, 44, W(u"Hench")});
    Serve({62, 44});
    EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_HENCHMAN_REMOVED);
    EXPECT_EQ(s_events.back().words, (std::vector<uint32_t>{44}));
    bool named = true;
    Run([&] { named = ICharCliGetContext()->agentInfoTable[44].named; });
    EXPECT_FALSE(named);
}

TEST_F(CharMsgTest, BitSetsAndLocationStates) {
    static const uint32_t set0[] = {0x1}, set1[] = {0, 0x4}, set2[] = {0x2}, set3[] = {0x3}, set4[] = {0};
    ServeQuietly({148, 1, W(set0), 2, W(set1), 1, W(set2), 1, W(set3), 0, W(set4)});
    ServeQuietly({250, 2, W(set1)});
    uint32_t counts[3] = {};
    std::vector<uint32_t> states;
    Run([&] {
        CharCliGetMissionBonusBits(&counts[0]);
        CharCliGetUnlockBits(&counts[1]);
        CharCliGetCompletionBits(&counts[2]);
        for (uint32_t bit : {0u, 1u, 34u, 5000u})
            states.push_back(CharCliLocationGetState(bit) << 4 | CharCliAccountLocationGetState(bit));
    });
    EXPECT_EQ(std::vector<uint32_t>(counts, counts + 3), (std::vector<uint32_t>{2, 0, 2}));
    // Location: bit 0 from set 3, bit 1 from set 2; account: bit 0 from set 1, bit 1 from set 0.
    EXPECT_EQ(states, (std::vector<uint32_t>{0x12, 0x30, 0x01, 0x00}));
}

TEST_F(CharMsgTest, MapSoundsStopOnReset) {
    ServeQuietly({168, F(10.0f), F(20.0f), 0, 4242});
    ServeQuietly({168, F(11.0f), F(21.0f), 0, 4243});
    size_t sounds = 0;
    Run([&] { sounds = ICharCliGetContext()->mapSounds.size(); });
    EXPECT_EQ(sounds, 2u);
    TestLogLines log;
    ServeQuietly({168, F(NAN), F(21.0f), 0, 4244});
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    Run([&] {
        CharCliContextReset();
        sounds = ICharCliGetContext()->mapSounds.size();
    });
    EXPECT_EQ(sounds, 0u);
}

TEST_F(CharMsgTest, DisplayRecordsFromMessages) {
    static const char16_t name[] = u"Imp";
    ServeQuietly({86, 9, 10, 11, 50u << 24, 13, 14, 15, 16, W(name)});
    // Appearance with primary profession 5, secondary 3.
    ServeQuietly({89, 2, 30, 0x00500000 | 7, 3, 0x800, 0, W(u"Kai")});
    CharCliDisplay monster, player;
    Run([&] {
        monster = CharCliGetCharacter(CHAR_CLASS_MONSTER_BASE + 9);
        player = CharCliGetCharacter(CHAR_CLASS_PLAYER_BASE + 2);
    });
    EXPECT_EQ(std::vector<uint32_t>(monster.words, monster.words + 8),
              (std::vector<uint32_t>{10, 11, 50u << 24, 13, 14, 15, 0, 16}));
    EXPECT_EQ(std::vector<uint32_t>(player.words, player.words + 8),
              (std::vector<uint32_t>{0, 0, 0, 0x00500007, 0x800 | CHAR_DISPLAY_IN_GAME, 5, 3, 0}));
    uint32_t agent = 0;
    Run([&] { agent = CharCliPlayerGetAgent(2); });
    EXPECT_EQ(agent, 30u);
    // The player leaves: neither list keeps the agent.
    ServeQuietly({90, 2});
    uint32_t entryAgent = 1;
    Run([&] {
        agent = CharCliPlayerGetAgent(2);
        entryAgent = ICharCliGetContext()->playerTable[2].agent;
    });
    EXPECT_EQ(agent, 0u);
    EXPECT_EQ(entryAgent, 0u);
}

TEST_F(CharMsgTest, RefusedFieldsAreDropped) {
    static const uint32_t list[48] = {};
    struct Case {
        std::vector<MsgWord> words;
        const char* error;
    };
    const Case cases[] = {
        {{53, 5, F(0.0f), 0}, "AvCharSetAttackSpeed: message 53, base bits = 0: dropped"},
        {{53, 5, F(-1.0f), 0}, nullptr},
        {{53, 5, F(INFINITY), 0}, nullptr},
        {{53, 5, F(NAN), 0}, nullptr},
        {{53, 5, F(1.0f), F(-0.5f)}, nullptr},
        {{58, 5, 11, W(list)}, "CharCliAttribLoad: message 58, count = 11: dropped"},
        {{89, 0x10000000, 30, 0, 0, 0, 0, W(u"x")}, nullptr},
        {{86, CHAR_MONSTER_CLASS_MAX, 0, 0, 0, 0, 0, 0, 0, W(u"x")}, nullptr},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        m_script->Game().Server().SendFields(0, c.words.data(), (unsigned)c.words.size());
        ASSERT_TRUE(m_script->NothingSent());
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_EQ(errors.size(), 1u) << c.words[0];
        if (c.error) {
            EXPECT_EQ(errors[0], c.error);
        }
    }
    // Within bounds: 12 elements load 4 attributes, a good speed is kept until the agent goes.
    TestLogLines log;
    ServeQuietly({55, 5, 0, 0});  // the agent's attribute state, which a load needs
    ServeQuietly({58, 5, 12, W(list)});
    ServeQuietly({53, 5, F(1.5f), F(0.25f)});
    EXPECT_TRUE(log.ReadErrors().empty());
    float base = 0, modifier = 0;
    Run([&] { AvCharGetAttackSpeed(5, &base, &modifier); });
    EXPECT_EQ(base, 1.5f);
    EXPECT_EQ(modifier, 0.25f);
    ServeQuietly({62, 5});
    Run([&] { EXPECT_FALSE(AvCharGetAttackSpeed(5, &base, &modifier)); });
}

TEST_F(CharMsgTest, RequestsArriveFieldForField) {
    struct Case {
        unsigned id;
        std::function<bool()> send;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
    {14, [] { return CharCliSendAttribDecrease(15u, 22u, 29u); }, {15u, 22u, 29u}},
    {15, [] { return CharCliSendAttribIncrease(16u, 23u, 30u); }, {16u, 23u, 30u}},
    {17, [] { return CharMsgSend17(18u); }, {18u}},
    {18, [] { return CharMsgSend18(19u); }, {19u}},
    {19, [] { return CharMsgSend19(); }, {}},
    {20, [] { return CharMsgSend20(21u, 28u); }, {21u, 28u}},
    {22, [] { return CharCliSendMsg22(23u, 30u); }, {23u, 30u}},
    {23, [] { return CharCliSendMsg23(24u); }, {24u}},
    {28, [] { return CharCliSendMsg28(29u, 36u, 43u, 50u); }, {29u, 36u, 43u, 50u}},
    {29, [] { return CharCliSendMsg29(30u, 37u, 44u); }, {30u, 37u, 44u}},
    {32, [] { return CharCliSendMsg32(33u); }, {33u}},
    {33, [] { return CharCliSendMsg33(34u, 41u); }, {34u, 41u}},
    {34, [] { return CharCliSendMsg34(35u, 42u); }, {35u, 42u}},
    {35, [] { return CharCliSendAgentCall(36u, 43u); }, {36u, 43u}},
    {36, [] { return CharCliSendMsg36(37u, 44u); }, {37u, 44u}},
    {37, [] { return CharCliSendMsg37(38u, 45u, 52u); }, {38u, 45u, 52u}},
    {38, [] { return CharMsgSend38(39u, 46u); }, {39u, 46u}},
    {39, [] { return CharMsgSend39(40u, 47u, 54u, 61u); }, {40u, 47u, 54u, 61u}},
    {40, [] { return CharMsgSend40(); }, {}},
    {41, [] { return CharMsgSend41(42u); }, {42u}},
    {44, [] { return CharMsgSend44(45u, 52u); }, {45u, 52u}},
    {46, [] { return CharMsgSend46(); }, {}},
    {47, [] { return CharCliSendMsg47(48u); }, {48u}},
    {48, [] { return CharCliSendMsg48(49u); }, {49u}},
    {49, [] { return CharCliSendMsg49(50u, 57u); }, {50u, 57u}},
    {50, [] { return CharCliSendMsg50(1u); }, {1u}},
    {51, [] { return CharMsgSend51(2u); }, {2u}},
    {53, [] { return CharMsgSend53(4u, 11u, 18u); }, {4u, 11u, 18u}},
    {56, [] { return CharMsgSend56(7u, 14u, 21u, 28u, 35u, 42u, 49u, 56u); }, {7u, 14u, 21u, 28u, 35u, 42u, 49u, 56u}},
    {57, [] { return CharMsgSend57(8u, 15u); }, {8u, 15u}},
    {59, [] { return CharMsgSend59(10u); }, {10u}},
    {60, [] { return CharMsgSend60(11u); }, {11u}},
    {61, [] { return CharMsgSend61(1.5f, 2.25f, 19u, 3.5f, 4.25f, 33u); }, {F(1.5f), F(2.25f), 19u, F(3.5f), F(4.25f), 33u}},
    {62, [] { return CharMsgSend62(1.5f, 2.25f, 20u); }, {F(1.5f), F(2.25f), 20u}},
    {63, [] { return CharMsgSend63(14u, 21u); }, {14u, 21u}},
    {64, [] { return CharCliSendMsg64(15u, 22u); }, {15u, 22u}},
    {65, [] { return CharCliSendMsg65(16u, 23u); }, {16u, 23u}},
    {66, [] { return CharCliSendMsg66(17u); }, {17u}},
    {67, [] { return CharCliSendMsg67(18u); }, {18u}},
    {68, [] { return CharCliSendMsg68(19u); }, {19u}},
    {70, [] { return CharMsgSend70(21u, 28u, 35u, 42u); }, {21u, 28u, 35u, 42u}},
    {71, [] { return CharMsgSend71(1.5f, 2.25f, 29u); }, {F(1.5f), F(2.25f), 29u}},
    {72, [] { return CharMsgSend72(1.5f, 2.25f, 30u); }, {F(1.5f), F(2.25f), 30u}},
    {73, [] { return CharMsgSend73(24u); }, {24u}},
    {75, [] { return CharMsgSend75(26u); }, {26u}},
    {79, [] { return CharCliSendMsg79(30u, 37u, 44u); }, {30u, 37u, 44u}},
    {80, [] { return CharCliSendMsg80(31u, 38u, 45u, 52u); }, {31u, 38u, 45u, 52u}},
    {81, [] { return CharMsgSend81(32u, 39u); }, {32u, 39u}},
    {82, [] { return CharMsgSend82(33u, 40u); }, {33u, 40u}},
    {83, [] { return CharMsgSend83(34u); }, {34u}},
    {85, [] { return CharCliSendMsg85(36u); }, {36u}},
    {87, [] { return CharCliSendMsg87(38u, 45u); }, {38u, 45u}},
    {88, [] { return CharCliSendMsg88(39u); }, {39u}},
    {89, [] { return CharCliSendMsg89(); }, {}},
    {90, [] { return CharCliSendMsg90(); }, {}},
    {91, [] { return CharCliSendMsg91(42u); }, {42u}},
    {92, [] { return CharCliSendMsg92(43u, 50u, 57u, 64u); }, {43u, 50u, 57u, 64u}},
    {94, [] { return CharCliSendMsg94(45u, 52u, 59u, 66u, 73u); }, {45u, 52u, 59u, 66u, 73u}},
    {95, [] { return CharCliSendMsg95(46u, 53u, 60u, 67u); }, {46u, 53u, 60u, 67u}},
    {96, [] { return CharCliSendMsg96(47u, 54u); }, {47u, 54u}},
    {193, [] { return CharCliSendMsg193(44u, 51u); }, {44u, 51u}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Request(c.id, c.send), c.words) << c.id;
}

std::vector<uint32_t> Padded(std::vector<uint32_t> words, size_t room) {
    words.resize(room, 0);
    return words;
}

std::vector<uint32_t> Concat(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const std::vector<uint32_t>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_F(CharMsgTest, ListRequests) {
    const uint32_t items[] = {11, 12, 13};
    // 74 without quantity lists.
    EXPECT_EQ(Request(74, [&] { return CharMsgSendTransaction(2, 7, 3, items, nullptr, 500, 1, items, nullptr); }),
              Concat({{2, 7, 3}, Padded({11, 12, 13}, 16), {500, 1}, Padded({11}, 16)}));
    // 77 with one receive list: every give item has quantity 1.
    const uint8_t qty[] = {4};
    std::vector<uint32_t> words =
        Request(77, [&] { return CharMsgSendTransaction(2, 7, 3, items, nullptr, 500, 1, items + 2, qty); });
    EXPECT_EQ(words, Concat({{2, 7, 3}, Padded({11, 12, 13}, 16), {3, 0x010101, 0, 0, 0}, {500, 1},
                             Padded({13}, 16), {1, 4, 0, 0, 0}}));
    EXPECT_EQ(Request(76, [&] { return CharMsgSend76(9, 2, 7, 0, nullptr, 5, 0, nullptr); }),
              Concat({{1, 2, 7, 0}, Padded({}, 16), {5, 0}, Padded({}, 16)}));

    // 16 with 20 entries sends 16.
    std::vector<uint32_t> twenty;
    for (uint32_t i = 0; i < 20; ++i)
        twenty.push_back(i + 1);
    words = Request(16, [&] { return CharCliAttribSendSet(3, 20, twenty.data(), 20, twenty.data()); });
    std::vector<uint32_t> sixteen(twenty.begin(), twenty.begin() + 16);
    EXPECT_EQ(words, Concat({{3, 16}, sixteen, {16}, sixteen}));
    // 93 with 9 skills sends 8.
    words = Request(93, [&] { return CharCliSendMsg93(3, 9, twenty.data()); });
    EXPECT_EQ(words, Concat({{3, 8}, {1, 2, 3, 4, 5, 6, 7, 8}}));
    // 43 without knots, then with one.
    EXPECT_EQ(Request(43, [] { return CharCliSendMsg43(6, 0, nullptr); }), Concat({{6, 0}, Padded({}, 16)}));
    const CharCliKnot knot = {1, -1};
    EXPECT_EQ(Request(43, [&] { return CharCliSendMsg43(6, 1, &knot); }),
              Concat({{6, 1}, Padded({0xFFFF0001u}, 16)}));
    const uint32_t values[] = {8, 9};
    EXPECT_EQ(Request(52, [&] { return CharMsgSend52(1, 2, 2, values); }), (std::vector<uint32_t>{1, 2, 2, 8, 9, 0, 0}));
    const uint8_t prefs[] = {1, 2, 3, 4, 5};
    words = Request(69, [&] { return CharMsgSend69(5, prefs); });
    ASSERT_EQ(words.size(), 65u);
    EXPECT_EQ(words[0], 5u);
    EXPECT_EQ(words[1], 0x04030201u);
    EXPECT_EQ(words[2], 5u);
}

TEST_F(CharMsgTest, TextRequestsAreCut) {
    MsgStandInRecord record;
    std::u16string longName(40, u'n');
    Run([&] { CharMsgSend54(3, longName.c_str(), u"ABCDEFGH"); });
    ASSERT_TRUE(m_script->Expect(54, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 3u);
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 8, 32), std::u16string(31, u'n'));
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 8 + 64, 6), u"ABCDE");
    Run([&] { CharCliSendVote(u"Pat", 1); });
    ASSERT_TRUE(m_script->Expect(192, &record));
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 4, 32), u"Pat");
    EXPECT_EQ(GcTestRecordU32(record, 4 + 64), 1u);
    Run([&] { CharMsgSend78(2, u"hello"); });
    ASSERT_TRUE(m_script->Expect(78, &record));
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 8, 122), u"hello");
}

TEST_F(CharMsgTest, MapKindRules) {
    const CharCliPointValue point = {1.5f, 2.5f, 9};
    auto all = [&] {
        bool sent[4];
        Run([&] {
            sent[0] = CharCliSendMsg26(4, point);
            sent[1] = CharCliSendMsg27(point);
            sent[2] = CharCliHeroSendMsg30(5);
            sent[3] = CharCliSendHeroMsg31(38);
        });
        return std::vector<bool>(sent, sent + 4);
    };
    EXPECT_EQ(all(), (std::vector<bool>{false, false, false, false}));  // no map yet
    EXPECT_TRUE(m_script->NothingSent());
    SetMap(MISSION_MAP_GAME);
    EXPECT_EQ(all(), (std::vector<bool>{true, true, false, false}));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(26, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 4u);
    EXPECT_EQ(GcTestRecordU32(record, 8), F(1.5f));
    EXPECT_EQ(GcTestRecordU32(record, 16), 9u);
    ASSERT_TRUE(m_script->Expect(27, &record));
    SetMap(MISSION_MAP_OUTPOST);
    EXPECT_EQ(all(), (std::vector<bool>{false, false, true, true}));
    ASSERT_TRUE(m_script->Expect(30, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 5u);
    ASSERT_TRUE(m_script->Expect(31, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 38u);

    EXPECT_EQ(Request(21, [] { return CharCliAgentSetAiMode(3, 2); }), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(Request(25, [] { return CharCliSendSkillHotkey(3, 7); }), (std::vector<uint32_t>{3, 7}));
}

TEST_F(CharMsgTest, HeroLooks) {
    // On an outpost 31 goes first, then 86 with index + 1; elsewhere only 86.
    SetMap(MISSION_MAP_OUTPOST);
    EXPECT_EQ(Request(31, [] { return CharCliHeroSetLook(4, 0); }), (std::vector<uint32_t>{4}));
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(86, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 4u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 1u);
    SetMap(MISSION_MAP_GAME);
    EXPECT_EQ(Request(86, [] { return CharCliHeroClearLook(4); }), (std::vector<uint32_t>{4, 0}));
    EXPECT_EQ(Request(86, [] { return CharCliHeroSetLook(4, 2); }), (std::vector<uint32_t>{4, 3}));
}

TEST(CharMsgDeathTest, CallersMisuseStops) {
    const CharCliKnot knots[17] = {};
    const uint32_t items[17] = {};
    EXPECT_DEATH(CharCliAgentSetAiMode(1, 3), "mode < CHAR_AI_MODES");
    EXPECT_DEATH(CharCliSendSkillHotkey(1, 8), "hotKey < CHAR_SKILL_HOTKEYS");
    EXPECT_DEATH(CharCliHeroSendMsg30(0), "hero != HERO_UNUSED");
    EXPECT_DEATH(CharCliHeroSendMsg30(38), "hero < HEROES");
    EXPECT_DEATH(CharCliSendHeroMsg31(39), "hero <= HEROES");
    EXPECT_DEATH(CharCliSendMsg43(1, 17, knots), "knotCount <= arrsize");
    EXPECT_DEATH(CharMsgSendTransaction(0, 0, 17, items, nullptr, 0, 0, nullptr, nullptr),
                 "giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    EXPECT_DEATH(CharMsgSend69(257, nullptr), "bytes <= sizeof");
}

}  // namespace
