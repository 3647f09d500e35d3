#include "Net/Msg/MsgChannel.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

// Protocols of their own, so that no test sees another's tables.
constexpr unsigned PROTOCOL_RULES = 40;
constexpr unsigned PROTOCOL_IDS = 41;
constexpr unsigned PROTOCOL_LIMITS = 42;
static int s_owner;

static int Accept(const void*, void*) {
    return 1;
}

static const MsgField ID12_A[] = {12, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField ID12_B[] = {12, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)};
static const MsgField BYTES600[] = {1, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 600)};
static const MsgField COUNT_THEN_INT[] = {1, MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 8), MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)};
static const MsgField COUNT_LAST[] = {1, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 8)};
static const MsgField REPEAT128[] = {1, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 128), MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField REPEAT129[] = {1, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 129), MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField REPEAT_TWICE[] = {1, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 2), MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
                                        MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 2), MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField REPEAT_LAST[] = {1, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 2)};
static const MsgField ARRAY_ALONE[] = {1, MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)};
static const MsgField INT0[] = {1, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 0)};
static const MsgField INT5[] = {1, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 5)};
static const MsgField STRING_ODD[] = {1, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 7)};
static const MsgField STRING_INDEX0[] = {1, MSG_FIELD(MSG_FIELD_TYPE_STRING, 0, 8)};
static const MsgField STRING_LONG[] = {1, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 2050)};
static const MsgField TYPE13[] = {1, MSG_FIELD(13, 0, 1)};
static const MsgField OVER_BOUND[] = {1, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 4096), MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 4096),
                                      MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};

struct RuleCase {
    const char* name;
    const MsgField* fields;
    unsigned count;
    bool send;
    const char* expression;  // null: accepted
};

#define FIELDS(a) a, (unsigned)(sizeof(a) / sizeof(a[0]))

static const RuleCase RULE_CASES[] = {
    {"600-byte field in a client send table", FIELDS(BYTES600), true, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
    {"600-byte field in a client receive table", FIELDS(BYTES600), false, nullptr},
    {"count followed by an int", FIELDS(COUNT_THEN_INT), false, "!lastFieldMaxVarBytes"},
    {"count as the last field", FIELDS(COUNT_LAST), false, "!lastFieldMaxVarBytes"},
    {"repeat of 128", FIELDS(REPEAT128), false, nullptr},
    {"repeat of 129", FIELDS(REPEAT129), false, "structCount && (structCount <= MSG_FIELD_MAX_STRUCT_COUNT)"},
    {"two repeats", FIELDS(REPEAT_TWICE), false, "!structCmdStartBytes"},
    {"repeat with nothing after it", FIELDS(REPEAT_LAST), false, "structItemBytes"},
    {"array without a count", FIELDS(ARRAY_ALONE), false, "lastFieldMaxVarBytes && (lastFieldMaxVarBytes <= maxFieldBytes)"},
    {"int of 0 bytes", FIELDS(INT0), false, "cmdBytes && (cmdBytes <= maxFieldBytes)"},
    {"int of 5 bytes", FIELDS(INT5), false, "cmdBytes <= sizeof(dword)"},
    {"odd string size", FIELDS(STRING_ODD), false, "! (strChars & (sizeof(dword) / sizeof(wchar) - 1))"},
    {"string of byte elements", FIELDS(STRING_INDEX0), false, "1 << MSG_FIELD_INDEX_GET(cmds[i]) == sizeof(wchar)"},
    {"string over the field limit", FIELDS(STRING_LONG), false, "strChars && (strChars * sizeof(wchar) <= maxFieldBytes)"},
    {"type 13", FIELDS(TYPE13), false, "No valid case for switch variable 'cmds[i]'"},
    {"bound over 8192", FIELDS(OVER_BOUND), false, "bytes <= MSG_MAX_BUFFER_SIZE"},
};

class MsgChannelTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (unsigned protocol : {PROTOCOL_RULES, PROTOCOL_IDS, PROTOCOL_LIMITS, PROTOCOL_LIMITS | MSG_PROTOCOL_UNLIMITED}) {
            MsgChannelUnregister(protocol, nullptr);
            MsgChannelUnregister(protocol, &s_owner);
        }
    }
};

static void RegisterOne(unsigned protocol, const void* owner, const MsgField* fields, unsigned count, bool send) {
    MsgSendDef sendDef = {fields, count};
    MsgRecvDef recvDef = {fields, count, Accept};
    if (send)
        MsgChannelRegister(protocol, owner, &sendDef, 1, nullptr, 0);
    else
        MsgChannelRegister(protocol, owner, nullptr, 0, &recvDef, 1);
}

TEST_F(MsgChannelTest, RegistrationRules) {
    for (const RuleCase& rule : RULE_CASES) {
        SCOPED_TRACE(rule.name);
        if (rule.expression) {
            EXPECT_ASSERT(RegisterOne(PROTOCOL_RULES, nullptr, rule.fields, rule.count, rule.send), rule.expression);
            continue;
        }
        RegisterOne(PROTOCOL_RULES, nullptr, rule.fields, rule.count, rule.send);
        MsgChannel* channel = MsgChannelAcquire(PROTOCOL_RULES, nullptr, nullptr);
        ASSERT_TRUE(channel);
        EXPECT_TRUE(rule.send ? nullptr != MsgChannelGetSend(channel, rule.fields[0])
                              : nullptr != MsgChannelGetRecv(channel, rule.fields[0]));
        MsgChannelRelease(channel);
        MsgChannelUnregister(PROTOCOL_RULES, nullptr);
    }
}

TEST_F(MsgChannelTest, TableRules) {
    MsgRecvDef first = {FIELDS(ID12_A), Accept};
    MsgRecvDef second = {FIELDS(ID12_B), Accept};
    MsgRecvDef noHandler = {FIELDS(ID12_A), nullptr};
    MsgRecvDef empty = {ID12_A, 0, Accept};
    EXPECT_ASSERT((MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &first, 1),
                   MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &second, 1)),
                  "!dst->count");
    EXPECT_ASSERT(MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &noHandler, 1), "src->dispatch");
    EXPECT_ASSERT(MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &empty, 1), "msgs[i].count");

    // A connection holds the channel: its receive record must not change under it.
    MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &first, 1);
    MsgChannel* channel = MsgChannelAcquire(PROTOCOL_RULES, nullptr, nullptr);
    MsgRecvDef other = {FIELDS(BYTES600), Accept};
    EXPECT_ASSERT(MsgChannelRegister(PROTOCOL_RULES, nullptr, nullptr, 0, &other, 1), "channel->GetRefCount() == 1");
    EXPECT_ASSERT(MsgChannelGetSend(channel, 12), "messageId < channel->m_sendMsgs.Count()");
    MsgChannelRelease(channel);
}

TEST_F(MsgChannelTest, IdsIndexTheTables) {
    static const MsgField id3[] = {3, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
    static const MsgField id40[] = {40, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 100)};
    static const MsgField id7[] = {7};
    // Out of order, and from two calls, as modules do.
    MsgRecvDef recv[] = {{FIELDS(id40), Accept}, {FIELDS(id3), Accept}};
    MsgSendDef send[] = {{FIELDS(id7)}};
    MsgChannelRegister(PROTOCOL_IDS, nullptr, nullptr, 0, recv, 2);
    MsgChannelRegister(PROTOCOL_IDS, nullptr, send, 1, nullptr, 0);

    unsigned maxRecvBytes = 0;
    MsgChannel* channel = MsgChannelAcquire(PROTOCOL_IDS, nullptr, &maxRecvBytes);
    ASSERT_TRUE(channel);
    EXPECT_EQ(maxRecvBytes, 4u + 4 + 100);
    for (unsigned id = 0; id < 45; ++id) {
        const MsgRecvDef* def = MsgChannelGetRecv(channel, id);
        if (id == 3 || id == 40) {
            ASSERT_TRUE(def) << id;
            EXPECT_EQ(def->fields[0], id);
        } else {
            EXPECT_FALSE(def) << id;
        }
    }
    EXPECT_EQ(MsgChannelGetSend(channel, 7)->fields, id7);
    EXPECT_ASSERT(MsgChannelGetSend(channel, 3), "sendMsg->count");
    EXPECT_ASSERT(MsgChannelGetSend(channel, 8), "messageId < channel->m_sendMsgs.Count()");
    MsgChannelRelease(channel);

    // Another owner is another channel.
    unsigned otherBytes = 99;
    EXPECT_FALSE(MsgChannelAcquire(PROTOCOL_IDS, &s_owner, &otherBytes));
    EXPECT_EQ(otherBytes, 0u);

    // A connection's reference outlives the registry's.
    channel = MsgChannelAcquire(PROTOCOL_IDS, nullptr, nullptr);
    MsgChannelUnregister(PROTOCOL_IDS, nullptr);
    EXPECT_FALSE(MsgChannelAcquire(PROTOCOL_IDS, nullptr, nullptr));
    EXPECT_TRUE(MsgChannelGetRecv(channel, 40));
    MsgChannelRelease(channel);
}

// The side without an owner may send the owner at most 512 bytes per field.
TEST_F(MsgChannelTest, FieldLimitsFollowTheDirection) {
    struct {
        unsigned protocol;
        const void* owner;
        bool send;
        unsigned limit;
    } cases[] = {
        {PROTOCOL_LIMITS, nullptr, true, 512},
        {PROTOCOL_LIMITS, nullptr, false, 4096},
        {PROTOCOL_LIMITS, &s_owner, true, 4096},
        {PROTOCOL_LIMITS, &s_owner, false, 512},
        {PROTOCOL_LIMITS | MSG_PROTOCOL_UNLIMITED, nullptr, true, 4096},
        {PROTOCOL_LIMITS | MSG_PROTOCOL_UNLIMITED, &s_owner, false, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << (c.owner ? " owner" : " client") << (c.send ? " send" : " recv"));
        EXPECT_EQ(MsgChannelFieldLimit(c.protocol, c.owner, c.send), c.limit);
        if (c.limit == 512) {
            EXPECT_ASSERT(RegisterOne(c.protocol, c.owner, FIELDS(BYTES600), c.send), "cmdBytes && (cmdBytes <= maxFieldBytes)");
        } else {
            RegisterOne(c.protocol, c.owner, FIELDS(BYTES600), c.send);
            MsgChannelUnregister(c.protocol, c.owner);
        }
    }
}

TEST(MsgFieldsMaxBytes, Bounds) {
    static const MsgField idOnly[] = {1};
    static const MsgField words[] = {1, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0),
                                     MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_U32X3, 0, 0)};
    static const MsgField ints[] = {1, MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1), MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 3)};
    static const MsgField runs[] = {1, MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 7), MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, 9),
                                    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 6)};
    static const MsgField arrays[] = {1, MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, 5), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
                                      MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 3), MSG_FIELD(MSG_FIELD_TYPE_ARRAY_ALT, 0, 0)};
    static const MsgField repeat[] = {1, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 3),
                                      MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0), MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 4)};
    struct {
        const MsgField* fields;
        unsigned count;
        unsigned bytes;
    } cases[] = {
        {FIELDS(idOnly), 4},
        {FIELDS(words), 4 + 4 + 4 + 8 + 12},
        {FIELDS(ints), 4 + 4 + 4},
        {FIELDS(runs), 4 + 7 + 9 + 12},
        {FIELDS(arrays), 4 + 4 + 20 + 4 + 3},
        // The item (4 + 8 bytes) counts four times for a repeat of three.
        {FIELDS(repeat), 4 + 4 + 4 + 4 * 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsgFieldsMaxBytes(c.fields, c.count, MSG_FIELD_MAX_BYTES), c.bytes) << c.fields[c.count - 1];
}

}  // namespace
