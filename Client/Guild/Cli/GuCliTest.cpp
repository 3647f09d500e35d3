// The guild client against a scripted game server on loopback: guild records, the own guild,
// map holders, members, invitations, history and the alliance as the server's messages build
// them; the requests' rank gates and refusals as the server sees them; and the messages it
// drops.

#include "Client/Guild/Cli/GuCliAlliance.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliEvent.h"
#include "Client/Guild/Cli/GuCliInvite.h"
#include "Client/Guild/Cli/GuCliMember.h"

#include "Client/Comm/CommCli.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GameMsgScript.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string.h>
#include <string>
#include <vector>

namespace {

const bool s_registered = (MissionCliRegisterSlot(), GuildCliRegisterSlot(), GuildCliRegisterMessages(), true);

struct Heard {
    uint32_t id;
    uint32_t a = 0;
    uint32_t b = 0;
    std::u16string s{};
    std::u16string t{};
};
std::vector<Heard> s_heard;

std::u16string Text(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    Heard heard{msgId};
    const uint32_t* words = (const uint32_t*)param1;
    switch (msgId) {
        case UI_MSG_GUILD_RESULT:
        case UI_MSG_GUILD_FACTION:
        case UI_MSG_GUILD_SETTINGS:
            heard.a = words[0];
            heard.b = words[1];
            break;
        case UI_MSG_GUILD_PLAYER_STATUS:
        case UI_MSG_GUILD_HALL_CHANGED:
        case UI_MSG_GUILD_FIELD_D2:
        case UI_MSG_GUILD_FIELD_DD:
        case UI_MSG_GUILD_FIELD_DE:
        case UI_MSG_GUILD_MEMBER_REMOVED:
        case UI_MSG_GUILD_INVITE_REMOVED:
        case UI_MSG_GUILD_ALLIANCE_REMOVED:
            heard.a = words[0];
            break;
        case UI_MSG_GUILD_ALLIANCE_ADDED:
            heard.a = ((const GuildAllianceEntry*)param1)->guildIndex;
            heard.b = ((const GuildAllianceEntry*)param1)->rank;
            break;
        case UI_MSG_GUILD_MEMBER_ADDED:
            heard.s = Text(*(const char16_t* const*)param1);
            heard.a = GuildCliFindMemberByName(heard.s.c_str())->slot;
            break;
        case UI_MSG_GUILD_MEMBER_UPDATE:
            heard.s = Text(((const GuildCliUiMemberUpdate*)param1)->name);
            heard.a = ((const GuildCliUiMemberUpdate*)param1)->oldStatus;
            break;
        case UI_MSG_GUILD_INVITE_ADDED:
            heard.a = ((const GuildInvite*)param1)->slot;
            break;
        case UI_MSG_GUILD_HISTORY_EVENT:
            heard.a = ((const GuildEvent*)param1)->index;
            break;
        case UI_MSG_GUILD_RECORD:
        case UI_MSG_GUILD_RECORD_FULL:
            heard.a = ((const GuildCliUiRecord*)param1)->guild;
            break;
        case UI_MSG_GUILD_INFO:
            heard.s = Text(((const GuildCliUiInfo*)param1)->name);
            heard.t = Text(((const GuildCliUiInfo*)param1)->tag);
            break;
        case UI_MSG_GUILD_TEXT:
            heard.s = Text(((const GuildCliUiText*)param1)->motd);
            heard.t = Text(((const GuildCliUiText*)param1)->author);
            break;
        case UI_MSG_CHAT_MESSAGE: {
            const CommCliUiChat* chat = (const CommCliUiChat*)param1;
            heard.a = chat->channel;
            heard.s = Text(chat->text);
            break;
        }
        default:
            break;
    }
    s_heard.push_back(heard);
}

const uint32_t UI_IDS[] = {
    UI_MSG_GUILD_ALLIANCE_ADDED,  UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_ALLIANCE_REMOVED,
    UI_MSG_GUILD_CHANGED,         UI_MSG_GUILD_CONNECTED,        UI_MSG_GUILD_FACTION,
    UI_MSG_GUILD_FIELD_D2,        UI_MSG_GUILD_FIELD_DD,         UI_MSG_GUILD_FIELD_DE,
    UI_MSG_GUILD_HALL_CHANGED,    UI_MSG_GUILD_HISTORY_EVENT,    UI_MSG_GUILD_INFO,
    UI_MSG_GUILD_INVITE_ADDED,    UI_MSG_GUILD_INVITE_REMOVED,   UI_MSG_GUILD_MAP_UPDATE,
    UI_MSG_GUILD_MEMBER_ADDED,    UI_MSG_GUILD_MEMBER_REMOVED,   UI_MSG_GUILD_MEMBER_UPDATE,
    UI_MSG_GUILD_PLAYER_STATUS,   UI_MSG_GUILD_RESULT,           UI_MSG_GUILD_SETTINGS,
    UI_MSG_GUILD_TABARD_CHANGED,  UI_MSG_GUILD_TEXT,             UI_MSG_GUILD_RECORD,
    UI_MSG_GUILD_RECORD_FULL,     UI_MSG_CHAT_MESSAGE,
};

// GUID n: 16 bytes of n.
const uint8_t* Guid(uint8_t n) {
    static uint8_t s_guids[256][16];
    memset(s_guids[n], n, 16);
    return s_guids[n];
}

MsgWord W(const void* pointer) {
    return (MsgWord)pointer;
}

uint32_t Word(const MsgStandInRecord& record, unsigned byteOffset) {
    uint32_t value = 0;
    if (record.bytes.size() >= byteOffset + 4)
        memcpy(&value, record.bytes.data() + byteOffset, 4);
    return value;
}

std::u16string RecordText(const MsgStandInRecord& record, unsigned byteOffset) {
    std::u16string text;
    for (unsigned at = byteOffset; at + 2 <= record.bytes.size(); at += 2) {
        char16_t c;
        memcpy(&c, record.bytes.data() + at, 2);
        if (!c)
            break;
        text.push_back(c);
    }
    return text;
}

using Ids = std::vector<uint32_t>;

class GuildCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        unsigned sendCount, recvCount;
        const MsgSendDef* send = GuildCliGetSendTable(&sendCount);
        const MsgRecvDef* recv = GuildCliGetRecvTable(&recvCount);
        m_script = std::make_unique<GameMsgScript>(send, sendCount, recv, recvCount);
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        ASSERT_TRUE(m_script->Connect());
        Run([] { GuildCliResetAll(); });
        s_heard.clear();
        m_log.Read();
    }
    void TearDown() override {
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    template <class T>
    T Get(const std::function<T()>& fn) {
        T value{};
        Run([&] { value = fn(); });
        return value;
    }
    void Serve(std::initializer_list<MsgWord> words) {
        m_script->Send(words);
        ASSERT_TRUE(m_script->NothingSent());
    }
    Ids Told() {
        Ids ids;
        for (const Heard& heard : s_heard)
            ids.push_back(heard.id);
        s_heard.clear();
        return ids;
    }
    std::vector<std::string> Errors() { return m_log.ReadErrors(); }

    void Record(uint32_t index, uint8_t guid, const char16_t* name, uint32_t status = 50, uint32_t faction = 1,
                uint32_t points = 100, uint32_t flags = 0) {
        Serve({288, index, W(Guid(guid)), W(name), W(u"TAG"), status, 1, 2, 3, 4, 5, 600, 7, faction, points, flags});
    }
    void FullRecord(uint32_t index, uint8_t guid, uint32_t category, uint32_t value1, uint32_t value2,
                    uint32_t flags = 0) {
        Serve({289, index, W(Guid(guid)), W(u"Full"), W(u"FULL"), 30, category, 1, 2, 3, 4, 5, 600, 7, 2, 40, 33,
               value2, value1, flags});
    }
    // Guild 7 (GUID 7) made the own guild with the player at a rank.
    void OwnGuild(uint32_t rank = 5) {
        Record(7, 7, u"Oakheart");
        Serve({280, 7, W(Guid(7)), rank});
        s_heard.clear();
    }
    void Member(const char16_t* name, uint32_t rank = 1, const char16_t* character = u"", uint32_t status = 0) {
        Serve({295, W(name), W(character), W(u"Inviter"), W(u"note"), 0, 11, 0x00100200, status, rank});
    }
    void Invite(uint8_t guid, uint32_t kind) {
        Serve({291, W(Guid(guid)), W(u"Inviting"), W(u"INV"), W(u"Ann"), 1, 2, kind});
    }

    std::unique_ptr<GameMsgScript> m_script;
    TestLogLines m_log;
};

// State

TEST(GuildGuidHashTest, EveryByteAndPositionMovesTheHash) {
    const uint32_t* table = GuildGuidHashTable();
    uint32_t x = 0x47554c44;
    for (unsigned i = 0; i < 256; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ASSERT_EQ(table[i], x) << "the table is the documented generator's, entry " << i;
    }
    uint8_t base[16] = {};
    std::vector<uint32_t> hashes = {GuildGuidHash(base)};
    for (unsigned at = 0; at < 16; ++at) {
        for (unsigned value : {1u, 0x80u, 0xffu}) {
            uint8_t guid[16] = {};
            guid[at] = (uint8_t)value;
            hashes.push_back(GuildGuidHash(guid));
        }
    }
    std::vector<uint32_t> sorted = hashes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "one byte changed anywhere changes the hash";
    // The hash places records in slots by its low bits: 4,096 GUIDs over 1,024 slots stay spread.
    std::vector<unsigned> load(1024);
    for (uint32_t i = 0; i < 4096; ++i) {
        uint8_t guid[16] = {};
        memcpy(guid, &i, 4);
        ++load[GuildGuidHash(guid) & 1023];
    }
    EXPECT_LE(*std::max_element(load.begin(), load.end()), 16u);
}


TEST_F(GuildCliTest, IndexZeroReadsTheOwnGuildAndNoneWithoutOne) {
    Record(7, 7, u"Oakheart", 25, 2, 300, 1);
    struct Read {
        const char* what;
        std::function<uint32_t(uint32_t)> read;
        uint32_t none;
        uint32_t own;
    };
    const Read reads[] = {
        {"state", GuildCliGetRecordState, 0, 25},
        {"category", GuildCliGetCategory, GUILD_CATEGORY_NONE, GUILD_CATEGORY_NONE},
        {"value3", GuildCliGetValue3, 0, 0},
        {"flag 2", GuildCliTestFlag2, 0, 1},
        {"in alliance", GuildCliIsInAlliance, 0, 0},
        {"faction", [](uint32_t g) { uint32_t f, p; GuildCliGetGuildFaction(g, &f, &p); return f; }, 4, 2},
        {"points", [](uint32_t g) { uint32_t f, p; GuildCliGetGuildFaction(g, &f, &p); return p; }, 0, 300},
        {"name", [](uint32_t g) { return (uint32_t)(GuildCliGetName(g) ? GuildCliGetName(g)[0] : 0); }, 0, u'O'},
        {"tag", [](uint32_t g) { return (uint32_t)(GuildCliGetTag(g) ? GuildCliGetTag(g)[0] : 0); }, 0, u'T'},
        {"cape", [](uint32_t g) { return GuildCliGetGuild(g) ? GuildCliGetGuild(g)[5] : 0; }, 0, 600},
    };
    for (const Read& r : reads)
        EXPECT_EQ(Get<uint32_t>([&] { return r.read(0); }), r.none) << r.what << " without an own guild";
    Serve({280, 7, W(Guid(7)), 3});
    for (const Read& r : reads) {
        EXPECT_EQ(Get<uint32_t>([&] { return r.read(0); }), r.own) << r.what << " of the own guild";
        EXPECT_EQ(Get<uint32_t>([&] { return r.read(7); }), r.own) << r.what << " by index";
        EXPECT_EQ(Get<uint32_t>([&] { return r.read(8); }), r.none) << r.what << " of an empty index";
        EXPECT_EQ(Get<uint32_t>([&] { return r.read(60000); }), r.none) << r.what << " beyond the table";
    }
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerRank), 3u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerGuildIndex), 7u);
    EXPECT_EQ(Get<uint32_t>([] { return (uint32_t)!memcmp(GuildCliGetPlayerGuildGuid(), Guid(7), 16); }), 1u);
    Record(9, 9, u"Low", 19);
    EXPECT_EQ(Get<const uint32_t*>([] { return GuildCliGetGuild(9); }), nullptr) << "status 19 has no valid cape";
}

TEST_F(GuildCliTest, AnIndexReusedByAnotherGuidLosesWhatOnlyTheFullRecordSends) {
    struct Case {
        const char* what;
        uint8_t guid;
        uint32_t value1, value2, category, flags;
    };
    const Case cases[] = {
        {"same GUID keeps them", 5, 10, 20, 3, GUILD_FLAG_FULL | GUILD_FLAG_MARKED},
        {"another GUID loses them", 6, 0, 0, GUILD_CATEGORY_NONE, 0},
    };
    for (const Case& c : cases) {
        FullRecord(5, 5, 3, 10, 20, 1);
        Record(5, c.guid, u"Again");
        EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetValue1(5); }), c.value1) << c.what;
        EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetValue2(5); }), c.value2) << c.what;
        EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetCategory(5); }), c.category) << c.what;
        EXPECT_EQ(Get<uint32_t>([] { return IGuildCliGetGuild(IGuildCliGetContext(), 5)->flags; }), c.flags) << c.what;
        EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetValue3(5); }), 0u) << c.what << ": 288 sets value3 to 0";
    }
    Serve({288, 3, W(Guid(3)), W(u"HostGuild"), W(u"HOSTX"), 10, 1, 2, 3, 4, 5, 6, 7, 4, 0, 2});
    EXPECT_EQ(Get<uint32_t>(GuildCliGetHostGuildIndex), 3u);
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetTag(3)); }), u"HOST") << "tags keep 4 characters";
    EXPECT_EQ(Get<uint32_t>([] { return IGuildCliFindGuildByGuid(IGuildCliGetContext(), Guid(6))->index; }), 5u);
    EXPECT_EQ(Get<const GuildCliGuild*>([] { return IGuildCliFindGuildByGuid(IGuildCliGetContext(), Guid(5)); }),
              nullptr)
        << "the record moved to its new GUID's hash slot";
}

TEST_F(GuildCliTest, MapHoldersArriveInBatches) {
    auto holder = [&](uint32_t mapId, uint32_t side) {
        m_script->Send({282, mapId, 9, side, 100, W(u"Holder"), W(u"HLD"), 1, 2, 3, 4, 5, 6, 7});
    };
    holder(300, 0);
    holder(100, 1);
    holder(200, 2);
    Serve({283, 77, 4});
    EXPECT_EQ(Told(), Ids{UI_MSG_GUILD_MAP_UPDATE});
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMapHolderValue), 4u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliFindEntry(200) ? GuildCliFindEntry(200)->side : 99; }), 2u)
        << "another side is kept";
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetMapHolderCount(0) + GuildCliGetMapHolderCount(1); }), 2u)
        << "but counted under neither side";
    EXPECT_EQ(Get<const GuildMapHolder*>([] { return GuildCliFindEntry(150); }), nullptr);
    Run([] {
        const GuildMapHolders& h = IGuildCliGetContext()->mapHolders;
        ASSERT_EQ(h.entries.size(), 3u);
        EXPECT_TRUE(h.entries[0].mapId == 100 && h.entries[1].mapId == 200 && h.entries[2].mapId == 300);
    });

    holder(50, 0);
    holder(60, 0);
    Serve({281});
    EXPECT_EQ(Get<uint32_t>([] { return (uint32_t)IGuildCliGetContext()->mapHolders.entries.size(); }), 2u)
        << "a 282 after a 283 starts a batch; without a 283 they keep appending";
    EXPECT_NE(Get<const GuildMapHolder*>([] { return GuildCliFindEntry(60); }), nullptr) << "found while unsorted";
    for (uint32_t i = 2; i < GUILD_MAP_HOLDERS_MAX + 5; ++i)
        holder(1000 + i, 1);
    Serve({283, 0, 0});
    EXPECT_EQ(Get<uint32_t>([] { return (uint32_t)IGuildCliGetContext()->mapHolders.entries.size(); }),
              GUILD_MAP_HOLDERS_MAX);
    EXPECT_EQ(Errors().size(), 5u) << "each holder past the cap is refused";
}

TEST_F(GuildCliTest, TheHallOpensAtStatusForty) {
    const uint32_t cases[][2] = {{39, GUILD_NO_MAP}, {40, 12}, {90, 12}};
    for (const auto& c : cases) {
        Record(7, 7, u"Oakheart", c[0]);
        Serve({280, 7, W(Guid(7)), 5});
        Serve({302, 12});
        EXPECT_EQ(Get<uint32_t>(GuildCliGetHallMapId), c[1]) << "status " << c[0];
    }
    Serve({281});
    EXPECT_EQ(Get<uint32_t>(GuildCliGetHallMapId), GUILD_NO_MAP);
}

TEST_F(GuildCliTest, MessagesNamingAMissingRecordAreDropped) {
    OwnGuild(5);
    struct Case {
        std::function<void(GameMsgScript&)> send;
        const char* line;
    };
    const Case cases[] = {
        {[](GameMsgScript& s) { s.Send({280, 9, W(Guid(9)), 1}); },
         "GuildCliOwnGuild: message 280, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({286, 9, 1}); },
         "GuildCliSetValue3: message 286, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({290, 9, 1, 2}); },
         "GuildCliSetFaction: message 290, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({293, 9, 1}); },
         "GuildCliSetValue1: message 293, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({294, 9, 1}); },
         "GuildCliSetStatus: message 294, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({304, 9, 1}); },
         "GuildCliSetValue2: message 304, guild without a record = 9: dropped"},
        {[](GameMsgScript& s) { s.Send({278, 9, W(Guid(9)), 2, 0}); }, "Guild: 9 Rank: 2"},
    };
    for (const Case& c : cases) {
        c.send(*m_script);
        ASSERT_TRUE(m_script->NothingSent());
        EXPECT_EQ(Errors(), std::vector<std::string>{c.line});
        EXPECT_EQ(Told(), Ids{}) << c.line;
    }
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerGuildIndex), 7u) << "the own guild stays";
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerRank), 5u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 7u);
}

// Messages

TEST_F(GuildCliTest, OneFieldMessagesAnnounceOnlyForTheOwnGuild) {
    OwnGuild();
    Record(8, 8, u"Other");
    s_heard.clear();
    struct Case {
        uint32_t id;
        uint32_t ui;
        std::function<uint32_t(uint32_t)> read;
    };
    const Case cases[] = {
        {286, UI_MSG_GUILD_FIELD_D2, GuildCliGetValue3},
        {293, UI_MSG_GUILD_FIELD_DD, GuildCliGetValue1},
        {304, UI_MSG_GUILD_FIELD_DE, GuildCliGetValue2},
    };
    for (const Case& c : cases) {
        Serve({c.id, 8, 41});
        EXPECT_EQ(Told(), Ids{}) << c.id;
        Serve({c.id, 7, 42});
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].a, 42u);
        EXPECT_EQ(Told(), Ids{c.ui});
        EXPECT_EQ(Get<uint32_t>([&] { return c.read(8); }), 41u);
        EXPECT_EQ(Get<uint32_t>([&] { return c.read(0); }), 42u);
    }
    Serve({290, 7, 3, 900});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].a, 3u);
    EXPECT_EQ(s_heard[0].b, 900u);
    Told();
    Serve({294, 8, 61});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_SETTINGS && s_heard[0].a == 8 && s_heard[0].b == 61);
    Told();
    Serve({306, 1234, 9});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_RESULT && s_heard[0].a == 1234 && s_heard[0].b == 9);
    Told();
    Serve({284});
    Serve({284});
    Serve({308});
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_CONNECTED, UI_MSG_GUILD_CONNECTED, UI_MSG_GUILD_TABARD_CHANGED}));
    EXPECT_EQ(Get<uint32_t>(GuildCliIsConnected), 1u);
}

TEST_F(GuildCliTest, TheConnectValueKeepsTheLargestUntilZero) {
    const uint32_t steps[][2] = {{5, 5}, {3, 5}, {9, 9}, {0, 0}, {2, 2}};
    for (const auto& step : steps) {
        Serve({307, step[0]});
        EXPECT_EQ(Get<uint32_t>(GuildCliGetConnectValue), step[1]) << "after " << step[0];
    }
    EXPECT_EQ(Told(), Ids{});
    Serve({305});
    EXPECT_EQ(Get<uint32_t>(GuildCliGetConnectValue), 0u);
}

TEST_F(GuildCliTest, TheMessageOfTheDayGoesToTheChatUnlessEmpty) {
    struct Case {
        const char16_t* text;
        const char16_t* author;
        bool chat;
        const char16_t* shownAuthor;
    };
    const Case cases[] = {
        {u"Raid at nine", u"Ann", true, u"Ann"},
        {u"", u"Ann", false, u""},
    };
    for (const Case& c : cases) {
        Serve({303, W(c.text), W(c.author)});
        std::vector<Heard> heard = s_heard;
        s_heard.clear();
        ASSERT_EQ(heard.size(), c.chat ? 2u : 1u);
        if (c.chat) {
            EXPECT_EQ(heard[0].id, (uint32_t)UI_MSG_CHAT_MESSAGE);
            EXPECT_EQ(heard[0].a, COMM_CHANNEL_NOTICE);
            EXPECT_NE(heard[0].s.find(c.text), std::u16string::npos) << "the text is in the chat line";
            EXPECT_NE(heard[0].s.find(c.author), std::u16string::npos);
        }
        EXPECT_EQ(heard.back().id, (uint32_t)UI_MSG_GUILD_TEXT);
        EXPECT_EQ(heard.back().s, c.text);
        EXPECT_EQ(heard.back().t, c.shownAuthor);
        EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetMotd()); }), c.text);
        EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetMotdAuthor()); }), c.shownAuthor);
    }
}

// Requests

struct Gate {
    const char* what;
    unsigned id;
    uint32_t minRank;
    bool exact;
    std::function<void(uint32_t cookie)> call;
};

TEST_F(GuildCliTest, RankGatesReadTheRankOfTheLastStatusMessage) {
    OwnGuild(0);
    const Gate gates[] = {
        {"179", 179, 5, false, [](uint32_t k) { GuildCliRequest179(u"Bob", k); }},
        {"180", 180, 5, true, [](uint32_t k) { GuildCliRequest180(u"Bob", k); }},
        {"181 guild", 181, 5, false, [](uint32_t k) { GuildCliInviteGuild(u"Elm", k); }},
        {"181 member", 181, 4, false, [](uint32_t k) { GuildCliInviteMember(u"Bob", k); }},
        {"181 guest", 181, 4, false, [](uint32_t k) { GuildCliInviteGuest(u"Bob", k); }},
        {"184", 184, 4, false, [](uint32_t k) { GuildCliRequest184(u"Bob", k); }},
        {"185", 185, 5, false, [](uint32_t k) { GuildCliRequest185(3, k); }},
        {"186", 186, 4, false, [](uint32_t k) { GuildCliRequest186(u"Bob", k); }},
        {"187", 187, 0, false, [](uint32_t k) { GuildCliRequest187(k); }},
        {"189", 189, 4, false, [](uint32_t k) { GuildCliRequest189(u"Bob", k); }},
        {"190", 190, 4, false, [](uint32_t k) { GuildCliSetMotd(u"Hello", k); }},
        {"191 kind 0", 191, 4, false, [](uint32_t k) { GuildCliRequest191Kind0(u"Text", k); }},
        {"191 kind 2", 191, 4, false, [](uint32_t k) { GuildCliRequest191Kind2(u"Text", k); }},
    };
    uint32_t cookie = 100;
    for (uint32_t rank : {0u, 3u, 4u, 5u, 6u}) {
        Serve({285, rank});
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].a, rank);
        Told();
        for (const Gate& gate : gates) {
            ++cookie;
            Run([&] { gate.call(cookie); });
            bool allowed = gate.exact ? rank == gate.minRank : rank >= gate.minRank;
            if (allowed) {
                MsgStandInRecord record;
                ASSERT_TRUE(m_script->Expect(gate.id, &record)) << gate.what << " at rank " << rank;
                EXPECT_EQ(Word(record, 4), cookie) << gate.what;
                EXPECT_EQ(Told(), Ids{}) << gate.what;
            } else {
                ASSERT_TRUE(m_script->NothingSent()) << gate.what << " at rank " << rank;
                ASSERT_EQ(s_heard.size(), 1u) << gate.what << " at rank " << rank;
                EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_RESULT && s_heard[0].a == cookie &&
                            s_heard[0].b == GUILD_RESULT_RANK)
                    << gate.what << " at rank " << rank;
                Told();
            }
        }
    }
}

TEST_F(GuildCliTest, RequestsCarryTheirFieldsCut) {
    OwnGuild(5);
    MsgStandInRecord record;
    Run([] { GuildCliInviteMember(u"A name of far more than thirty-one characters", 7); });
    ASSERT_TRUE(m_script->Expect(181, &record));
    EXPECT_EQ(RecordText(record, 8), u"A name of far more than thirty-");
    EXPECT_EQ(Word(record, 8 + 64), 1u) << "kind";
    Run([] { GuildCliRequest191Kind2(u"Notice", 8); });
    ASSERT_TRUE(m_script->Expect(191, &record));
    EXPECT_EQ(Word(record, 8), 2u);
    EXPECT_EQ(RecordText(record, 12), u"Notice");
    Run([] { GuildCliRequest185(0x12345, 9); });
    ASSERT_TRUE(m_script->Expect(185, &record));
    EXPECT_EQ(Word(record, 8), 0x2345u) << "a 16-bit field";
}

TEST_F(GuildCliTest, InvitationAnswersNeedAHeldInvitation) {
    Invite(4, 1);
    uint32_t slot = s_heard.at(0).a;
    Told();
    for (unsigned id : {182u, 183u}) {
        Run([&] { id == 182 ? GuildCliAcceptInvite(slot, 5) : GuildCliDeclineInvite(slot, 5); });
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(id, &record));
        EXPECT_EQ(Word(record, 4), 5u);
        EXPECT_EQ(memcmp(record.bytes.data() + 8, Guid(4), 16), 0);
        EXPECT_EQ(Word(record, 24), 1u) << "the invitation's kind";
        for (uint32_t empty : {0u, slot + 1, 9999u}) {
            Run([&] { id == 182 ? GuildCliAcceptInvite(empty, 6) : GuildCliDeclineInvite(empty, 6); });
            ASSERT_TRUE(m_script->NothingSent());
            ASSERT_EQ(s_heard.size(), 1u);
            EXPECT_TRUE(s_heard[0].a == 6 && s_heard[0].b == GUILD_RESULT_NO_INVITE) << "slot " << empty;
            Told();
        }
    }
}

TEST_F(GuildCliTest, Request188GoesOnlyWhileAnotherGuildLeads) {
    OwnGuild(5);
    Run([] { GuildCliRequest188(1); });
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Told(), Ids{}) << "refused without a word";
    Record(8, 8, u"Leader");
    Serve({278, 8, W(Guid(8)), 3, 0});
    Told();
    Run([] { GuildCliRequest188(2); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(188, &record));
    EXPECT_EQ(Word(record, 4), 2u);
}

TEST_F(GuildCliTest, TransactionTypesSelectTheirRequests) {
    const uint32_t table[][3] = {
        {1, 179, 0},  {2, 180, 0},  {3, 187, 0},  {4, 182, 0},  {5, 182, 0},  {6, 181, 0},
        {7, 183, 0},  {8, 183, 0},  {9, 181, 1},  {10, 181, 2}, {11, 184, 0}, {12, 185, 0},
        {13, 186, 0}, {14, 188, 0}, {15, 187, 0}, {16, 189, 0}, {17, 191, 0}, {18, 191, 2},
        {0, 0, 0},    {19, 0, 0},
    };
    for (const auto& row : table) {
        GuildCliTransaction t = GuildCliGetTransaction(row[0]);
        EXPECT_EQ(t.requestId, row[1]) << "type " << row[0];
        EXPECT_EQ(t.kind, row[2]) << "type " << row[0];
    }
    OwnGuild(5);
    Invite(4, 0);
    uint32_t slot = s_heard.at(0).a;
    Told();
    for (const auto& row : table) {
        if (!row[1] || row[1] == 188)
            continue;
        GuildCliTransactionArgs args = {u"Name", slot, 3};
        bool sent = Get<bool>([&] { return GuildCliSendTransaction(row[0], 50 + row[0], args); });
        EXPECT_TRUE(sent);
        MsgStandInRecord record;
        ASSERT_TRUE(m_script->Expect(row[1], &record)) << "type " << row[0];
        EXPECT_EQ(Word(record, 4), 50 + row[0]);
        if (row[1] == 181) {
            EXPECT_EQ(Word(record, 8 + 64), row[2]) << "type " << row[0];
        }
        if (row[1] == 191) {
            EXPECT_EQ(Word(record, 8), row[2]) << "type " << row[0];
        }
    }
    EXPECT_FALSE(Get<bool>([] { return GuildCliSendTransaction(19, 1, {u"", 0, 0}); }));
    EXPECT_EQ(Errors(), std::vector<std::string>{"GuildCliSendTransaction: type 19 names no request"});
}

// Members, invitations, history

TEST_F(GuildCliTest, AResentMemberIsReplacedInItsFreedSlot) {
    Member(u"Ann", 1);
    Member(u"Bob", 3);
    uint32_t annSlot = s_heard.at(0).a, bobSlot = s_heard.at(1).a;
    EXPECT_NE(annSlot, 0u);
    EXPECT_NE(bobSlot, 0u);
    EXPECT_NE(annSlot, bobSlot);
    s_heard.clear();
    Member(u"Ann", 4);
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_MEMBER_REMOVED && s_heard[0].a == annSlot);
    EXPECT_TRUE(s_heard[1].id == UI_MSG_GUILD_MEMBER_ADDED && s_heard[1].a == annSlot && s_heard[1].s == u"Ann");
    s_heard.clear();
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), 2u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetRankCount(1); }), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliCountSeniorMembers), 2u);
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliFindMemberByName(u"Ann")->characterName); }), u"Ann")
        << "an empty character name shows the name";
    Member(u"Cid", 0, u"Cidric");
    s_heard.clear();
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliFindMemberByName(u"Cid")->characterName); }), u"Cidric");
    EXPECT_EQ(Get<const char16_t*>([] { return GuildCliFindMember(0); }), nullptr) << "slot 0 is never used";
    std::vector<std::u16string> walked;
    Run([&] {
        uint32_t cookie = 0;
        while (const char16_t* name = GuildCliNextMember(&cookie))
            walked.push_back(name);
    });
    EXPECT_EQ(walked.size(), 3u);
    Serve({296, W(u"Nobody")});
    EXPECT_EQ(Told(), Ids{});
    Serve({296, W(u"Bob")});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].a, bobSlot);
    s_heard.clear();
    EXPECT_EQ(Get<const GuildMemberRec*>([] { return GuildCliFindMemberByName(u"Bob"); }), nullptr);
    EXPECT_EQ(Get<uint32_t>(GuildCliCountSeniorMembers), 1u);
}

TEST_F(GuildCliTest, UpdatePartsInAnyOrderApplyOnTheNamedMember) {
    struct Case {
        const char* what;
        std::vector<uint32_t> parts;
    };
    const Case cases[] = {
        {"all, in order", {297, 299, 300, 301}},
        {"all, reversed", {301, 300, 299, 297}},
        {"note and rank", {299, 301}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        Member(u"Ann", 1, u"Annie", 8);
        s_heard.clear();
        for (uint32_t part : c.parts) {
            if (part == 297)
                Serve({297, W(u"Anya")});
            else if (part == 299)
                Serve({299, 0, W(u"new note")});
            else if (part == 300)
                Serve({300, 77, 9});
            else
                Serve({301, 4});
        }
        auto has = [&](uint32_t part) { return std::find(c.parts.begin(), c.parts.end(), part) != c.parts.end(); };
        if (c.parts.empty()) {
            Serve({298, W(u"Ann")});
            EXPECT_EQ(Errors(), std::vector<std::string>{
                                    "GuildCliMemberApply: message 298, member without an update, slot = 1: dropped"});
            EXPECT_EQ(Told(), Ids{});
            continue;
        }
        Serve({298, W(u"Nobody")});
        EXPECT_EQ(Told(), Ids{}) << "an absent name leaves the update pending";
        Serve({298, W(u"Ann")});
        ASSERT_EQ(s_heard.size(), 1u) << c.what;
        EXPECT_EQ(s_heard[0].id, (uint32_t)UI_MSG_GUILD_MEMBER_UPDATE);
        EXPECT_EQ(s_heard[0].a, 8u) << "the old status";
        s_heard.clear();
        Run([&] {
            const GuildMemberRec* ann = GuildCliFindMemberByName(u"Ann");
            EXPECT_EQ(Text(ann->characterName), has(297) ? u"Anya" : u"Annie") << c.what;
            EXPECT_EQ(Text(ann->note), has(299) ? u"new note" : u"note") << c.what;
            EXPECT_EQ(ann->value, has(300) ? 77u : 11u) << c.what;
            EXPECT_EQ(ann->status, has(300) ? 9u : 8u) << c.what;
            EXPECT_EQ(ann->rank, has(301) ? 4u : 1u) << c.what;
            EXPECT_EQ(GuildCliGetRankCount(4), has(301) ? 1u : 0u) << c.what;
            EXPECT_EQ(GuildCliGetRankCount(1), has(301) ? 0u : 1u) << c.what;
            EXPECT_EQ(IGuildCliGetContext()->memberUpdate, nullptr) << "consumed";
        });
        EXPECT_EQ(Errors(), std::vector<std::string>{});
    }
}

TEST_F(GuildCliTest, RanksAndKindsWithoutACountAreRefused) {
    Member(u"Ann", 6);
    Serve({301, 9});
    Invite(3, 3);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"GuildCliMemberAdd: message 295, rank = 6: dropped",
                                                  "GuildCliMemberRank: message 301, rank = 9: dropped",
                                                  "GuildCliInviteAdd: message 291, kind = 3: dropped"}));
    EXPECT_EQ(Told(), Ids{});
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), 0u);
    EXPECT_EQ(Get<GuildMemberUpdate*>([] { return IGuildCliGetContext()->memberUpdate; }), nullptr);
    EXPECT_EQ(Get<const GuildInvite*>([] { uint32_t c = 0; return GuildCliEnumInvites(&c); }), nullptr);
}

TEST_F(GuildCliTest, InvitationsAreRemovedByGuidAndKind) {
    Invite(4, 1);
    Invite(5, 2);
    Invite(6, 0);
    uint32_t slot4 = s_heard.at(0).a;
    s_heard.clear();
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(0) * 100 + GuildCliGetInviteCount(1) * 10 +
                                        GuildCliGetInviteCount(2); }),
              111u);
    Serve({292, W(Guid(4)), 2});
    EXPECT_EQ(Told(), Ids{}) << "another kind removes nothing";
    Serve({292, W(Guid(4)), 1});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_INVITE_REMOVED && s_heard[0].a == slot4);
    s_heard.clear();
    EXPECT_EQ(Get<const GuildInvite*>([&] { return GuildCliGetInvite(slot4); }), nullptr);
    Invite(7, 1);
    EXPECT_EQ(s_heard.at(0).a, slot4) << "the freed slot is taken again";
    s_heard.clear();

    OwnGuild();
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(2); }), 0u) << "the own guild drops guest invitations";
    Record(8, 8, u"Ally");
    s_heard.clear();
    Serve({278, 8, W(Guid(8)), 2, 0});
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_INVITE_REMOVED, UI_MSG_GUILD_ALLIANCE_ADDED}))
        << "joining an alliance drops alliance invitations";
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(0) + GuildCliGetInviteCount(1); }), 1u);
    Serve({305});
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(1); }), 0u);
}

TEST_F(GuildCliTest, HistoryKeepsArrivalOrderUpToItsCap) {
    for (uint32_t i = 0; i < GUILD_EVENTS_MAX + 2; ++i)
        m_script->Send({287, i, W(u"event")});
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Get<uint32_t>(GuildCliGetEventCount), GUILD_EVENTS_MAX);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetEvent(5)->value; }), 5u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetEvent(5)->index; }), 5u);
    EXPECT_EQ(Get<const GuildEvent*>([] { return GuildCliGetEvent(GUILD_EVENTS_MAX); }), nullptr);
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(GuildCliTest, TablesStopAtTheirCaps) {
    for (uint32_t i = 0; i < GUILD_INVITES_MAX + 1; ++i)
        m_script->Send({291, W(Guid((uint8_t)i)), W(u"G"), W(u"T"), W(u"I"), 0, 0, 1});
    char16_t names[GUILD_MEMBERS_MAX + 1][8];
    for (uint32_t i = 0; i < GUILD_MEMBERS_MAX + 1; ++i) {
        for (unsigned d = 0; d < 7; ++d)
            names[i][d] = u'a' + (char16_t)((i >> (3 * d)) & 7);
        names[i][7] = 0;
        m_script->Send({295, W(names[i]), W(u""), W(u""), W(u""), 0, 0, 0, 0, 2});
    }
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(1); }), GUILD_INVITES_MAX);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), GUILD_MEMBERS_MAX);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetRankCount(2); }), GUILD_MEMBERS_MAX);
    Member(names[0], 3);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), GUILD_MEMBERS_MAX) << "a held name is replaced at the cap";
    EXPECT_EQ(Errors().size(), 2u);

    OwnGuild();
    for (uint32_t i = 0; i < GUILD_ALLIANCE_MAX + 1; ++i) {
        m_script->Send({288, 100 + i, W(Guid((uint8_t)(100 + i))), W(u"A"), W(u"A"), 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
        m_script->Send({278, 100 + i, W(Guid((uint8_t)(100 + i))), 2, 0});
    }
    ASSERT_TRUE(m_script->NothingSent());
    EXPECT_EQ(Get<uint32_t>([] { return IGuildCliGetContext()->allianceCount; }), GUILD_ALLIANCE_MAX);
    EXPECT_EQ(Errors(), std::vector<std::string>{"GuildCliAllianceEntry: message 278, entries = 64: dropped"});
}

// Alliance

TEST_F(GuildCliTest, ALeaderJoiningReplacesTheOwnEntryUntilItGoes) {
    OwnGuild(5);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 7u) << "the own guild stands alone";
    EXPECT_TRUE(Get<bool>(GuildCliIsAllianceLeader));
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetAllianceRank(0); }), 3u);
    Record(8, 8, u"Leader");
    s_heard.clear();
    Serve({278, 8, W(Guid(8)), 3, 5});
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_ALLIANCE_REMOVED && s_heard[0].a == 7);
    EXPECT_TRUE(s_heard[1].id == UI_MSG_GUILD_ALLIANCE_ADDED && s_heard[1].a == 8);
    s_heard.clear();
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 8u);
    EXPECT_FALSE(Get<bool>(GuildCliIsAllianceLeader));
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliIsInAlliance(8); }), GUILD_FLAG_ALLIANCE);

    Serve({278, 8, W(Guid(8)), 3, 6});
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_ALLIANCE_REMOVED, UI_MSG_GUILD_ALLIANCE_ADDED, UI_MSG_GUILD_ALLIANCE_REMOVED,
                           UI_MSG_GUILD_ALLIANCE_ADDED}))
        << "a repeated entry is removed (the own one coming back) and added again";
    EXPECT_EQ(Get<uint32_t>([] { return IGuildCliGetContext()->allianceCount; }), 1u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliEnumGuilds(nullptr)->value; }), 6u);

    Serve({279, W(Guid(8))});
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_TRUE(s_heard[0].id == UI_MSG_GUILD_ALLIANCE_REMOVED && s_heard[0].a == 8);
    EXPECT_TRUE(s_heard[1].id == UI_MSG_GUILD_ALLIANCE_ADDED && s_heard[1].a == 7) << "the own entry comes back";
    s_heard.clear();
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 7u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliIsInAlliance(8); }), 0u);
}

TEST_F(GuildCliTest, TheOwnGuildLeavingItsAllianceClearsTheList) {
    OwnGuild(5);
    Record(8, 8, u"Leader");
    Record(9, 9, u"Member");
    Serve({278, 8, W(Guid(8)), 3, 0});
    Serve({278, 9, W(Guid(9)), 2, 0});
    Serve({278, 7, W(Guid(7)), 2, 0});
    s_heard.clear();
    Serve({279, W(Guid(7))});
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_ALLIANCE_ADDED}));
    EXPECT_EQ(Get<uint32_t>([] { return IGuildCliGetContext()->allianceCount; }), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 7u);
}

TEST_F(GuildCliTest, FactionCountsRanksTwoAndThreeOfTheLeadersFaction) {
    OwnGuild(5);
    uint32_t faction = 0, points = 0;
    Run([&] { GuildCliGetFaction(&faction, &points); });
    EXPECT_EQ(faction, 1u) << "alone: the own guild's";
    EXPECT_EQ(points, 100u);
    Record(20, 20, u"Lead", 50, 2, 1000);
    Record(21, 21, u"Same", 50, 2, 200);
    Record(22, 22, u"Other", 50, 3, 40);
    Record(23, 23, u"Low", 50, 2, 7);
    Serve({278, 21, W(Guid(21)), 2, 0});
    Serve({278, 20, W(Guid(20)), 3, 0});
    Serve({278, 22, W(Guid(22)), 2, 0});
    Serve({278, 23, W(Guid(23)), 1, 0});
    Run([&] { GuildCliGetFaction(&faction, &points); });
    EXPECT_EQ(faction, 2u) << "the leader's";
    EXPECT_EQ(points, 1200u) << "ranks 2 and 3 of the leader's faction";
    std::vector<uint32_t> order;
    Run([&] {
        for (const GuildAllianceEntry* e = GuildCliEnumGuilds(nullptr); e; e = GuildCliEnumGuilds(e))
            order.push_back(e->guildIndex);
    });
    EXPECT_EQ(order, (std::vector<uint32_t>{20, 21, 22, 23})) << "the leader first, never the own entry";
    Run([] { GuildCliResetOnLeave(); });
    Run([&] { GuildCliGetFaction(&faction, &points); });
    EXPECT_EQ(faction, 4u) << "records gone: nothing counts";
    EXPECT_EQ(points, 0u);
    Record(20, 20, u"Lead", 50, 2, 1000);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 20u) << "a record arriving again resolves its entry";
    Serve({281});
    order.clear();
    Run([&] {
        for (const GuildAllianceEntry* e = GuildCliEnumGuilds(nullptr); e; e = GuildCliEnumGuilds(e))
            order.push_back(e->guildIndex);
    });
    EXPECT_EQ(order, std::vector<uint32_t>{});
    OwnGuild(5);
    Run([&] {
        const GuildAllianceEntry* own = GuildCliEnumGuilds(nullptr);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->guildIndex, 7u) << "the own entry alone while the list is empty";
        EXPECT_EQ(GuildCliEnumGuilds(own), nullptr);
    });
}

// The whole road

TEST_F(GuildCliTest, AGuildArrivesAndIsLeft) {
    Serve({307, 4});
    Record(7, 7, u"Oakheart", 45);
    Record(8, 8, u"Ally");
    Serve({280, 7, W(Guid(7)), 5});
    Serve({302, 33});
    Serve({303, W(u"Welcome"), W(u"Ann")});
    Member(u"Ann", 5);
    Member(u"Bob", 2);
    Serve({278, 8, W(Guid(8)), 2, 0});
    Serve({287, 1, W(u"founded")});
    Invite(9, 1);
    std::vector<Heard> heard = s_heard;
    s_heard.clear();
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetName(0)); }), u"Oakheart");
    EXPECT_EQ(Get<uint32_t>(GuildCliGetHallMapId), 33u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), 2u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 7u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetAllianceRank(8); }), 2u);
    bool chat = false, info = false;
    for (const Heard& h : heard) {
        chat |= h.id == UI_MSG_CHAT_MESSAGE && h.a == COMM_CHANNEL_NOTICE && h.s.find(u"Welcome") != h.s.npos;
        info |= h.id == UI_MSG_GUILD_INFO && h.s == u"Oakheart" && h.t == u"TAG";
    }
    EXPECT_TRUE(chat) << "the message of the day on channel 10";
    EXPECT_TRUE(info);

    Serve({281});
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_CHANGED}));
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerGuildIndex), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerRank), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetHallMapId), GUILD_NO_MAP);
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetMotd()); }), u"");
    EXPECT_EQ(Get<uint32_t>(GuildCliGetMemberTotal), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetEventCount), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetAllyGuildIndex), 0u);
    EXPECT_EQ(Get<const char16_t*>([] { return GuildCliGetName(0); }), nullptr);
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetName(8)); }), u"Ally") << "records stay";
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(1); }), 1u) << "281 keeps the invitations";
    EXPECT_EQ(Get<uint32_t>(GuildCliGetConnectValue), 4u);

    Run([] { GuildCliResetOnLeave(); });
    EXPECT_EQ(Told(), Ids{});
    EXPECT_EQ(Get<const char16_t*>([] { return GuildCliGetName(8); }), nullptr) << "leaving the server drops records";
    Run([] { GuildCliResetAll(); });
    EXPECT_EQ(Told(), (Ids{UI_MSG_GUILD_ALLIANCE_CLEARED, UI_MSG_GUILD_CHANGED}));
    EXPECT_EQ(Get<uint32_t>(GuildCliGetConnectValue), 0u);
    EXPECT_EQ(Get<uint32_t>([] { return GuildCliGetInviteCount(1); }), 0u);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(GuildCliTest, TheMissionClientsCallsClearTheOwnGuild) {
    OwnGuild(4);
    Run([] { GuildCliClearPlayerGuild(); });
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerGuildIndex), 0u);
    EXPECT_EQ(Get<uint32_t>(GuildCliGetPlayerRank), 0u);
    EXPECT_EQ(Get<std::u16string>([] { return Text(GuildCliGetName(7)); }), u"Oakheart") << "records stay";
    EXPECT_EQ(Told(), Ids{});
}

}  // namespace
