// The state modules' pattern: registration stops on a broken table at start-up, and the
// record limits hold on the game link to a stand-in server on loopback: an empty array
// sends only its count, a request string is cut to its room, a server string must leave room
// for its terminator and a repeat count above its maximum closes the link before any handler
// runs. Without a game connection, or before it is enciphered, a request is not sent and the
// send says so.

#include "Net/Msg/MsgModule.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Net/Cli/GcGameCmd.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/MsgTestRecord.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A module of the test's own, with ids apart from the link's core messages.
constexpr unsigned TEST_CS_LIST = 100;     // {count<=4 of u32, u32 after}
constexpr unsigned TEST_CS_NAME = 101;     // {wstr[8]}
constexpr unsigned TEST_SC_NAME = 100;     // {wstr[8], u32 after}
constexpr unsigned TEST_SC_REPEAT = 101;   // {repeat<=3 {u32}}
constexpr unsigned TEST_SC_REFUSED = 102;  // {u32 value}: the handler refuses it with a drop
constexpr unsigned TEST_NAME_CHARS = 8;
constexpr unsigned TEST_LIST_MAX = 4;
constexpr unsigned TEST_REPEAT_MAX = 3;

const MsgField s_csList[] = {TEST_CS_LIST, MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, TEST_LIST_MAX),
                             MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};
const MsgField s_csName[] = {TEST_CS_NAME, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, TEST_NAME_CHARS)};
const MsgField s_scName[] = {TEST_SC_NAME, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, TEST_NAME_CHARS),
                             MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};
const MsgField s_scRepeat[] = {TEST_SC_REPEAT, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, TEST_REPEAT_MAX),
                               MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};
const MsgField s_scRefused[] = {TEST_SC_REFUSED, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};

struct Received {
    unsigned id;
    std::vector<uint8_t> record;
};
std::vector<Received> s_received;

int Keep(const void* record, void*) {
    uint32_t id = MsgModuleRecordU32(record, 0);
    const MsgField* fields = id == TEST_SC_NAME ? s_scName : s_scRepeat;
    unsigned bytes = MsgTestRecordBytes(fields, 3);
    s_received.push_back({id, std::vector<uint8_t>((const uint8_t*)record, (const uint8_t*)record + bytes)});
    return 1;
}

int Refuse(const void* record, void*) {
    return MsgModuleDrop("TestOnRefused", TEST_SC_REFUSED, "value", MsgModuleRecordU32(record, 1));
}

const MsgSendDef s_send[] = {{s_csList, 4}, {s_csName, 2}};
const MsgRecvDef s_recv[] = {{s_scName, 3, Keep}, {s_scRepeat, 3, Keep}, {s_scRefused, 2, Refuse}};

void RegisterTestModule() {
    static bool s_registered;
    if (!s_registered)
        MsgModuleRegister(s_send, 2, s_recv, 3);
    s_registered = true;
}

// Registration

TEST(MsgModuleRegisterTest, BrokenTablesStopStartUp) {
    static const MsgField core10[] = {GC_GAME_SC_LINK_RESULT, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};
    static const MsgField ok[] = {200};
    static const MsgRecvDef twice[] = {{ok, 1, Keep}};
    static const MsgRecvDef noHandler[] = {{ok, 1, nullptr}};
    static const MsgRecvDef empty[] = {{ok, 0, Keep}};
    static const MsgRecvDef clash[] = {{core10, 2, Keep}};
    // Two modules with one server-message id: the second stops.
    EXPECT_ASSERT(
        {
            MsgModuleRegister(nullptr, 0, twice, 1);
            MsgModuleRegister(nullptr, 0, twice, 1);
        },
        "!dst->count");
    EXPECT_ASSERT(
        {
            GcGameRegisterProtocol();
            MsgModuleRegister(nullptr, 0, clash, 1);
        },
        "!dst->count");
    EXPECT_ASSERT(MsgModuleRegister(nullptr, 0, noHandler, 1), "src->dispatch");
    EXPECT_ASSERT(MsgModuleRegister(nullptr, 0, empty, 1), "msgs[i].count");
    static const MsgField sendTwice[] = {201};
    static const MsgSendDef sends[] = {{sendTwice, 1}, {sendTwice, 1}};
    EXPECT_ASSERT(MsgModuleRegister(sends, 2, nullptr, 0), "!dst->count");
}

void* NewState() {
    return new int(7);
}
void FreeState(void* state) {
    delete (int*)state;
}

TEST(MsgModuleRegisterTest, SlotStateComesWithEachContext) {
    // The slot of a module this test program has none of.
    constexpr unsigned slot = 23;
    MsgModuleRegisterSlot(slot, NewState, FreeState);
    EXPECT_ASSERT(MsgModuleRegisterSlot(slot, NewState, FreeState), "!(s_slots & (1u << slot))");
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    EXPECT_EQ(*(int*)MsgModuleGetState(slot), 7);
    PropContextSet(previous);
    PropContextDestroy(context);
    // A context without the state is the program's mistake.
    EXPECT_ASSERT(
        {
            PropContextSet(PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT));
            MsgModuleGetState(slot);
        },
        "state");
}

TEST(MsgModuleSendTest, NoGameConnectionSendsNothingAndSaysSo) {
    ASSERT_EQ(MsgModuleGetConnection(), nullptr);
    uint32_t record[] = {TEST_CS_NAME, 0, 0, 0, 0};
    EXPECT_FALSE(MsgModuleSend(sizeof(record), record));
}

// Records on the game link

class MsgModuleLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestModule();
        s_received.clear();
    }
};

// The request record of TEST_CS_LIST: count, room for 4 words, the word after.
struct ListRecord {
    uint32_t id = TEST_CS_LIST;
    uint32_t count = 0;
    uint32_t items[TEST_LIST_MAX] = {};
    uint32_t after = 0;
};

struct NameRecord {
    uint32_t id = TEST_CS_NAME;
    char16_t name[TEST_NAME_CHARS] = {};
};

TEST_F(MsgModuleLinkTest, RequestRecordsKeepTheirLimits) {
    GameMsgScript script(s_send, 2, s_recv, 3);
    ASSERT_TRUE(script.Connect());

    // An empty array: only its count goes out, and the field after it still arrives whole.
    ListRecord empty;
    empty.items[0] = 0xdead;  // room that must not be sent
    empty.after = 0x1234;
    ListRecord two;
    two.count = 2;
    two.items[0] = 5;
    two.items[1] = 6;
    two.after = 0x5678;
    // A name of the room's size or more is cut to one less, terminated.
    NameRecord longName;
    StrCopy(longName.name, u"abcdefghijk", TEST_NAME_CHARS);
    bool sent[3] = {};
    script.Run([&] {
        sent[0] = MsgModuleSend(sizeof(empty), &empty);
        sent[1] = MsgModuleSend(sizeof(two), &two);
        sent[2] = MsgModuleSend(sizeof(longName), &longName);
    });
    EXPECT_TRUE(sent[0] && sent[1] && sent[2]);

    MsgStandInRecord record;
    ASSERT_TRUE(script.Expect(TEST_CS_LIST, &record));
    ASSERT_EQ(record.bytes.size(), sizeof(ListRecord));
    EXPECT_EQ(GcTestRecordU32(record, 4), 0u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 0u) << "the room of an empty array went out";
    EXPECT_EQ(GcTestRecordU32(record, 24), 0x1234u);
    ASSERT_TRUE(script.Expect(TEST_CS_LIST, &record));
    EXPECT_EQ(GcTestRecordU32(record, 4), 2u);
    EXPECT_EQ(GcTestRecordU32(record, 8), 5u);
    EXPECT_EQ(GcTestRecordU32(record, 12), 6u);
    EXPECT_EQ(GcTestRecordU32(record, 24), 0x5678u);
    ASSERT_TRUE(script.Expect(TEST_CS_NAME, &record));
    EXPECT_EQ(GcTestRecordString(record.bytes.data() + 4, TEST_NAME_CHARS), u"abcdefg");
}

// Bytes of a server message as they stand on the wire, id first.
std::vector<uint8_t> Wire(std::initializer_list<uint8_t> bytes) {
    return std::vector<uint8_t>(bytes);
}

TEST_F(MsgModuleLinkTest, ServerStringLeavesRoomForItsTerminator) {
    GameMsgScript script(s_send, 2, s_recv, 3);
    ASSERT_TRUE(script.Connect());
    // Seven characters fit a room of eight: the handler sees them terminated.
    script.Send({TEST_SC_NAME, (MsgWord)u"1234567", 99});
    ASSERT_TRUE(script.App().PumpUntil([] { return !s_received.empty(); }));
    ASSERT_EQ(s_received[0].id, TEST_SC_NAME);
    const uint8_t* record = s_received[0].record.data();
    EXPECT_EQ(GcTestRecordString(record + 4, TEST_NAME_CHARS), u"1234567");
    EXPECT_EQ(record[4 + 14] | record[4 + 15], 0) << "no terminator";
    EXPECT_EQ(MsgModuleRecordU32(record, 5), 99u);

    // Eight leave none: the link ends and the handler never runs.
    TestLogLines log;
    std::vector<uint8_t> eight = Wire({TEST_SC_NAME, 0, TEST_NAME_CHARS, 0});
    eight.resize(eight.size() + 2 * TEST_NAME_CHARS + 4, 'x');
    script.Game().Server().SendPlain(0, eight.data(), (unsigned)eight.size());
    ASSERT_TRUE(script.WaitClosed());
    EXPECT_EQ(s_received.size(), 1u);
    std::vector<std::string> errors = log.ReadErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "StringTooLong - msgId = {100}"), errors.end());
}

TEST_F(MsgModuleLinkTest, RepeatAboveItsMaximumClosesTheLinkFirst) {
    GameMsgScript script(s_send, 2, s_recv, 3);
    ASSERT_TRUE(script.Connect());
    // The most repeats pass.
    script.Send({TEST_SC_REPEAT, TEST_REPEAT_MAX, 1, 2, 3});
    ASSERT_TRUE(script.App().PumpUntil([] { return !s_received.empty(); }));
    EXPECT_EQ(MsgModuleRecordU32(s_received[0].record.data(), 1), TEST_REPEAT_MAX);
    EXPECT_EQ(MsgModuleRecordU32(s_received[0].record.data(), 4), 3u);
    // One more, with its items all there: no handler runs.
    std::vector<uint8_t> over = Wire({TEST_SC_REPEAT, 0, TEST_REPEAT_MAX + 1});
    over.resize(over.size() + 4 * (TEST_REPEAT_MAX + 1), 1);
    script.Game().Server().SendPlain(0, over.data(), (unsigned)over.size());
    ASSERT_TRUE(script.WaitClosed());
    EXPECT_EQ(s_received.size(), 1u);
}

TEST_F(MsgModuleLinkTest, DroppedMessageIsLoggedAndTheLinkStays) {
    GameMsgScript script(s_send, 2, s_recv, 3);
    ASSERT_TRUE(script.Connect());
    TestLogLines log;
    script.Send({TEST_SC_REFUSED, 77});
    script.Send({TEST_SC_NAME, (MsgWord)u"after", 1});
    ASSERT_TRUE(script.App().PumpUntil([] { return !s_received.empty(); }));
    std::vector<std::string> errors = log.ReadErrors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "TestOnRefused: message 102, value = 77: dropped"),
              errors.end());
    EXPECT_FALSE(script.Game().Server().WaitClosed(0, 0));
}

TEST_F(MsgModuleLinkTest, RequestBeforeEncipherIsNotSent) {
    MsgStandInOptions silent;
    silent.answer = MsgStandInAnswer::SILENT;
    GameMsgScript script(s_send, 2, s_recv, 3, silent);
    ASSERT_TRUE(script.Connect());
    bool sent = true;
    NameRecord name;
    script.Run([&] {
        ASSERT_NE(MsgModuleGetConnection(), nullptr);
        sent = MsgModuleSend(sizeof(name), &name);
    });
    EXPECT_FALSE(sent);
}

}  // namespace
