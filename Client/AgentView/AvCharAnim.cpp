#include "Client/AgentView/AvCharAnim.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/RefObject.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvSeq.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"

#include <algorithm>
#include <string.h>

const CharAnimRow CHAR_ANIM_ROWS[CHAR_ANIMATIONS] = {
    {0x33E48DF5, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0},  // 0
    {0x33E48D3C, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0},  // 1
    {0x33E46F23, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0},  // 2
    {0x3712868A, 0xFFFFFFFF, 0x1, 0, 0, 0, 0x20, 0},  // 3
    {0x372F7BDC, 0xFFFFFFFF, 0x10, 0, 0, 0, 0, 0x4},  // 4
    {0x370D234D, 0x33E3FEA7, 0x10, 0, 0, 0, 0, 0x4},  // 5
    {0x33E46E31, 0xFFFFFFFF, 0x10, 0, 0, 0, 0, 0x4},  // 6
    {0x37128598, 0xFFFFFFFF, 0x11, 0, 0, 0, 0x20, 0x4},  // 7
    {0x31B7057B, 0xFFFFFFFF, 0x18, 0, 0, 0, 0, 0x4},  // 8
    {0x372F7CCE, 0xFFFFFFFF, 0x18, 0, 0, 0, 0, 0x4},  // 9
    {0x300025FB, 0xFFFFFFFF, 0x18, 0, 0, 0, 0, 0x4},  // 10
    {0x370D243F, 0xFFFFFFFF, 0x18, 0, 0, 0, 0, 0x4},  // 11
    {0xFFFFFFFD, 0xFFFFFFFF, 0x20, 0, 0x2, 0, 0, 0x4},  // 12
    {0xFFFFFFFD, 0xFFFFFFFF, 0x20, 0, 0x2, 0, 0, 0},  // 13
    {0x3001CE8E, 0xFFFFFFFF, 0x30, 0, 0, 0, 0, 0x4},  // 14
    {0x30022D0D, 0xFFFFFFFF, 0x30, 0, 0, 0, 0, 0x4},  // 15
    {0x33BBD495, 0xFFFFFFFF, 0x30, 0, 0, 0, 0, 0x4},  // 16
    {0x365BE353, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 17
    {0x337428C9, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 18
    {0x3712C1C2, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 19
    {0x372C6088, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 20
    {0x365BD0E4, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 21
    {0x37136D6F, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 22
    {0x372D0C35, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 23
    {0x365BEA51, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 24
    {0x304ED229, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 25
    {0x304FEF53, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 26
    {0x371386DC, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 27
    {0x372D25A2, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 28
    {0x35A3BF31, 0, 0x40, 0, 0x8, 0, 0, 0},  // 29
    {0x365BF223, 0x37316AC3, 0x40, 0, 0x8, 0, 0, 0},  // 30
    {0x36FF1A97, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 31
    {0x304FEF10, 0xFFFFFFFF, 0x40, 0, 0x8, 0, 0, 0},  // 32
    {0x35B1C59C, 0xFFFFFFFF, 0x50, 0, 0, 0, 0, 0x4},  // 33
    {0x33D7112B, 0x300F0B66, 0x50, 0, 0x400, 0, 0, 0x4},  // 34
    {0x3712868A, 0xFFFFFFFF, 0x110, 0, 0, 0x20, 0, 0},  // 35
    {0x30321B82, 0xFFFFFFFF, 0x110, 0, 0x1, 0, 0, 0},  // 36
    {0x3158BD67, 0xFFFFFFFF, 0x110, 0, 0x1, 0, 0, 0},  // 37
    {0x36557AF2, 0xFFFFFFFF, 0x110, 0, 0x1, 0, 0, 0},  // 38
    {0x3719E6E0, 0xFFFFFFFF, 0x110, 0, 0x1, 0, 0, 0},  // 39
    {0x305EA15B, 0xFFFFFFFF, 0x110, 0, 0, 0, 0, 0},  // 40
    {0x337C96C1, 0xFFFFFFFF, 0x120, 0, 0, 0x20, 0, 0x4},  // 41
    {0x3001DCFE, 0xFFFFFFFF, 0x120, 0, 0, 0x20, 0, 0x4},  // 42
    {0x3011E7B1, 0xFFFFFFFF, 0x120, 0, 0, 0x20, 0, 0x4},  // 43
    {0x34D2901F, 0xFFFFFFFF, 0x120, 0x1, 0, 0x20, 0, 0x4},  // 44
    {0xFFFFFFFC, 0xFFFFFFFF, 0x120, 0, 0, 0, 0, 0x4},  // 45
    {0x34249693, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 46
    {0x35621277, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 47
    {0x30398267, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 48
    {0x3160244C, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 49
    {0x305009BE, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 50
    {0x3176ABA3, 0xFFFFFFFF, 0x120, 0, 0x1, 0, 0, 0x4},  // 51
    {0x37306E37, 0x30500FF1, 0x120, 0, 0x1, 0, 0, 0x4},  // 52
    {0x338019B5, 0xFFFFFFFF, 0x180, 0, 0, 0, 0, 0x4},  // 53
    {0x36738A6D, 0xFFFFFFFF, 0x180, 0, 0, 0, 0, 0x4},  // 54
    {0x338019B5, 0x36D2D133, 0x200, 0, 0x410, 0, 0, 0x4},  // 55
    {0x3001EFF5, 0xFFFFFFFF, 0x201, 0, 0x410, 0, 0, 0x4},  // 56
    {0x33E47BF0, 0xFFFFFFFF, 0x200, 0, 0x410, 0, 0, 0},  // 57
    {0x33D7112B, 0x300F0B66, 0x201, 0, 0x410, 0, 0, 0x4},  // 58
    {0xFFFFFFFE, 0xFFFFFFFF, 0x300, 0, 0, 0, 0, 0x4},  // 59
    {0xFFFFFFFE, 0xFFFFFFFF, 0x300, 0, 0, 0, 0, 0},  // 60
    {0x30213BC4, 0xFFFFFFFF, 0x500, 0, 0, 0, 0, 0x7},  // 61
    {0x30213BC4, 0xFFFFFFFF, 0x500, 0, 0x400, 0, 0, 0x4},  // 62

};

static const char STANCE_LETTERS[CHAR_STANCES + 1] = "uswhbtprcdya";
static const uint8_t STANCE_ORDER[CHAR_STANCES][8] = {
    {0, 1, 9, 5, 3, 4, 8, 7}, {1, 9, 5, 0, 3, 4, 8, 7}, {2, 1, 9, 5, 0, 3, 4, 7}, {3, 4, 2, 1, 9, 0, 8, 7},
    {4, 1, 2, 9, 0, 3, 8, 7}, {5, 1, 7, 8, 0, 4, 3, 9}, {6, 3, 4, 0, 1, 8, 7, 9}, {7, 1, 2, 8, 9, 0, 4, 3},
    {8, 7, 1, 2, 9, 0, 3, 4}, {9, 1, 2, 5, 0, 3, 8, 4}, {10, 3, 8, 2, 1, 0, 7, 9}, {11, 5, 1, 8, 2, 7, 3, 9},
};
// The idles a character may break into, sorted.
static const uint32_t SPECIAL_IDS[] = {0x3036F616, 0x313AC9D1, 0x358F8A7B, 0x48A1B171, 0x5E4178FF, 0xBEC590C6};

constexpr unsigned CHOICE_SLOTS = CHAR_STANCES * CHAR_ANIMATIONS;
// Choice cache entries hold group + 1, so every group index has its own value.
constexpr uint16_t CHOICE_UNKNOWN = 0;
constexpr uint16_t CHOICE_NONE = 0xFFFF;
constexpr unsigned MAX_GROUPS = CHOICE_NONE - 1;
constexpr uint32_t SWEEP_INTERVAL_MS = 15000;
constexpr uint32_t UNUSED_LIFE_MS = 60000;
constexpr unsigned NAME_CHARS = 260;

struct CharAnimGroup {
    uint32_t id;
    uint32_t first;
    uint32_t count;
};

class CCharAnimSet : public CRefObject {
public:
    ~CCharAnimSet() override;

    char16_t m_name[NAME_CHARS];
    uint32_t m_nameHash = 0;
    uint16_t m_choice[CHOICE_SLOTS];
    TArray<CharAnimGroup> m_groups;
    TArray<uint32_t> m_special;
    TArray<int32_t> m_attachKeys;
    uint32_t m_releaseMs = 0;
    TLink m_unusedLink;
};

static TArray<CCharAnimSet*> s_sets;
static TList<CCharAnimSet> s_unused{&CCharAnimSet::m_unusedLink};
static uint32_t s_lastSweepMs;
static bool s_sweepStarted;

CCharAnimSet::~CCharAnimSet() {
    for (unsigned i = 0; i < s_sets.Count(); ++i)
        if (s_sets[i] == this) {
            s_sets.DeleteUnordered(i);
            break;
        }
}

char AvCharAnimStanceLetter(unsigned stance) {
    ASSERT_AT(stance < CHAR_STANCES, "AvCharAnim");
    return STANCE_LETTERS[stance];
}

const uint8_t* AvCharAnimStanceOrder(unsigned stance) {
    ASSERT_AT(stance < CHAR_STANCES, "AvCharAnim");
    return STANCE_ORDER[stance];
}

static void Sweep() {
    uint32_t now = TimeGetMs();
    if (!s_sweepStarted) {
        s_sweepStarted = true;
        s_lastSweepMs = now;
    }
    if (!s_unused.Head() || (int32_t)(now - s_lastSweepMs) < (int32_t)SWEEP_INTERVAL_MS)
        return;
    s_lastSweepMs = now;
    for (CCharAnimSet* set = s_unused.Head(); set;) {
        CCharAnimSet* next = s_unused.Next(set);
        if ((int32_t)(now - set->m_releaseMs) > (int32_t)UNUSED_LIFE_MS) {
            s_unused.Unlink(set);
            set->DecRef();
        }
        set = next;
    }
}

static CCharAnimSet* Build(HModel model, const char16_t* name, bool collectSpecial) {
    CCharAnimSet* set = new CCharAnimSet;
    StrCopy(set->m_name, name, NAME_CHARS);
    set->m_nameHash = StrHashI(name);
    memset(set->m_choice, 0, sizeof(set->m_choice));

    TArray<uint32_t> keys;
    ModelGetAttachKeys(model, &keys);
    for (unsigned i = 0; i < keys.Count(); ++i)
        set->m_attachKeys.Add((int32_t)keys[i]);
    std::sort(set->m_attachKeys.Ptr(), set->m_attachKeys.Ptr() + set->m_attachKeys.Count());

    TArray<uint32_t> ids;
    ModelGetSequences(model, &ids);
    for (unsigned i = 0; i < ids.Count(); ++i) {
        unsigned groups = set->m_groups.Count();
        if (groups && set->m_groups[groups - 1].id == ids[i]) {
            ++set->m_groups.Ptr()[groups - 1].count;
            continue;
        }
        if (groups && ids[i] < set->m_groups[groups - 1].id) {
            // The search below needs ascending ids; a file out of order keeps what came in order.
            LogWrite(LOG_TYPE_ERROR, "Animation set: sequence ids out of order at %u; the rest dropped", i);
            break;
        }
        if (groups == MAX_GROUPS) {
            LogWrite(LOG_TYPE_ERROR, "Animation set: more than %u sequence ids; the rest dropped", MAX_GROUPS);
            break;
        }
        set->m_groups.Add({ids[i], i, 1});
        if (collectSpecial && (ids[i] - 0x30000000u) % 23 == 4 &&
            std::binary_search(SPECIAL_IDS, SPECIAL_IDS + sizeof(SPECIAL_IDS) / sizeof(SPECIAL_IDS[0]), ids[i]))
            set->m_special.Add(ids[i]);
    }
    return set;
}

CCharAnimSet* AvCharAnimAcquire(HModel model, bool collectSpecial) {
    Sweep();
    char16_t name[NAME_CHARS];
    name[0] = 0;
    ModelGetFileName(model, NAME_CHARS, name);
    uint32_t hash = StrHashI(name);
    for (unsigned i = 0; i < s_sets.Count(); ++i) {
        CCharAnimSet* set = s_sets[i];
        if (set->m_nameHash == hash && !StrCmpI(set->m_name, name)) {
            set->m_unusedLink.Unlink();
            set->IncRef();
            return set;
        }
    }
    CCharAnimSet* set = Build(model, name, collectSpecial);
    s_sets.Add(set);
    set->IncRef();  // the cache's
    set->IncRef();
    return set;
}

void AvCharAnimRelease(CCharAnimSet* set) {
    Sweep();
    set->DecRef();
    if (set->GetRefCount() == 1) {
        s_unused.Link(set);
        set->m_releaseMs = TimeGetMs();
    }
}

// The first group whose id is not below the searched one, when equal.
static int FindGroup(const CCharAnimSet* set, uint32_t id) {
    const CharAnimGroup* begin = set->m_groups.Ptr();
    const CharAnimGroup* end = begin + set->m_groups.Count();
    const CharAnimGroup* found =
        std::lower_bound(begin, end, id, [](const CharAnimGroup& g, uint32_t v) { return g.id < v; });
    return found != end && found->id == id ? (int)(found - begin) : -1;
}

static int TryStance(const CCharAnimSet* set, unsigned stance, uint32_t code) {
    return FindGroup(set, AvSeqVariantId(code, STANCE_LETTERS[stance]));
}

static uint16_t Look(const CCharAnimSet* set, unsigned stance, const CharAnimRow& row) {
    const uint8_t* order = STANCE_ORDER[stance];
    for (uint32_t baseCode : {row.code, row.code2}) {
        if (baseCode == AV_SEQ_NONE)
            continue;
        for (uint32_t attempt = 0; attempt < 3; ++attempt) {
            uint32_t code = AvSeqGetFallback(baseCode, attempt);
            if (code == AV_SEQ_NONE)
                continue;
            unsigned letters = attempt == 0 && (row.flags & 1) ? 1 : 8;
            bool tried[CHAR_STANCES] = {};
            for (unsigned i = 0; i < letters; ++i) {
                tried[order[i]] = true;
                int group = TryStance(set, order[i], code);
                if (group >= 0)
                    return (uint16_t)(group + 1);
            }
            if (letters == 1)
                continue;
            for (unsigned s = 0; s < CHAR_STANCES; ++s) {
                if (tried[s])
                    continue;
                int group = TryStance(set, s, code);
                if (group >= 0)
                    return (uint16_t)(group + 1);
            }
        }
    }
    return CHOICE_NONE;
}

bool AvCharAnimChoose(CCharAnimSet* set, unsigned stance, unsigned animation, uint32_t* sequenceId,
                      uint32_t* sequenceIndex) {
    *sequenceId = AV_SEQ_NONE;
    *sequenceIndex = 0;
    if (stance >= CHAR_STANCES || animation >= CHAR_ANIMATIONS)
        return false;
    uint16_t& entry = set->m_choice[stance + CHAR_STANCES * animation];
    if (entry == CHOICE_UNKNOWN)
        entry = Look(set, stance, CHAR_ANIM_ROWS[animation]);
    if (entry == CHOICE_NONE)
        return false;
    const CharAnimGroup& group = set->m_groups[entry - 1u];
    *sequenceId = group.id;
    *sequenceIndex = group.count >= 2 ? group.first + RandomU32() % group.count : group.first;
    return true;
}

bool AvCharAnimFindDirect(CCharAnimSet* set, unsigned stance, uint32_t code, uint32_t* sequenceIndex) {
    *sequenceIndex = 0;
    if (stance >= CHAR_STANCES)
        return false;
    const uint8_t* order = STANCE_ORDER[stance];
    const uint32_t ids[] = {
        AvSeqVariantId(code, STANCE_LETTERS[stance]),
        AvSeqVariantId(code, STANCE_LETTERS[order[1]]),
        AvSeqVariantId(code, STANCE_LETTERS[order[2]]),
        0xE0000000u + 23u * code + 19u,
    };
    for (uint32_t id : ids) {
        int group = FindGroup(set, id);
        if (group >= 0) {
            *sequenceIndex = set->m_groups[(unsigned)group].first;
            return true;
        }
    }
    return false;
}

bool AvCharAnimHasAttachPoint(CCharAnimSet* set, uint32_t key) {
    const int32_t* keys = set->m_attachKeys.Ptr();
    return std::binary_search(keys, keys + set->m_attachKeys.Count(), (int32_t)key);
}

uint32_t AvCharAnimRandomSpecial(CCharAnimSet* set) {
    if (!set->m_special.Count())
        return AV_SEQ_NONE;
    return set->m_special[RandomU32() % set->m_special.Count()];
}

void AvCharAnimGetFlags(unsigned current, unsigned next, uint32_t* playFlags, uint32_t* transitionFlags) {
    ASSERT_AT(next < CHAR_ANIMATIONS && current <= CHAR_ANIMATIONS, "AvCharAnim");
    const CharAnimRow& row = CHAR_ANIM_ROWS[next];
    *playFlags = row.playFlags | row.extraPlayFlags;
    *transitionFlags = ~row.inverted20 & 0x20;
    if (current != CHAR_ANIMATIONS)
        *transitionFlags |= CHAR_ANIM_ROWS[current].playFlags;
}

unsigned AvCharAnimGetSetCount() {
    return s_sets.Count();
}

void AvCharAnimShutdown() {
    s_unused.UnlinkAll();
    while (s_sets.Count()) {
        CCharAnimSet* set = s_sets[s_sets.Count() - 1];
        ASSERT_MSG(set->GetRefCount() == 1, "ptr->GetRefCount() == 1");
        set->DecRef();
    }
    s_sets.Clear();
    s_sweepStarted = false;
}
