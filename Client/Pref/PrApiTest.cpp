#include "Client/Pref/PrApi.h"

#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Profile.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Pref/PrData.h"
#include "Client/Pref/PrTestContext.h"

#include <set>

namespace {

using prtest::Broadcast;
using prtest::PrefFixture;
using prtest::s_broadcasts;

// The test clock is moved forward but goes on running: on a loaded machine real milliseconds
// pass between a change and its check.
constexpr int CLOCK_SLACK_MS = 250;

constexpr unsigned VOL_UI = 27;

// Table faults that would make two rows share a stored key or a profile name.
TEST(PrConstTest, StorageKeysAreUniquePerKindAndLocalNamesAreUnique) {
    auto unique = [](auto&& rows, unsigned count, const char* kind) {
        std::set<std::pair<unsigned, uint32_t>> seen;
        for (unsigned i = 0; i < count; ++i)
            EXPECT_TRUE(seen.insert({rows[i].location == PREF_LOCATION_CHAR, rows[i].key}).second) << kind << " " << i;
    };
    unique(s_prefEnumRows, PREF_ENUMS, "enum");
    unique(s_prefFlagRows, PREF_FLAGS, "flag");
    unique(s_prefStringRows, PREF_STRINGS, "string");
    unique(s_prefValueRows, PREF_VALUES, "value");
    unique(s_prefWindowRows, PREF_WINDOWS, "window");
    std::set<std::u16string> names;
    for (const auto& row : s_prefFlagRows) {
        EXPECT_EQ(row.name != nullptr, row.location == PREF_LOCATION_LOCAL) << row.key;
        if (row.name) {
            EXPECT_TRUE(names.insert(row.name).second);
        }
    }
    for (const auto& row : s_prefEnumRows)
        EXPECT_TRUE(names.insert(row.name).second);
    for (const auto& row : s_prefValueRows) {
        if (row.location == PREF_LOCATION_LOCAL) {
            EXPECT_TRUE(names.insert(row.name).second);
        }
    }
    EXPECT_EQ(s_prefFlagRows[44].key, 1u);
    EXPECT_EQ(s_prefFlagRows[92].key, 101u);
    EXPECT_EQ(s_prefWindowRows[104].key, 102u);
    EXPECT_EQ(s_prefValueRows[43].key, 44u);
}

TEST(PrConstTest, ClampsFollowTheirRows) {
    const uint32_t user = 3;
    struct Case {
        unsigned pref;
        uint32_t value;
        uint32_t clamped;
    };
    const Case cases[] = {
        {PREF_VALUE_VOL_MUSIC, 150, 0},       // above the range becomes the lower bound
        {PREF_VALUE_VOL_MUSIC, 100, 100},
        {PREF_VALUE_FLOATER_SCALE, 101, 0},
        {PREF_VALUE_FULLSCREEN_GAMMA, 0x38001, 0},
        {PREF_VALUE_SCREEN_SIZE_X, 639, 640},
        {PREF_VALUE_SCREEN_SIZE_X, 5000, 5000},
        {15, 100, 480},
        {9, 6, 0},
        {19, 5, 0},
        {20, 14, 14},
        {PREF_VALUE_TEXTURE_LOD, 3, 0},
        {PREF_VALUE_CLOCK_MODE, 2, 2},
        {29, 0x80000000u, 0},                 // a negative window position
        {31, 19, 20},
        {35, 49, 50},
        {35, 101, 50},
        {36, 176, 25},
        {38, 1000, 1000},                     // marked for a range, but none given
        {1, 77, 77},
        {PREF_VALUE_LANGUAGE, 11, user},
        {PREF_VALUE_LANGUAGE, 17, 17},
        {PREF_VALUE_LANGUAGE, 7, 0},
        {PREF_VALUE_LANGUAGE, 10, 10},
        {PREF_VALUE_LANGUAGE_AUDIO, 7, 7},
        {PREF_VALUE_LANGUAGE_AUDIO, 5, 5},
        {PREF_VALUE_MOBILE_UI_SCALE, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {PREF_VALUE_MOBILE_UI_SCALE, 3, 2},
        {PREF_VALUE_MOBILE_UI_SCALE, 0xFFFFFFFEu, 2},
        {PREF_VALUE_AUTO_TOURN_PARTY_SORT, 123456, 123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefConstClampValue(c.pref, c.value, user), c.clamped) << c.pref << " " << c.value;
    // Audio languages outside 0-5 and 7 follow the system's language when it can be one.
    const uint32_t system = (uint32_t)OsGetUserLanguage();
    const uint32_t fallback = system <= 5 || system == 7 ? system : 0;
    EXPECT_EQ(PrefConstClampValue(PREF_VALUE_LANGUAGE_AUDIO, 6, user), fallback);
    EXPECT_EQ(PrefConstClampValue(PREF_VALUE_LANGUAGE_AUDIO, 40, user), fallback);
}

TEST(PrApiTest, HardwareDefaultsFollowCapabilitiesAndMemory) {
    const uint64_t MB = 1u << 20;
    const uint32_t all = 0x100 | 0x8000 | 0x2000000;
    struct Case {
        uint32_t caps;
        uint64_t memory;
        uint32_t first, second;
        PrefHardware hw;
    };
    const Case cases[] = {
        {0, 0, 1, 1, {0, 1, 1, false, 2}},
        {all, 8 * MB, 1, 1, {0, 1, 1, false, 2}},
        {all, 16 * MB, 1, 1, {0, 2, 1, false, 1}},
        {all, 32 * MB, 1, 0, {1, 2, 1, false, 0}},
        {all, 32 * MB, 1, 1, {2, 2, 1, false, 0}},
        {all, 33 * MB, 1, 2, {3, 3, 2, false, 0}},
        {all, 64 * MB, 1, 1, {2, 3, 2, true, 0}},
        {all, 64 * MB, 0, 0, {1, 1, 1, false, 0}},
        {0x100 | 0x2000000, 64 * MB, 1, 1, {2, 2, 2, false, 0}},
        {0x8000 | 0x2000000, 64 * MB, 1, 1, {0, 1, 2, true, 0}},
    };
    for (const Case& c : cases) {
        PrefHardware hw = PrefHardwareDefaults(c.caps, c.memory, c.first, c.second);
        EXPECT_EQ(hw.reflections, c.hw.reflections) << c.caps << " " << c.memory;
        EXPECT_EQ(hw.terrainQuality, c.hw.terrainQuality) << c.caps << " " << c.memory;
        EXPECT_EQ(hw.shadowQuality, c.hw.shadowQuality) << c.caps << " " << c.memory;
        EXPECT_EQ(hw.postProcess, c.hw.postProcess) << c.caps << " " << c.memory;
        EXPECT_EQ(hw.textureLod, c.hw.textureLod) << c.caps << " " << c.memory;
    }
}

TEST_F(PrefFixture, StartsFromTheDefaults) {
    Run([] {
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 75u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SCREEN_SIZE_X), 1024u);
        EXPECT_EQ(PrefGetValue(3), 18u);
        EXPECT_EQ(PrefGetValue(4), 7u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_PREGAME_SCENE), 3u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_MOBILE_UI_SCALE), 2u);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), 0);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADER_QUALITY), 3);
        // No adapter is described here: the lowest hardware settings.
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY), 1);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_TEXTURE_LOD), 2u);
        EXPECT_TRUE(PrefGetFlag(PREF_FLAG_WINDOWED));
        EXPECT_TRUE(PrefGetFlag(PREF_FLAG_VERTICAL_SYNC));
        EXPECT_TRUE(PrefGetFlag(11));  // a character flag on by default
        EXPECT_FALSE(PrefGetFlag(0));
        EXPECT_EQ(PrefGetWindow(0)->flags, 3u);
        EXPECT_EQ(PrefGetWindow(54)->flags, 2u);
        EXPECT_EQ(memcmp(PrefGetKeyBindings(), ConstKeyGetDefaultTable(), 4 * PREF_KEYS), 0);
        EXPECT_EQ(memcmp(FrameGetKeyRemapTable(), ConstKeyGetDefaultTable(), 4 * PREF_KEYS), 0);
        for (unsigned i = 0; i < PREF_LOCATIONS; ++i) {
            EXPECT_FALSE(PrefIsDirty(i));
            EXPECT_EQ(PrefGetPendingDelay(i), -1);
        }
    });
}

TEST_F(PrefFixture, SettersBroadcastChangesAndDirtyTheirLocation) {
    Run([] {
        PrefSetEnum(PREF_ENUM_UI_SCALE, -1);
        PrefSetEnum(PREF_ENUM_MULTI_SAMPLE, 9);  // no such option: index 0, which it is already
        PrefSetFlag(0, true);
        PrefSetFlag(0, true);
        PrefSetValue(PREF_VALUE_VOL_MUSIC, 40);
        PrefSetWindowOpen(54, true);
    });
    const PrefWindow* window54 = nullptr;
    Run([&] { window54 = PrefGetWindow(54); });
    EXPECT_EQ(s_broadcasts, (std::vector<Broadcast>{
                                {UI_MSG_PREF_ENUM_CHANGED, PREF_ENUM_UI_SCALE, 0},
                                {UI_MSG_PREF_FLAG_CHANGED, 0, 1},
                                {UI_MSG_PREF_VALUE_CHANGED, PREF_VALUE_VOL_MUSIC, 40},
                                {UI_MSG_PREF_WINDOW_CHANGED, 54, (uintptr_t)window54},
                            }));
    Run([] {
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), -1);
        PrefSetEnum(PREF_ENUM_UI_SCALE, 77);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), -1);  // option index 0
        EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_ACCT));
        EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL));
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_CHAR));
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_LOCAL), 3000, CLOCK_SLACK_MS);
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_ACCT), 3000, CLOCK_SLACK_MS);  // the flag came before the window
    });
}

TEST_F(PrefFixture, CheckedValueOutOfRangeIsTheProgramsMistake) {
    EXPECT_ASSERT(Run([] { PrefSetValue(PREF_VALUE_VOL_MUSIC, 150); }), "clampedValue == clientValue");
    Run([] {
        IPrefSetValue(PREF_VALUE_VOL_MUSIC, 150);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 0u);
        PrefSetValue(PREF_VALUE_SCREEN_SIZE_X, 100);  // unchecked: clamped quietly
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SCREEN_SIZE_X), 640u);
    });
    EXPECT_ASSERT(Run([] { PrefGetFlag(PREF_FLAGS); }), "pref < PREF_FLAGS");
    EXPECT_ASSERT(Run([] { PrefSetKeyBindings(116, PrefGetKeyBindings()); }), "count == KEYS");
}

TEST_F(PrefFixture, SecondChangeDoesNotPostponeTheSave) {
    Run([] { PrefSetValue(PREF_VALUE_VOL_MUSIC, 10); });
    Advance(2000);
    Run([] {
        PrefSetValue(PREF_VALUE_VOL_MUSIC, 20);
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_LOCAL), 1000, CLOCK_SLACK_MS);
    });
    Advance(1000 - CLOCK_SLACK_MS);
    Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
    Advance(2 * CLOCK_SLACK_MS);
    Run([] { EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
    EXPECT_TRUE(FileArchiveHasFile(m_data.Get(), PREF_LOCAL_FILE_ID, 0));
}

TEST_F(PrefFixture, WindowChangeFlushesAfterThirtySecondsUnlessSoonerIsPending) {
    auto move = [](unsigned pref, float left) {
        PrefWindow record = *PrefGetWindow(pref);
        record.left = left;
        PrefSetWindow(pref, &record);
    };
    Run([&] {
        move(10, 5);
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_ACCT), 30000, CLOCK_SLACK_MS);
        move(10, 5.4f);  // the same record once rounded: no change
        PrefSetFlag(0, true);
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_ACCT), 3000, CLOCK_SLACK_MS);
        move(11, 7);
        EXPECT_NEAR(PrefGetPendingDelay(PREF_LOCATION_ACCT), 3000, CLOCK_SLACK_MS);
    });
}

TEST_F(PrefFixture, FailedServerSendStaysDirty) {
    Run([] { PrefSetFlag(0, true); });
    Advance(3001);
    // No log-in has delivered the account store: nothing can be handed over.
    Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_ACCT)); });
    std::vector<std::vector<uint8_t>> sent;
    static std::vector<std::vector<uint8_t>>* s_sent;
    s_sent = &sent;
    PrefSetCharBlockSender([](unsigned bytes, const void* data) {
        s_sent->emplace_back((const uint8_t*)data, (const uint8_t*)data + bytes);
        return s_sent->size() > 1;  // the first send finds no active character
    });
    Run([] { PrefSetFlag(11, false); });
    Advance(3001);
    Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_CHAR)); });
    Run([] { PrefSetFlag(12, false); });  // dirtied again long after: flushed at once
    Advance(1);
    Run([] { EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_CHAR)); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], PREF_CHAR_VERSION);
}

// Through the agent module: no character is active yet, so the block stays to be sent.
TEST_F(PrefFixture, TheCharacterBlockWaitsForAnActiveCharacter) {
    Run([] { PrefSetFlag(11, !PrefGetFlag(11)); });
    Advance(3001);
    Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_CHAR)); });
}

TEST_F(PrefFixture, ResetServerLocationsCleansThemAndRestoresTheirDefaults) {
    Run([] {
        PrefSetFlag(18, false);        // account, on by default
        PrefSetFlag(0, true);          // account, off by default: left as it is
        PrefSetValue(PREF_VALUE_VOL_MUSIC, 5);
        PrefSetWindowOpen(3, false);
        uint32_t keys[PREF_KEYS];
        memcpy(keys, PrefGetKeyBindings(), sizeof(keys));
        keys[0] = 130;
        PrefSetKeyBindings(PREF_KEYS, keys);
        EXPECT_EQ(FrameGetKeyRemapTable()[0], 130u);
        PrefResetServerLocations();
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_ACCT));
        EXPECT_EQ(PrefGetPendingDelay(PREF_LOCATION_ACCT), -1);
        EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL));
        EXPECT_TRUE(PrefGetFlag(18));
        EXPECT_TRUE(PrefGetFlag(0));
        EXPECT_TRUE(PrefIsWindowOpen(3));
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 5u);
        EXPECT_EQ(FrameGetKeyRemapTable()[0], ConstKeyGetDefaultTable()[0]);
    });
    Advance(3001);  // the killed account timer does not fire
    Run([] { EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
}

const PrefMapping s_sortMapping[] = {{4, 40}, {5, 50}, {6, 6}};

void Mapping(unsigned pref, const PrefMapping** table, unsigned* count) {
    if (pref == PREF_VALUE_SKILL_LIST_SORT_METHOD) {
        *table = s_sortMapping;
        *count = 3;
    }
}

class PrefMappedFixture : public PrefFixture {
    bool InitOnSetUp() override {
        PrefConstSetMappingProc(Mapping);
        return true;
    }
};

TEST_F(PrefMappedFixture, MappedValuesKeepTheirStoredForm) {
    Run([] {
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 4u);  // the first pair
        EXPECT_EQ(IPrefGetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD), 40u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE), 0u);  // no table
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 6);
        EXPECT_EQ(IPrefGetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD), 6u);
        IPrefSetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD, 50);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 5u);
        EXPECT_EQ(IPrefGetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD), 50u);
        IPrefSetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD, 77);  // no pair: taken as it is
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 77u);
        EXPECT_EQ(IPrefGetValueStored(PREF_VALUE_SKILL_LIST_SORT_METHOD), 77u);
    });
}

TEST_F(PrefFixture, WindowRecordsAndFramePositionsMapBitForBit) {
    struct Case {
        uint32_t record;
        uint32_t position;
    };
    const Case cases[] = {{0x02, 0x01}, {0x04, 0x02}, {0x08, 0x10}, {0x10, 0x08}, {0x20, 0x04}, {0x40, 0x20}, {0x01, 0}};
    for (const Case& c : cases) {
        PrefWindow record = {c.record, 1, 2, 3, 4};
        FramePosition position;
        PrefWindowToPosition(&record, &position);
        EXPECT_EQ(position.flags, c.position) << c.record;
        EXPECT_EQ(position.coords[0], 1);
        EXPECT_EQ(position.coords[1], 4);
        EXPECT_EQ(position.coords[2], 3);
        EXPECT_EQ(position.coords[3], 2);
    }
    Run([] {
        PrefWindow start = {0x81, 0, 0, 0, 0};
        PrefSetWindow(5, &start);
        FramePosition position = {0x3F, {10, 40, 30, 20}};
        PrefWindow record;
        PrefWindowFromPosition(5, &position, &record);
        EXPECT_EQ(record.flags, 0xFFu);
        EXPECT_EQ(record.left, 10);
        EXPECT_EQ(record.top, 20);
        EXPECT_EQ(record.right, 30);
        EXPECT_EQ(record.bottom, 40);
        EXPECT_TRUE(PrefTestWindowBit6(5) == false);
        PrefResetWindow(5);
        EXPECT_TRUE(PrefIsWindowDefault(5));
    });
    EXPECT_ASSERT(PrefWindowToPosition(nullptr, nullptr), "record");
    EXPECT_ASSERT(Run([] {
                      FramePosition position = {};
                      PrefWindowFromPosition(0, &position, nullptr);
                  }),
                  "window");
}

TEST_F(PrefFixture, ChatFilterLevelUsesTwoFlags) {
    Run([] {
        for (unsigned level : {0u, 1u, 2u}) {
            PrefSetChatFilterLevel(level);
            EXPECT_EQ(PrefGetChatFilterLevel(), level);
        }
        PrefSetChatFilterLevel(0);
        EXPECT_TRUE(PrefGetFlag(PREF_FLAG_CHAT_FILTER_0));
        EXPECT_FALSE(PrefGetFlag(PREF_FLAG_CHAT_FILTER_2));
        PrefSetFlag(PREF_FLAG_POST_PROCESS, true);
        PrefSetFlag(PREF_FLAG_POST_PROC_SSAO, true);
        PrefSetFlag(PREF_FLAG_POST_PROC_BLOOM_HD, false);  // on by default
        EXPECT_EQ(PrefGetPostProcFlags(), PREF_POST_PROC_ON | PREF_POST_PROC_SSAO);
    });
}

TEST_F(PrefFixture, LocalPreferencesSurviveARestartThroughTheArchive) {
    Run([] {
        PrefSetValue(PREF_VALUE_VOL_MUSIC, 33);
        PrefSetValue(PREF_VALUE_MOBILE_UI_SCALE, 0xFFFFFFFFu);
        PrefSetEnum(PREF_ENUM_UI_SCALE, -1);
        PrefSetFlag(PREF_FLAG_WINDOWED, false);
        PrefSetString(PREF_STRING_EMAIL, u"someone@example.com");
        PrefSetString(PREF_STRING_SLOT_ORDER, u"not local");
        PrefSetFlag(0, true);  // an account flag: not in the profile
        PrefFlush();
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));
        PrefShutdown();
    });
    CloseArchive();
    OpenArchive();
    Run([] {
        PrefInit();
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 33u);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_MOBILE_UI_SCALE), 0xFFFFFFFFu);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), -1);
        EXPECT_FALSE(PrefGetFlag(PREF_FLAG_WINDOWED));
        EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_EMAIL)), u"someone@example.com");
        EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SLOT_ORDER)), u"");
        EXPECT_FALSE(PrefGetFlag(0));
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));  // loading does not dirty
        PrefShutdown();
    });
    // With prefresetlocal the defaults stay, and the next save replaces the profile.
    ParamSetFlag(PARAM_PREFRESETLOCAL, 1);
    Run([] {
        PrefInit();
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 75u);
        PrefSetValue(VOL_UI, 9);
        PrefFlush();
        PrefShutdown();
    });
    ParamSetFlag(PARAM_PREFRESETLOCAL, 0);
    Run([] {
        PrefInit();
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 75u);
        EXPECT_EQ(PrefGetValue(VOL_UI), 9u);
    });
}

TEST_F(PrefFixture, UnreadableProfileEntriesAreClampedNotTrusted) {
    const char16_t text[] = u"\uFEFF[Prefs]\nVolMusic=4000\nLanguage=99\nUiScale=12\nWindowed=7\nScreenSizeX=x\n";
    HFile file = FileOpenId(PREF_LOCAL_FILE_ID, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, text, sizeof(text) - 2);
    HandleClose(file);
    Run([] {
        PrefShutdown();
        PrefInit();
        EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 0u);
        EXPECT_LE(PrefGetValue(PREF_VALUE_LANGUAGE), 10u);
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), -1);
        EXPECT_TRUE(PrefGetFlag(PREF_FLAG_WINDOWED));
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SCREEN_SIZE_X), 1024u);
    });
}

// A failed local save keeps the preferences dirty and is tried again, a bounded number of
// times, instead of dropping the changes at the first failure.
TEST_F(PrefFixture, FailedLocalSaveIsRetriedABoundedNumberOfTimes) {
    FileSetDefaultArchive(nullptr);
    Run([] { PrefSetValue(PREF_VALUE_VOL_MUSIC, 12); });
    Advance(3001);
    Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
    FileSetDefaultArchive(m_data.Get());
    Advance(3001);
    Run([] { EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
    EXPECT_TRUE(FileArchiveHasFile(m_data.Get(), PREF_LOCAL_FILE_ID, 0));

    FileSetDefaultArchive(nullptr);
    Run([] { PrefSetValue(PREF_VALUE_VOL_MUSIC, 13); });
    for (unsigned i = 1; i < PREF_LOCAL_SAVE_ATTEMPTS; ++i) {
        Advance(3001);
        Run([] { EXPECT_TRUE(PrefIsDirty(PREF_LOCATION_LOCAL)); });
    }
    Advance(3001);
    Run([] {
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_LOCAL));  // given up, logged
        EXPECT_EQ(PrefGetPendingDelay(PREF_LOCATION_LOCAL), -1);
    });
    FileSetDefaultArchive(m_data.Get());
}

}  // namespace
