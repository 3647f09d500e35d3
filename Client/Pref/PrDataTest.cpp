#include "Client/Pref/PrData.h"

#include "Base/Services/BitIo.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Pref/PrTestContext.h"

#include <map>
#include <random>

namespace {

using prtest::PrefFixture;
using Bytes = std::vector<uint8_t>;

constexpr unsigned VOTE = 28;  // account value with key 33, no clamp

Bytes Entry(const PrefWindow& record) {
    TArray<uint8_t> out;
    PrefWriteWindowEntry(&record, &out);
    return Bytes(out.Ptr(), out.Ptr() + out.Count());
}

TEST(PrDataTest, WindowEntriesMatchTheirBytes) {
    struct Case {
        const char* what;
        PrefWindow record;
        Bytes bytes;
        PrefWindow back;
    };
    const Case cases[] = {
        {"anchored at left and top", {0x0D, 10, 20, 110, 220}, {0x67, 0x0A, 0x64, 0x14, 0xC8}, {0x0D, 10, 20, 110, 220}},
        {"a wide window needs the long pair",
         {0x0D, 10, 20, 400, 220},
         {0x47, 0x0A, 0x00, 0x86, 0x01, 0x14, 0xC8},
         {0x0D, 10, 20, 400, 220}},
        {"untouched, closed by default", {0x02, 0, 0, 0, 0}, {0x60, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"halves round away from zero", {0x05, 9.5f, 0, 19.4f, 0}, {0x63, 10, 9, 0, 0}, {0x05, 10, 0, 19, 0}},
        {"anchored at the far edges", {0x30, 10, 20, 5, 8}, {0x78, 5, 5, 8, 12}, {0x30, 10, 20, 5, 8}},
        {"centred: first plus the sum", {0x40, 3, 4, 7, 9}, {0xE0, 3, 10, 4, 13}, {0x40, 3, 4, 7, 9}},
        {"negative second becomes 0", {0x04, 50, 0, 10, 0}, {0x62, 50, 0, 0, 0}, {0x04, 50, 0, 50, 0}},
        {"first beyond 126 is long", {0x04, -127, 0, -100, 0}, {0x42, 0x81, 0xFF, 27, 0, 0, 0}, {0x04, -127, 0, -100, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Entry(c.record), c.bytes) << c.what;
        const uint8_t* cursor = c.bytes.data();
        PrefWindow back = {};
        ASSERT_TRUE(PrefReadWindowEntry(&cursor, c.bytes.data() + c.bytes.size(), &back)) << c.what;
        EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size()) << c.what;
        EXPECT_TRUE(PrefWindowEqual(&back, &c.back)) << c.what << ": flags " << back.flags << " " << back.left << " "
                                                     << back.top << " " << back.right << " " << back.bottom;
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            cursor = c.bytes.data();
            EXPECT_FALSE(PrefReadWindowEntry(&cursor, c.bytes.data() + cut, &back)) << c.what << " cut at " << cut;
        }
    }
}

// {letter, body} in the order written.
std::vector<std::pair<char, Bytes>> Sections(const Bytes& block) {
    std::vector<std::pair<char, Bytes>> out;
    size_t at = 2;
    while (at + 3 <= block.size()) {
        unsigned length = block[at + 1] | block[at + 2] << 8;
        out.push_back({(char)block[at], Bytes(block.begin() + at + 3, block.begin() + at + 3 + length)});
        at += 3 + length;
    }
    EXPECT_EQ(at, block.size());
    return out;
}

class PrDataFixture : public PrefFixture {
protected:
    Bytes Build(unsigned location) {
        Bytes out;
        Run([&] {
            TArray<uint8_t> block;
            PrefBuildBlock(location, &block);
            out.assign(block.Ptr(), block.Ptr() + block.Count());
        });
        return out;
    }
    void Receive(unsigned location, const Bytes& block) {
        Run([&] { PrefReceive(location, (unsigned)block.size(), block.empty() ? nullptr : block.data()); });
    }
    bool Parse(unsigned location, const Bytes& block) {
        bool ok = false;
        Run([&] { ok = PrefParseBlock(location, (unsigned)block.size(), block.empty() ? nullptr : block.data()); });
        return ok;
    }
};

TEST_F(PrDataFixture, BlocksHaveEverySectionInOrder) {
    Bytes acct = Build(PREF_LOCATION_ACCT);
    EXPECT_EQ(acct[0] | acct[1] << 8, 8);
    auto sections = Sections(acct);
    ASSERT_EQ(sections.size(), 5u);
    std::string letters;
    for (auto& s : sections)
        letters += s.first;
    EXPECT_EQ(letters, "fKsvw");
    EXPECT_EQ(sections[0].second[0], 16u);  // flag keys up to 101
    EXPECT_EQ(sections[0].second.size(), 33u);
    EXPECT_EQ(sections[1].second, (Bytes{0, 0}));  // default bindings: count 0
    EXPECT_EQ(sections[2].second, (Bytes{1, 0, 0}));  // SlotOrder empty, with its terminator

    Bytes chr = Build(PREF_LOCATION_CHAR);
    EXPECT_EQ(chr[0] | chr[1] << 8, 5);
    sections = Sections(chr);
    letters.clear();
    for (auto& s : sections)
        letters += s.first;
    EXPECT_EQ(letters, "fsvw");
    EXPECT_EQ(sections[0].second[0], 8u);  // flag keys up to 58
    EXPECT_TRUE(sections[1].second.empty());
    EXPECT_EQ(sections[2].second, (Bytes{0}));  // no value rows
    // Window 96 is closed by default, so it is carried: key 94 needs three words.
    EXPECT_EQ(sections[3].second, (Bytes{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x60, 0, 0, 0, 0}));
}

TEST_F(PrDataFixture, ValueWidthsFollowTheirBitLength) {
    const std::pair<uint32_t, unsigned> cases[] = {{0, 0},     {7, 0},      {8, 1},     {127, 1},
                                                   {128, 2},   {32767, 2},  {32768, 3}, {0xFFFFFFFF, 3}};
    for (auto [value, code] : cases) {
        Run([value = value] { PrefSetValue(VOTE, value); });
        auto sections = Sections(Build(PREF_LOCATION_ACCT));
        const Bytes& v = sections[3].second;
        ASSERT_EQ(v[0], 8u);
        BitReader reader;
        BitReaderInitBytes(&reader, v.data() + 1 + v[0], (unsigned)(v.size() - 1 - v[0]));
        // Keys in order: 24, 25, 26, 27, 29, 30, 31, 32, then the vote's 33, then 40.
        for (int key = 0; key < 8; ++key) {
            unsigned c = BitReaderRead(&reader, 2);
            BitReaderRead(&reader, 4u << c);
        }
        EXPECT_EQ(BitReaderRead(&reader, 2), code) << value;
        EXPECT_EQ(BitReaderRead(&reader, 4u << code), value);
        unsigned last = BitReaderRead(&reader, 2);
        EXPECT_EQ(BitReaderRead(&reader, 4u << last), 0u);  // clock mode
        EXPECT_FALSE(BitReaderHasError(&reader));
        EXPECT_EQ(BitReaderBytesUsed(&reader), v.size() - 1 - v[0]);
    }
}

const PrefMapping s_viewMapping[] = {{1, 100}, {2, 200}};

void Mapping(unsigned pref, const PrefMapping** table, unsigned* count) {
    if (pref == PREF_VALUE_SKILL_LIST_VIEW_MODE) {
        *table = s_viewMapping;
        *count = 2;
    }
}

struct Snapshot {
    std::vector<bool> flags;
    std::vector<uint32_t> values;
    std::vector<PrefWindow> windows;
    std::vector<uint32_t> keys;
    std::u16string slotOrder;
};

Snapshot Take() {
    Snapshot s;
    for (unsigned i = 0; i < PREF_FLAGS; ++i)
        s.flags.push_back(PrefGetFlag(i));
    for (unsigned i = 0; i < PREF_VALUES; ++i)
        s.values.push_back(PrefGetValue(i));
    for (unsigned i = 0; i < PREF_WINDOWS; ++i)
        s.windows.push_back(*PrefGetWindow(i));
    s.keys.assign(PrefGetKeyBindings(), PrefGetKeyBindings() + PREF_KEYS);
    s.slotOrder = PrefGetString(PREF_STRING_SLOT_ORDER);
    return s;
}

void ExpectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_EQ(a.slotOrder, b.slotOrder);
    for (unsigned i = 0; i < PREF_WINDOWS; ++i)
        EXPECT_TRUE(PrefWindowEqual(&a.windows[i], &b.windows[i])) << "window " << i;
}

// Every server-kept row changed from its default; the local ones untouched.
void ChangeServerRows() {
    for (unsigned i = 0; i < PREF_FLAGS; ++i) {
        if (s_prefFlagRows[i].location != PREF_LOCATION_LOCAL)
            PrefSetFlag(i, !PrefGetFlag(i));
    }
    const uint32_t values[] = {1000, 2, 70000, 5, 0, 300};
    unsigned n = 0;
    for (unsigned i = 0; i < PREF_VALUES; ++i) {
        if (s_prefValueRows[i].location == PREF_LOCATION_ACCT && i != PREF_VALUE_CLOCK_MODE)
            PrefSetValue(i, values[n++ % 6]);
    }
    PrefSetValue(PREF_VALUE_CLOCK_MODE, 2);
    PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, 2);
    for (unsigned i = 0; i < PREF_WINDOWS; ++i) {
        if (s_prefWindowRows[i].location == PREF_LOCATION_LOCAL)
            continue;
        // Anchored at the near edges, or at the far ones with the near edges beyond them.
        const float a = (float)i, b = (float)(3 * i + 200);
        PrefWindow record = i % 2 ? PrefWindow{0x05, a, -a, b, a + 5} : PrefWindow{0x31, b, a + 5, a, -a};
        record.flags |= i % 3 ? 0x40u : 0;
        PrefSetWindow(i, &record);
    }
    uint32_t keys[PREF_KEYS];
    for (unsigned i = 0; i < PREF_KEYS; ++i)
        keys[i] = i % 2 ? 128 + i : 116 - i;
    PrefSetKeyBindings(PREF_KEYS, keys);
    PrefSetString(PREF_STRING_SLOT_ORDER, u"3,1,2");
}

class PrDataMappedFixture : public PrDataFixture {
    bool InitOnSetUp() override {
        PrefConstSetMappingProc(Mapping);
        return true;
    }
};

TEST_F(PrDataMappedFixture, ServerBlocksRoundTrip) {
    Snapshot before;
    Run([&] {
        ChangeServerRows();
        before = Take();
        EXPECT_EQ(IPrefGetValueStored(PREF_VALUE_SKILL_LIST_VIEW_MODE), 200u);
    });
    Bytes acct = Build(PREF_LOCATION_ACCT);
    Bytes chr = Build(PREF_LOCATION_CHAR);
    EXPECT_LE(acct.size(), PREF_ACCT_BLOCK_MAX_BYTES);
    prtest::s_broadcasts.clear();
    Run([&] {
        PrefResetServerLocations();
        EXPECT_TRUE(PrefGetFlag(11));
        PrefReceive(PREF_LOCATION_ACCT, (unsigned)acct.size(), acct.data());
        PrefReceive(PREF_LOCATION_CHAR, (unsigned)chr.size(), chr.data());
        // The character block closes window 96 first and then carries its record again.
        ExpectSame(Take(), before);
        EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_ACCT) || PrefIsDirty(PREF_LOCATION_CHAR));
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE), 2u);
    });
    EXPECT_FALSE(prtest::s_broadcasts.empty());
    EXPECT_EQ(memcmp(FrameGetKeyRemapTable(), before.keys.data(), 4 * PREF_KEYS), 0);
}

TEST_F(PrDataFixture, BlocksThatCannotApplyChangeNothing) {
    Bytes acct = Build(PREF_LOCATION_ACCT);
    Snapshot before;
    Run([&] {
        ChangeServerRows();
        before = Take();
    });
    const std::pair<const char*, Bytes> cases[] = {
        {"a newer version", [&] {
             Bytes b = acct;
             b[0] = 9;
             return b;
         }()},
        {"too short", {8}},
        {"nothing", {}},
        {"no upgrade from version 0", [&] {
             Bytes b = acct;
             b[0] = 0;
             return b;
         }()},
        {"an old block with a letter its step does not know", {1, 0, 'x', 0, 0}},
    };
    for (const auto& [what, block] : cases) {
        Receive(PREF_LOCATION_ACCT, block);
        Run([&] { ExpectSame(Take(), before); });
    }
    EXPECT_ASSERT(Run([] { PrefReceive(PREF_LOCATION_ACCT, 0, "x"); }), "bytes || !data");
}

TEST_F(PrDataFixture, VersionResetsFollowACompleteParse) {
    PrefWindow moved = {0x01, 5, 5, 300, 300};
    Run([&] {
        for (unsigned w : {7u, 19u, 58u, 59u, 76u, 10u})
            PrefSetWindow(w, &moved);
    });
    Bytes acct = Build(PREF_LOCATION_ACCT);
    struct Case {
        uint8_t version;
        std::vector<unsigned> reset;
    };
    const Case cases[] = {{4, {19, 59}}, {5, {7}}, {6, {76}}, {7, {58}}, {8, {}}};
    for (const Case& c : cases) {
        Run([] { PrefResetServerLocations(); });
        Bytes b = acct;
        b[0] = c.version;
        Receive(PREF_LOCATION_ACCT, b);
        Run([&] {
            for (unsigned w : {7u, 19u, 58u, 59u, 76u, 10u}) {
                bool reset = std::find(c.reset.begin(), c.reset.end(), w) != c.reset.end();
                EXPECT_EQ(PrefIsWindowDefault(w), reset) << "version " << (int)c.version << " window " << w;
            }
            EXPECT_FALSE(PrefIsDirty(PREF_LOCATION_ACCT));
        });
    }
    // A block that ends one or two bytes into a section head stops there: no reset.
    for (unsigned extra : {1u, 2u}) {
        Run([] { PrefResetServerLocations(); });
        Bytes b = acct;
        b[0] = 5;
        const Bytes head = {'f', 0};
        b.insert(b.end(), head.begin(), head.begin() + extra);
        EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, b));
        Run([] { EXPECT_FALSE(PrefIsWindowDefault(7)); });
    }
}

TEST_F(PrDataFixture, UnknownSectionsArePassedOverByTheirLength) {
    // 'x' with a 3-byte body that looks like a flag section, then a real flag section
    // turning on the flag of key 72 (flag 0).
    Bytes b = {8, 0, 'x', 3, 0, 'f', 1, 1};
    Bytes f = {'f', 25, 0, 12};
    Bytes present(12, 0), on(12, 0);
    present[9] = on[9] = 0x01;  // key 72
    f.insert(f.end(), present.begin(), present.end());
    f.insert(f.end(), on.begin(), on.end());
    b.insert(b.end(), f.begin(), f.end());
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, b));
    Run([] { EXPECT_TRUE(PrefGetFlag(0)); });
    // A length running past the end stops the parse.
    EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 'x', 4, 0, 1, 2, 3}));
    // A character flag in an account block is skipped; the account one applies.
    Run([] { PrefSetFlag(0, false); });
    present[4] = on[4] = 0x40;  // key 38: flag 25 (account)
    present[1] |= 0x40;         // key 14: flag 59 (account, on by default), off
    present[4] |= 0x10;         // key 36: flag 11 (character)
    b = {8, 0, 'f', 25, 0, 12};
    b.insert(b.end(), present.begin(), present.end());
    b.insert(b.end(), on.begin(), on.end());
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, b));
    Run([] {
        EXPECT_TRUE(PrefGetFlag(0));
        EXPECT_TRUE(PrefGetFlag(25));
        EXPECT_FALSE(PrefGetFlag(59));
        EXPECT_TRUE(PrefGetFlag(11));
    });
}

// Received key-binding words are checked against the keys (0-116) and actions (128-297)
// before they reach the record the frame framework indexes with.
TEST_F(PrDataFixture, ReceivedKeyBindingsAreRangeChecked) {
    const uint32_t* defaults = ConstKeyGetDefaultTable();
    Bytes b = {8, 0, 'K', 0, 0, 5, 0,
               0, 0, 130, 0,      // action: kept
               1, 0, 116, 0,      // key: kept
               2, 0, 117, 0,      // between keys and actions: ignored
               3, 0, 0x2A, 1,     // 298: ignored
               4, 0, 0xFF, 0xFF}; // ignored
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, b));
    Run([&] {
        const uint32_t* keys = PrefGetKeyBindings();
        EXPECT_EQ(keys[0], 130u);
        EXPECT_EQ(keys[1], 116u);
        for (unsigned i = 2; i < 5; ++i)
            EXPECT_EQ(keys[i], defaults[i]) << i;
    });
    // An index past the record stops the parse; what came before in the section applies.
    b = {8, 0, 'k', 0, 0, 2, 5, 140, 117, 3, 'f', 0, 0, 0};
    EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, b));
    Run([] { EXPECT_EQ(PrefGetKeyBindings()[5], 140u); });
    // Fewer entries than the count.
    EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 'K', 0, 0, 2, 0, 6, 0, 131, 0}));
    Run([] { EXPECT_EQ(PrefGetKeyBindings()[6], 131u); });
    // In a character block the bindings are read and dropped.
    EXPECT_TRUE(Parse(PREF_LOCATION_CHAR, Bytes{5, 0, 'K', 0, 0, 1, 0, 7, 0, 132, 0}));
    Run([&] { EXPECT_EQ(PrefGetKeyBindings()[7], defaults[7]); });
}

TEST_F(PrDataFixture, LongestStringTravelsWithoutItsTerminator) {
    std::u16string longest(255, u'a');
    longest[254] = u'z';
    Run([&] { PrefSetString(PREF_STRING_SLOT_ORDER, longest.c_str()); });
    Bytes acct = Build(PREF_LOCATION_ACCT);
    auto sections = Sections(acct);
    ASSERT_EQ(sections[2].second.size(), 1u + 2 * 255);
    EXPECT_EQ(sections[2].second[0], 255u);
    EXPECT_EQ(sections[2].second[2 * 255 - 1], u'z');
    Run([] { PrefSetString(PREF_STRING_SLOT_ORDER, u"x"); });
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, acct));
    Run([&] { EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SLOT_ORDER)), longest); });
    // An entry without a terminator ends at the entry; count 0 leaves the string alone.
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 's', 0, 0, 2, 'h', 0, 'i', 0}));
    Run([] { EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SLOT_ORDER)), u"hi"); });
    EXPECT_TRUE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 's', 0, 0, 0}));
    Run([] { EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SLOT_ORDER)), u"hi"); });
    EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 's', 0, 0}));
    EXPECT_FALSE(Parse(PREF_LOCATION_ACCT, Bytes{8, 0, 's', 0, 0, 2, 'h', 0, 'i'}));
}

Bytes Upgrade(unsigned location, const Bytes& block, unsigned* reached) {
    TArray<uint8_t> out;
    unsigned stored = block[0] | block[1] << 8;
    *reached = location == PREF_LOCATION_ACCT ? PrefUpgradeAcct(stored, (unsigned)block.size(), block.data(), &out)
                                              : PrefUpgradeChar(stored, (unsigned)block.size(), block.data(), &out);
    return Bytes(out.Ptr(), out.Ptr() + out.Count());
}

TEST(PrDataTest, EveryOlderVersionUpgradesToTheCurrentOne) {
    struct Case {
        const char* what;
        unsigned location;
        Bytes block;
        unsigned reached;
        Bytes upgraded;  // empty: not checked
    };
    const Case cases[] = {
        {"account 1, flag word 0x0048", PREF_LOCATION_ACCT, {1, 0, 'f', 0x48, 0, 'k', 1, 3, 140},
         8, {8, 0, 'f', 5, 0, 2, 0x78, 0, 0x08, 0, 'k', 3, 0, 1, 3, 140}},
        {"account 2", PREF_LOCATION_ACCT, {2, 0, 'f', 1, 2, 3, 4, 'k', 0},
         8, {8, 0, 'f', 5, 0, 2, 1, 2, 3, 4, 'k', 1, 0, 0}},
        {"account 3, string", PREF_LOCATION_ACCT, {3, 0, 's', 2, 'a', 0, 0, 0},
         8, {8, 0, 's', 5, 0, 2, 'a', 0, 0, 0}},
        {"account 4", PREF_LOCATION_ACCT, {4, 0, 'w', 0, 0, 0}, 8, {8, 0, 'w', 0, 0, 0}},
        {"account 5", PREF_LOCATION_ACCT, {5, 0}, 8, {8, 0}},
        {"account 6", PREF_LOCATION_ACCT, {6, 0}, 8, {8, 0}},
        {"account 7", PREF_LOCATION_ACCT, {7, 0}, 8, {8, 0}},
        {"account 0 has no step", PREF_LOCATION_ACCT, {0, 0}, 0, {}},
        {"account 1, cut flag word", PREF_LOCATION_ACCT, {1, 0, 'f', 0x48}, 1, {}},
        {"account 2, unknown letter", PREF_LOCATION_ACCT, {2, 0, 'v', 0}, 2, {}},
        {"account 3, cut window entry", PREF_LOCATION_ACCT, {3, 0, 'w', 1, 1, 0x60, 0, 0, 0}, 3, {}},
        {"character 2 with pairs and an odd byte", PREF_LOCATION_CHAR, {2, 0, 0x05, 3, 130, 9},
         5, {5, 0, 'f', 5, 0, 2, 0x28, 0, 0x28, 0}},
        {"character 2 without flag byte", PREF_LOCATION_CHAR, {2, 0}, 2, {}},
        {"character 3", PREF_LOCATION_CHAR, {3, 0, 'f', 0x10, 0}, 5, {5, 0, 'f', 5, 0, 2, 0x10, 0, 0x10, 0}},
        {"character 4 drops bindings and windows", PREF_LOCATION_CHAR,
         {4, 0, 'f', 0x40, 0, 0x40, 0, 'k', 1, 3, 130, 'w', 2, 9, 0x60, 1, 2, 3, 4, 9, 0x00, 1, 0, 2, 0, 3, 0, 4, 0},
         5, {5, 0, 'f', 5, 0, 2, 0x40, 0, 0x40, 0}},
        {"character 4, cut window", PREF_LOCATION_CHAR, {4, 0, 'w', 1, 9, 0x00, 1, 0}, 4, {}},
        {"character 1 has no step", PREF_LOCATION_CHAR, {1, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        unsigned reached = 0;
        Bytes upgraded = Upgrade(c.location, c.block, &reached);
        EXPECT_EQ(reached, c.reached) << c.what;
        if (!c.upgraded.empty()) {
            EXPECT_EQ(upgraded, c.upgraded) << c.what;
        }
    }
}

TEST_F(PrDataFixture, OldBlocksApplyAfterTheirUpgrade) {
    // Account 3: windows 10 (key 7) and 44 (key 90) open; 44 arrives closed.
    Bytes present(12, 0);
    present[0] = 0x80;           // key 7
    present[90 / 8] |= 1 << (90 % 8);
    Bytes b = {3, 0, 'w', 12};
    b.insert(b.end(), present.begin(), present.end());
    b.insert(b.end(), {0x61, 1, 2, 3, 4, 0x61, 1, 2, 3, 4});
    Receive(PREF_LOCATION_ACCT, b);
    Run([] {
        EXPECT_TRUE(PrefIsWindowOpen(10));
        EXPECT_EQ(PrefGetWindow(10)->left, 1);
        EXPECT_FALSE(PrefIsWindowOpen(44));
        EXPECT_EQ(PrefGetWindow(44)->right, 1);  // left 1, right second minus first
    });
    // Character 4: the flags in today's layout; its bindings and windows are not read.
    Run([] {
        PrefSetWindowOpen(PREF_WINDOW_CHAR_ONLY, true);
        EXPECT_TRUE(PrefGetFlag(13));
    });
    Receive(PREF_LOCATION_CHAR, Bytes{4, 0, 'f', 0x00, 0x04, 0x00, 0x00, 'k', 1, 3, 130});
    Run([] {
        EXPECT_FALSE(PrefGetFlag(13));  // key 10
        EXPECT_TRUE(PrefGetFlag(14));   // key 11: not present
        EXPECT_NE(PrefGetKeyBindings()[3], 130u);
        EXPECT_FALSE(PrefIsWindowOpen(PREF_WINDOW_CHAR_ONLY));  // closed before any character block
    });
}

// Every cut and many corruptions of real blocks parse without reading past them.
TEST_F(PrDataFixture, DamagedBlocksNeverReadPastTheirEnd) {
    Run([] { ChangeServerRows(); });
    std::mt19937 random(7);
    for (unsigned location : {PREF_LOCATION_ACCT, PREF_LOCATION_CHAR}) {
        Bytes block = Build(location);
        Run([&] {
            for (size_t cut = 0; cut <= block.size(); ++cut) {
                Bytes part(block.begin(), block.begin() + cut);
                bool complete = PrefParseBlock(location, (unsigned)part.size(), part.empty() ? nullptr : part.data());
                if (cut < 2 || cut == block.size() - 1 || cut == block.size()) {
                    EXPECT_EQ(complete, cut == block.size()) << cut;
                }
            }
            for (int i = 0; i < 2000; ++i) {
                Bytes damaged = block;
                for (int n = 0; n < 3; ++n)
                    damaged[random() % damaged.size()] = (uint8_t)random();
                damaged.resize(random() % (damaged.size() + 1));
                PrefParseBlock(location, (unsigned)damaged.size(), damaged.empty() ? nullptr : damaged.data());
            }
        });
    }
}

}  // namespace
