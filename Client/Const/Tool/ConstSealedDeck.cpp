#include "Client/Const/Tool/ConstSealedDeck.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Random.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstSkill.h"

#include "Client/Const/Gen/ConstSealedDeck.inc"

static_assert(arrsize(s_sealedDeck) == CONST_SEALED_DECK_ROWS);

static constexpr unsigned SEEDS = 2 * CONST_SEALED_DECK_ROWS;

const ConstSealedDeckRow* ConstSealedDeckGetRow(unsigned row) {
    unsigned index = row;
    ASSERT(index < arrsize(s_sealedDeck));
    return &s_sealedDeck[index];
}

static void DrawSeeds(uint32_t seed, uint32_t seeds[SEEDS]) {
    RandomPm pm;
    RandomPmInit(&pm, seed);
    for (unsigned k = 0; k < SEEDS; ++k)
        seeds[k] = RandomPmNext(&pm);
}

// Lowering wanted stops at 0: a deck too small for a row's fixed skills and groups deals
// none of its common skills rather than all of them.
static unsigned Lower(unsigned wanted, unsigned by) {
    return wanted > by ? wanted - by : 0;
}

static void PickGroup(TArray<uint32_t>* out, TArray<uint32_t>* scratch, const uint32_t* group, unsigned count,
                      RandomPm* pm, unsigned* wanted) {
    if (!count)
        return;
    unsigned chosen = RandomPmNext(pm) % count;
    for (unsigned k = 0; k < count; ++k) {
        if (k == chosen) {
            out->Add(group[k]);
            *wanted = Lower(*wanted, 1);
        } else {
            scratch->Add(group[k]);
        }
    }
}

void SealedDeckPick(TArray<uint32_t>* out, const uint32_t* common, unsigned commonCount, const uint32_t* group1,
                    unsigned group1Count, const uint32_t* group2, unsigned group2Count, uint32_t seed,
                    unsigned wanted) {
    RandomPm pm;
    RandomPmInit(&pm, seed);
    TArray<uint32_t> scratch;
    PickGroup(out, &scratch, group1, group1Count, &pm, &wanted);
    PickGroup(out, &scratch, group2, group2Count, &pm, &wanted);
    scratch.Add(common, commonCount);
    while (wanted && scratch.Count()) {
        unsigned i = RandomPmNext(&pm) % scratch.Count();
        out->Add(scratch[i]);
        scratch.DeleteOrdered(i);
        --wanted;
    }
}

// Follows the skill's place in the scratch list instead of building the list: a pick ahead of
// it moves it down by one, as the ordered removal does.
static bool GroupContains(uint32_t skill, const uint32_t* group, unsigned count, RandomPm* pm, unsigned* wanted,
                          unsigned* scratchCount, unsigned* place) {
    if (!count)
        return false;
    unsigned chosen = RandomPmNext(pm) % count;
    for (unsigned k = 0; k < count; ++k) {
        if (k == chosen) {
            if (group[k] == skill)
                return true;
            *wanted = Lower(*wanted, 1);
        } else {
            if (group[k] == skill && *place == UINT32_MAX)
                *place = *scratchCount;
            ++*scratchCount;
        }
    }
    return false;
}

bool SealedDeckPickContains(uint32_t skill, const uint32_t* common, unsigned commonCount, const uint32_t* group1,
                            unsigned group1Count, const uint32_t* group2, unsigned group2Count, uint32_t seed,
                            unsigned wanted) {
    RandomPm pm;
    RandomPmInit(&pm, seed);
    unsigned count = 0;
    unsigned place = UINT32_MAX;
    if (GroupContains(skill, group1, group1Count, &pm, &wanted, &count, &place) ||
        GroupContains(skill, group2, group2Count, &pm, &wanted, &count, &place))
        return true;
    for (unsigned k = 0; k < commonCount; ++k) {
        if (common[k] == skill && place == UINT32_MAX)
            place = count;
        ++count;
    }
    if (place == UINT32_MAX)
        return false;
    for (; wanted && count; --wanted, --count) {
        unsigned i = RandomPmNext(&pm) % count;
        if (i == place)
            return true;
        if (i < place)
            --place;
    }
    return false;
}

static unsigned FixedCount(const ConstSealedDeckRow& row) {
    unsigned count = 0;
    for (unsigned k = 0; k < row.fixedCount; ++k)
        count += row.fixed[k] != SKILLS;
    return count;
}

void ConstSealedDeckBuild(TArray<uint32_t>* out, uint32_t seed, unsigned size, unsigned profession, bool noElites) {
    if (!seed)
        return;
    uint32_t seeds[SEEDS];
    DrawSeeds(seed, seeds);
    for (unsigned k = 0; k < arrsize(s_sealedDeck); ++k) {
        const ConstSealedDeckRow& row = s_sealedDeck[k];
        if (profession != CONST_SEALED_DECK_ALL_PROFESSIONS && profession != row.profession)
            continue;
        unsigned elites = size / 4;
        unsigned normal = size - elites;
        if (size == CONST_SEALED_DECK_SIZE) {
            normal = row.normalCount;
            elites = row.eliteDealt;
        }
        for (unsigned f = 0; f < row.fixedCount; ++f)
            if (row.fixed[f] != SKILLS)
                out->Add(row.fixed[f]);
        SealedDeckPick(out, row.common, row.commonCount, row.group1, row.group1Count, row.group2, row.group2Count,
                       seeds[k], Lower(normal, FixedCount(row)));
        if (!noElites)
            SealedDeckPick(out, row.elite, row.eliteCount, nullptr, 0, nullptr, 0, seeds[CONST_SEALED_DECK_ROWS + k],
                           elites);
    }
    if (!profession || profession == CONST_SEALED_DECK_ALL_PROFESSIONS)
        out->Add(s_sealedDeckShared, arrsize(s_sealedDeckShared));
}

static bool IsShared(uint32_t skill) {
    for (uint32_t shared : s_sealedDeckShared)
        if (shared == skill)
            return true;
    return false;
}

static bool RowContains(const ConstSealedDeckRow& row, unsigned k, const uint32_t seeds[SEEDS], uint32_t skill,
                        bool elite) {
    if (elite)
        return SealedDeckPickContains(skill, row.elite, row.eliteCount, nullptr, 0, nullptr, 0,
                                      seeds[CONST_SEALED_DECK_ROWS + k], row.eliteDealt);
    if (SealedDeckPickContains(skill, row.common, row.commonCount, row.group1, row.group1Count, row.group2,
                               row.group2Count, seeds[k], Lower(row.normalCount, FixedCount(row))))
        return true;
    for (unsigned f = 0; f < row.fixedCount; ++f)
        if (row.fixed[f] != SKILLS && row.fixed[f] == skill)
            return true;
    return false;
}

bool ConstSealedDeckContains(uint32_t skill, uint32_t seed, unsigned profession, bool elite) {
    if (!seed)
        return true;
    if (!profession)
        return IsShared(skill);
    uint32_t seeds[SEEDS];
    DrawSeeds(seed, seeds);
    // The deck of all professions is every row's deck and the shared skills, as it is dealt.
    if (profession == CONST_SEALED_DECK_ALL_PROFESSIONS) {
        if (IsShared(skill))
            return true;
        for (unsigned k = 0; k < arrsize(s_sealedDeck); ++k)
            if (RowContains(s_sealedDeck[k], k, seeds, skill, elite))
                return true;
        return false;
    }
    ASSERT(profession < CHAR_PROFESSIONS);
    for (unsigned k = 0; k < arrsize(s_sealedDeck); ++k)
        if (s_sealedDeck[k].profession == profession)
            return RowContains(s_sealedDeck[k], k, seeds, skill, elite);
    return false;
}

bool ConstSealedDeckFindContains(uint32_t skill, uint32_t seed, uint32_t profession, bool elite, bool* contains) {
    if (profession > CONST_SEALED_DECK_ALL_PROFESSIONS)
        return false;
    *contains = ConstSealedDeckContains(skill, seed, profession, elite);
    return true;
}

static bool InList(const uint32_t* maps, unsigned count, uint32_t map) {
    for (unsigned k = 0; k < count; ++k)
        if (maps[k] == map)
            return true;
    return false;
}

bool ConstSealedDeckIsDeckMap(uint32_t map) {
    return InList(s_sealedDeckMap, arrsize(s_sealedDeckMap), map);
}

bool ConstSealedDeckIsOpenMap(uint32_t map) {
    return InList(s_sealedDeckOpenMap, arrsize(s_sealedDeckOpenMap), map);
}
