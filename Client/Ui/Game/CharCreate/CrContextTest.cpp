// The creation context against the game stand-in: its random start, the chapter and
// profession rules, the request throttles and what reaches the server.

#include "Client/Ui/Game/CharCreate/CrContext.h"

#include "Base/Rtl/Random.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliCreate.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Const/Programmer/ConstItemColor.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/CharCreate/CharCreate.h"
#include "Client/Ui/Game/CharCreate/CrDownload.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/GameMsgScript.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string.h>
#include <vector>

namespace {

const bool s_registered = (CharTestRegisterModule(), ItemCliRegisterSlot(), ItemCliRegisterMessages(),
                           MissionCliRegisterMessages(), true);

struct Heard {
    uint32_t id;
    uintptr_t wparam;
    bool operator==(const Heard& other) const { return id == other.id && wparam == other.wparam; }
};
std::vector<Heard> s_heard;

const uint32_t CREATE_IDS[] = {
    CREATE_MSG_APPEARANCE_CHANGED, CREATE_MSG_SEX_CHANGED,   CREATE_MSG_CHAPTER_CHANGED,
    CREATE_MSG_CAN_CREATE_CHANGED, CREATE_MSG_SLOT_ITEM_CHANGED, CREATE_MSG_FLAGS_CHANGED,
    CREATE_MSG_PROFESSION_CHANGED, CREATE_MSG_STATE_CHANGED,
};

void OnCreate(void*, uint32_t msgId, uintptr_t wparam, uintptr_t) {
    s_heard.push_back({msgId, wparam});
}

uint32_t Word(const MsgStandInRecord& record, unsigned byteOffset) {
    uint32_t value = 0;
    if (record.bytes.size() >= byteOffset + 4)
        memcpy(&value, record.bytes.data() + byteOffset, 4);
    return value;
}

// The game stand-in speaks the character and item tables together: the context's requests
// go out through both clients.
struct Tables {
    std::vector<MsgSendDef> send;
    std::vector<MsgRecvDef> recv;
    Tables() {
        unsigned count;
        const MsgSendDef* s = CharMsgGetSendTable(&count);
        send.assign(s, s + count);
        s = ItemCliGetSendTable(&count);
        send.insert(send.end(), s, s + count);
        const MsgRecvDef* r = CharMsgGetRecvTable(&count);
        recv.assign(r, r + count);
        r = ItemCliGetRecvTable(&count);
        recv.insert(recv.end(), r, r + count);
        s = MissionCliGetSendTable(&count);
        send.insert(send.end(), s, s + count);
        r = MissionCliGetRecvTable(&count);
        recv.insert(recv.end(), r, r + count);
    }
};

// A request as the stand-in read it: {id, first field, second field}.
struct Sent {
    uint32_t id, a, b;
    bool operator==(const Sent& other) const { return id == other.id && a == other.a && b == other.b; }
};
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << "{" << sent.id << ", " << sent.a << ", " << sent.b << "}";
}

class CrContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        static Tables s_tables;
        m_script = std::make_unique<GameMsgScript>(s_tables.send.data(), (unsigned)s_tables.send.size(),
                                                   s_tables.recv.data(), (unsigned)s_tables.recv.size());
        for (uint32_t id : CREATE_IDS)
            FrameRegisterMessage(id, OnCreate, nullptr);
        ASSERT_TRUE(m_script->Connect());
        Run([] { ItemCliReset(); });
        s_heard.clear();
    }
    void TearDown() override {
        Run([] { ItemCliReset(); });
        for (uint32_t id : CREATE_IDS)
            FrameUnregisterMessage(id, OnCreate, nullptr);
        m_script.reset();
    }
    void Run(const std::function<void()>& fn) { m_script->Run(fn); }
    // A context started with a known seed, for the roleplay or the PvP kind.
    void Start(bool pvp = false) {
        Run([&] {
            RandomSetSeeds(7, 9);
            m_context.Init(33);
            if (pvp)
                m_context.SetPvp();
            else
                m_context.SetRoleplay();
        });
        s_heard.clear();
    }
    // The requests that reached the stand-in since the last call, in order: profession
    // requests and equipment colours.
    std::vector<Sent> Requests(size_t professions, size_t colors) {
        std::vector<Sent> sent;
        MsgStandInRecord record;
        for (size_t i = 0; i < professions; ++i) {
            if (!m_script->Expect(CHAR_CS_CREATE_PROFESSION, &record))
                break;
            sent.push_back({record.id, Word(record, 4), Word(record, 8)});
        }
        for (size_t i = 0; i < colors; ++i) {
            if (!m_script->Expect(ITEM_CS_EQUIP_COLOR, &record))
                break;
            sent.push_back({record.id, Word(record, 4), Word(record, 8)});
        }
        return sent;
    }
    static std::vector<Sent> Recolor(uint32_t color) {
        std::vector<Sent> sent;
        for (uint32_t equipSlot : {4u, 2u, 3u, 6u, 5u, 0u, 1u})
            sent.push_back({ITEM_CS_EQUIP_COLOR, equipSlot, color});
        return sent;
    }
    size_t CountHeard(uint32_t id) const {
        size_t count = 0;
        for (const Heard& heard : s_heard)
            count += heard.id == id;
        return count;
    }

    std::unique_ptr<GameMsgScript> m_script;
    CrContext m_context;
};

// A fresh context: a random sex, every table entry a word of its own race, sex and profession
// (or 0 where a choice list is empty), one dye for all nine slots, the chapter step, nothing sent.
TEST_F(CrContextTest, StartsRandomWithOneDyeAndTheChapterStep) {
    unsigned sexes[2] = {};
    for (uint32_t seed = 1; seed <= 32; ++seed) {
        CrContext context;
        uint32_t first = 0;
        Run([&] {
            RandomSetSeeds(seed * 0x9E3779B9u, seed * 0x85EBCA6Bu);
            first = RandomU32();
            RandomSetSeeds(seed * 0x9E3779B9u, seed * 0x85EBCA6Bu);
            context.Init(5);
        });
        EXPECT_EQ(context.GetSex(), first & 1) << "the first draw's low bit";
        ++sexes[context.GetSex()];
        EXPECT_EQ(context.GetState(), (uint32_t)CREATE_STATES);
        EXPECT_EQ(context.GetPregameFrame(), 5u);
        unsigned dyes = 0;
        while (dyes < 8 && ConstItemColorGetDyeIndex(dyes))
            ++dyes;
        bool isDye = false;
        for (unsigned i = 0; i < dyes; ++i)
            isDye |= context.GetSlotColor(0) == ConstItemColorGetDyeIndex(i);
        EXPECT_TRUE(isDye) << "seed " << seed;
        for (unsigned slot = 1; slot < EQUIPMENT_SLOTS; ++slot)
            EXPECT_EQ(context.GetSlotColor(slot), context.GetSlotColor(0));
    }
    EXPECT_GT(sexes[0], 0u);
    EXPECT_GT(sexes[1], 0u);

    Start();
    EXPECT_EQ(m_context.GetState(), (uint32_t)CREATE_STATE_CHAPTER_SELECTION);
    EXPECT_EQ(m_context.GetProfession(), 1u);
    EXPECT_EQ(m_context.GetPendingProfession(), CREATE_NO_PROFESSION);
    EXPECT_FALSE(m_context.CanCreate()) << "no name yet";
    unsigned filled = 0;
    for (unsigned race = 0; race < CREATE_RACES; ++race) {
        for (unsigned sex = 0; sex < CREATE_SEXES; ++sex) {
            for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
                uint32_t word = 0;
                Run([&] { word = CrRandomAppearance(race, profession, sex); });
                if (!word)
                    continue;
                ++filled;
                EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_RACE, word), race);
                EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_SEX, word), sex);
                EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_PROFESSION, word), profession);
                for (unsigned property : {0u, 1u, 2u, 7u}) {
                    uint32_t index = CrPropertyIndex(property, race, profession, sex,
                                                     CharCliAppearanceGet(property, word));
                    EXPECT_LT(index, ConstCharGetAppearance(property, race, profession, sex))
                        << "property " << property << " race " << race << " profession " << profession;
                }
            }
        }
    }
    EXPECT_GT(filled, 0u);
    for (unsigned sex = 0; sex < CREATE_SEXES; ++sex)
        EXPECT_EQ(CrRandomAppearance(0, 0, sex), 0u) << "profession 0 offers no choices";
    EXPECT_TRUE(m_script->NothingSent());
}

// Chapters: 1 gives race 0, 3 race 2, 0 keeps the race and parks nothing; a profession of
// chapter 2 stays for chapter 2 and becomes 1 for chapter 3; each choice re-requests the
// profession and re-dyes the seven equipment slots.
TEST_F(CrContextTest, ChapterSetsTheRaceAndReRequestsTheProfession) {
    Start();
    uint32_t color = m_context.GetSlotColor(0);
    struct Case {
        uint32_t chapter;
        uint32_t confirmedBefore;  // 0: none
        uint32_t race;
        uint32_t requested;        // 0: nothing sent
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {3, 1, 2, 1}, {0, 1, 2, 0}, {2, 7, 1, 7}, {3, 7, 2, 1}, {2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Run([&] {
            if (c.confirmedBefore)
                m_context.OnProfessionConfirmed(c.confirmedBefore);
            TimeAdvance(60);
            m_context.SetChapter(c.chapter);
        });
        EXPECT_EQ(m_context.GetRace(), c.race) << "chapter " << c.chapter;
        EXPECT_EQ(m_context.GetChapter(), c.chapter);
        EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_RACE, m_context.GetAppearance()), c.race);
        EXPECT_EQ(m_context.GetPendingProfession(), CREATE_NO_PROFESSION) << "chapter " << c.chapter;
        if (c.requested) {
            std::vector<Sent> want = {{CHAR_CS_CREATE_PROFESSION, c.chapter, c.requested}};
            for (const Sent& sent : Recolor(color))
                want.push_back(sent);
            EXPECT_EQ(Requests(1, 7), want) << "chapter " << c.chapter;
            EXPECT_TRUE(m_context.IsRequestPending());
        } else {
            EXPECT_TRUE(m_script->NothingSent()) << "chapter 0";
        }
        EXPECT_EQ(s_heard.back(), (Heard{CREATE_MSG_CHAPTER_CHANGED, c.chapter}));
    }
    EXPECT_TRUE(m_script->NothingSent());
}

// A PvP character asks for its profession without a chapter.
TEST_F(CrContextTest, PvpProfessionRequestCarriesNoChapter) {
    Start(true);
    EXPECT_TRUE(m_context.IsPvp());
    Run([&] { m_context.SetChapter(2); });
    std::vector<Sent> sent = Requests(1, 7);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (Sent{CHAR_CS_CREATE_PROFESSION, 0, 1}));
}

// The profession throttle: sent at once, a second change 10 ms later parked, a third replacing
// it, sent by the tick only once the answer came and 50 ms after the last change.
TEST_F(CrContextTest, ProfessionThrottleSendsTheLastChangeAfterTheAnswer) {
    Start();
    Run([&] {
        m_context.SetChapter(1);
        m_context.OnProfessionConfirmed(1);
        TimeAdvance(100);
    });
    Requests(1, 7);
    Run([&] { m_context.RequestProfession(2); });
    ASSERT_EQ(Requests(1, 0), (std::vector<Sent>{{CHAR_CS_CREATE_PROFESSION, 1, 2}}));
    Requests(0, 7);
    struct Step {
        uint32_t advance;
        const char* what;
        std::function<void(CrContext&)> act;
        uint32_t pending;
        bool sent;
    };
    const Step steps[] = {
        {10, "a change 10 ms later is parked", [](CrContext& c) { c.RequestProfession(3); }, 3, false},
        {10, "a third change replaces it", [](CrContext& c) { c.RequestProfession(4); }, 4, false},
        {100, "no send before the answer", [](CrContext& c) { c.Tick(); }, 4, false},
        {0, "the answer", [](CrContext& c) { c.OnProfessionConfirmed(2); }, 4, false},
        {0, "sent by the tick once answered, 50 ms after the last change", [](CrContext& c) { c.Tick(); },
         CREATE_NO_PROFESSION, true},
    };
    for (const Step& step : steps) {
        Run([&] {
            TimeAdvance(step.advance);
            step.act(m_context);
        });
        EXPECT_EQ(m_context.GetPendingProfession(), step.pending) << step.what;
        if (step.sent)
            EXPECT_EQ(Requests(1, 0), (std::vector<Sent>{{CHAR_CS_CREATE_PROFESSION, 1, 4}})) << step.what;
        else
            EXPECT_TRUE(m_script->NothingSent()) << step.what;
    }
    // Parked within 50 ms of the last change: the tick waits for the gap. The change that
    // starts the gap is made here, in the same step: reading the requests pumps the context,
    // whose clock then runs on by however long a loaded machine takes.
    Requests(0, 7);
    Run([&] {
        m_context.OnProfessionConfirmed(4);
        TimeAdvance(60);
        m_context.RequestProfession(5);
        m_context.OnProfessionConfirmed(5);
        m_context.RequestProfession(6);
        TimeAdvance(30);
        m_context.Tick();
    });
    EXPECT_EQ(m_context.GetPendingProfession(), 6u) << "30 ms after the last change";
    EXPECT_EQ(Requests(1, 0), (std::vector<Sent>{{CHAR_CS_CREATE_PROFESSION, 1, 5}})) << "60 ms after the last";
    Requests(0, 7);
    EXPECT_TRUE(m_script->NothingSent());
    Run([&] {
        TimeAdvance(20);
        m_context.Tick();
    });
    EXPECT_EQ(Requests(1, 0), (std::vector<Sent>{{CHAR_CS_CREATE_PROFESSION, 1, 6}}));
}

// Colours: the first change goes at once, later ones within 500 ms are deferred and go one per
// tick, lowest slot first, 500 ms after the last change and after the answer.
TEST_F(CrContextTest, ColourThrottleDefersABurst) {
    Start();
    uint32_t color = m_context.GetSlotColor(0);
    uint32_t other = color == 3 ? 4 : 3;
    Run([&] {
        TimeAdvance(1000);
        m_context.SetSlotColor(1, other);
    });
    EXPECT_EQ(Requests(0, 1), (std::vector<Sent>{{ITEM_CS_EQUIP_COLOR, 2, other}}));
    Run([&] {
        m_context.SetSlotColor(1, other);  // unchanged: nothing
        TimeAdvance(100);
        m_context.SetSlotColor(4, other);
        m_context.SetSlotColor(0, other);
        m_context.OnItemAdded(0);  // any item answer ends the request
        TimeAdvance(400);
        m_context.Tick();
    });
    EXPECT_TRUE(m_context.IsSlotBusy(0));
    EXPECT_TRUE(m_context.IsSlotBusy(4));
    EXPECT_FALSE(m_context.CanCreate());
    EXPECT_TRUE(m_script->NothingSent()) << "400 ms after the last change";
    Run([&] {
        TimeAdvance(100);
        m_context.Tick();
        m_context.Tick();  // one request per tick, and none while it is outstanding
    });
    EXPECT_EQ(Requests(0, 1), (std::vector<Sent>{{ITEM_CS_EQUIP_COLOR, 4, other}}));
    EXPECT_TRUE(m_script->NothingSent());
    Run([&] {
        m_context.OnItemRemoved(0);
        m_context.Tick();
    });
    EXPECT_TRUE(m_script->NothingSent()) << "500 ms after the last send";
    Run([&] {
        TimeAdvance(500);
        m_context.Tick();
    });
    EXPECT_EQ(Requests(0, 1), (std::vector<Sent>{{ITEM_CS_EQUIP_COLOR, 5, other}}));
}

// CanCreate needs a valid name and no outstanding, parked or deferred request; it flips once,
// with one broadcast, when the answer arrives.
TEST_F(CrContextTest, CanCreateFlipsOnceOnTheAnswer) {
    Start();
    Run([&] { m_context.SetNameValid(true); });
    EXPECT_TRUE(m_context.CanCreate());
    EXPECT_EQ(CountHeard(CREATE_MSG_CAN_CREATE_CHANGED), 1u);
    s_heard.clear();
    Run([&] { m_context.SetChapter(1); });
    Requests(1, 7);
    EXPECT_FALSE(m_context.CanCreate());
    EXPECT_EQ(CountHeard(CREATE_MSG_CAN_CREATE_CHANGED), 1u);
    s_heard.clear();
    Run([&] { m_context.OnProfessionConfirmed(1); });
    EXPECT_TRUE(m_context.CanCreate());
    EXPECT_EQ(s_heard, (std::vector<Heard>{{CREATE_MSG_PROFESSION_CHANGED, 0},
                                           {CREATE_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_PROFESSION},
                                           {CREATE_MSG_CAN_CREATE_CHANGED, 0}}));
    s_heard.clear();
    Run([&] { m_context.SetNameValid(true); });
    EXPECT_TRUE(s_heard.empty()) << "no flip, no broadcast";
    // Finished: nothing more goes out.
    Run([&] {
        m_context.SetFinished();
        m_context.RequestProfession(3);
        TimeAdvance(1000);
        m_context.Tick();
    });
    EXPECT_EQ(m_context.GetPendingProfession(), 3u);
    EXPECT_TRUE(m_script->NothingSent());
}

// A PvP character with no item in a slot sends nothing for it and keeps the colour; an
// equipped, shown item makes the request go.
TEST_F(CrContextTest, PvpSlotWithoutItemSendsNothing) {
    Start(true);
    uint32_t other = m_context.GetSlotColor(0) == 3 ? 4 : 3;
    Run([&] {
        TimeAdvance(1000);
        m_context.SetSlotColor(1, other);
    });
    EXPECT_EQ(m_context.GetSlotColor(1), other);
    EXPECT_FALSE(m_context.IsSlotBusy(1));
    EXPECT_TRUE(m_script->NothingSent());

    // Inventory 1 with its equipped bag; item 20 in equipment slot 2 (the torso).
    m_script->Send({ITEM_SC_INVENTORY_CREATE, 1, 0});
    m_script->Send({ITEM_SC_BAG_CREATE, 1, 2, 0, 11, 9, 0});
    m_script->Send({ITEM_SC_GENERAL, 20, 0x1234, 2, 0, 0, 0, 0, 0, 0});
    m_script->Send({ITEM_SC_ITEM_PUT, 1, 20, 11, 2});
    ASSERT_TRUE(m_script->NothingSent());
    uint32_t item = 0;
    Run([&] { item = m_context.GetSlotItem(1); });
    ASSERT_EQ(item, 20u);
    Run([&] {
        m_context.OnItemAdded(20);
        m_context.SetSlotColor(1, other == 3 ? 5 : 3);
    });
    EXPECT_EQ(m_context.GetSlotItemReported(1), 20u);
    EXPECT_EQ(Requests(0, 1), (std::vector<Sent>{{ITEM_CS_EQUIP_COLOR, 2, other == 3 ? 5u : 3u}}));
    EXPECT_EQ(s_heard.front(), (Heard{CREATE_MSG_SLOT_ITEM_CHANGED, 1}));
}

// Local choices: sex, properties (a repeated value broadcasts nothing), flags, step and music.
TEST_F(CrContextTest, LocalChoicesBroadcastOnlyChanges) {
    Start();
    Run([&] {
        m_context.SetSex(m_context.GetSex());
        m_context.SetSex(1 - m_context.GetSex());
    });
    EXPECT_EQ(s_heard, (std::vector<Heard>{{CREATE_MSG_SEX_CHANGED, 0}}));
    s_heard.clear();
    unsigned count = m_context.GetValueCount(CHAR_APPEARANCE_HAIR_COLOR);
    ASSERT_GT(count, 1u);
    unsigned index = m_context.GetPropertyIndex(CHAR_APPEARANCE_HAIR_COLOR);
    int32_t scale = m_context.GetBodyScale() == -3 ? 7 : -3;
    Run([&] {
        m_context.SetProperty(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)index);
        m_context.SetProperty(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)((index + 1) % count));
        m_context.SetProperty(CHAR_APPEARANCE_BODY_SCALE, scale);
        m_context.SetProperty(CHAR_APPEARANCE_BODY_SCALE, scale);
    });
    EXPECT_EQ(m_context.GetPropertyIndex(CHAR_APPEARANCE_HAIR_COLOR), (index + 1) % count);
    EXPECT_EQ(m_context.GetBodyScale(), scale);
    EXPECT_EQ(s_heard, (std::vector<Heard>{{CREATE_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_HAIR_COLOR},
                                           {CREATE_MSG_APPEARANCE_CHANGED, CHAR_APPEARANCE_BODY_SCALE}}));
    s_heard.clear();
    Run([&] {
        m_context.SetFlags(CREATE_FLAG_MODE_CHAPTER1 | CREATE_FLAG_SELF_FOUND);
        m_context.SetFlags(CREATE_FLAG_SELF_FOUND);
        m_context.ClearFlags(CREATE_FLAG_SHOW_HEAD);
        m_context.SetChapter(0);  // clears the chapter-1 mode
    });
    EXPECT_EQ(CountHeard(CREATE_MSG_FLAGS_CHANGED), 2u);
    EXPECT_EQ(m_context.TestFlags(0xFF), (uint32_t)CREATE_FLAG_SELF_FOUND);
    EXPECT_EQ(CrCreationKind(CREATE_FLAG_MODE_CHAPTER1 | CREATE_FLAG_MODE_A | CREATE_FLAG_SELF_FOUND | 3), 7u);
    EXPECT_EQ(CrCreationKind(CREATE_FLAG_MODE_A), 2u);
    s_heard.clear();
    Run([&] {
        m_context.SetState(CREATE_STATE_PROFESSION);
        m_context.SetState(CREATE_STATE_PROFESSION);
    });
    EXPECT_EQ(s_heard, (std::vector<Heard>{{CREATE_MSG_STATE_CHANGED, 0}}));
    EXPECT_EQ(SndGetMusicMode(), CREATE_MUSIC_MODE_PROFESSION);
    EXPECT_TRUE(m_script->NothingSent());
}

// An item's model file id 0 names no file: nothing to wait for; an unknown item lists none.
TEST_F(CrContextTest, ItemFileListSkipsFileIdZero) {
    m_script->Send({ITEM_SC_GENERAL, 20, 0x1234, 2, 0, 0, 0, 0, 0, 0});
    m_script->Send({ITEM_SC_GENERAL, 21, 0, 2, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(m_script->NothingSent());
    struct Case {
        uint32_t item;
        std::vector<uint32_t> want;
    };
    for (const Case& c : {Case{20, {0x1234}}, Case{21, {}}, Case{99, {}}}) {
        std::vector<uint32_t> files = {7};
        Run([&] { CrItemFileList(c.item, &files); });
        EXPECT_EQ(files, c.want) << "item " << c.item;
    }
}

// The create request: the name in its 20 units, the appearance record {word, 0} and the kind.
TEST_F(CrContextTest, CreateRequestCarriesNameAppearanceAndKind) {
    uint32_t kind = CrCreationKind(CREATE_FLAG_MODE_CHAPTER1 | CREATE_FLAG_SELF_FOUND);
    Run([&] { CrSendCreate(u"Newcomer", 0x12345678, kind); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_CREATE_CHARACTER, &record));
    ASSERT_GE(record.bytes.size(), 56u);
    std::u16string name;
    for (unsigned at = 4; at < 44; at += 2) {
        char16_t c;
        memcpy(&c, record.bytes.data() + at, 2);
        if (!c)
            break;
        name.push_back(c);
    }
    EXPECT_EQ(name, u"Newcomer");
    EXPECT_EQ(Word(record, 44), 0x12345678u);
    EXPECT_EQ(Word(record, 48), 0u);
    EXPECT_EQ(Word(record, 52), 5u);
}

}  // namespace
