#include "Client/Char/CharData.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Agent/AgTimer.h"

#include <math.h>

namespace {
struct AppearanceSlot {
    unsigned slot;
    unsigned shift;
    unsigned width;
};
}  // namespace

// Together the slots cover all 32 bits.
static const AppearanceSlot s_appearanceSlot[CHAR_APPEARANCE_SLOTS] = {
    {0, 15, 5}, {1, 10, 5}, {2, 24, 6}, {3, 20, 4}, {4, 30, 2}, {5, 1, 4}, {6, 0, 1}, {7, 5, 5},
};

static const int32_t s_attribPoints[CHAR_ATTRIB_RANKS] = {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, -1};

static const uint32_t s_skillPriceA[CHAR_SKILL_PRICE_STEPS] = {25,  30,  35,  40,  45,  50,  60,
                                                               75,  90,  100, 125, 150, 175, 200,
                                                               225, 250, 300, 350, 400, 450, 500};
static const uint32_t s_skillPriceB[CHAR_SKILL_PRICE_STEPS] = {50,  60,  70,  80,  90,  100, 125,
                                                               150, 175, 200, 250, 300, 350, 400,
                                                               475, 550, 625, 700, 800, 900, 1000};

// Where the quadratic rule meets the linear one.
constexpr uint32_t LINEAR_FROM_POINTS = 22;
constexpr uint32_t LINEAR_FROM_EXPERIENCE = 182600;

static const AppearanceSlot& Slot(unsigned slot) {
    ASSERT_MSG(slot < CHAR_APPEARANCE_SLOTS, "slot < arrsize(s_appearanceSlot)");
    const AppearanceSlot& data = s_appearanceSlot[slot];
    ASSERT_MSG(data.slot == slot, "data.slot == slot");
    return data;
}

uint32_t CharDataAppearanceMake(unsigned slot, int32_t value) {
    const AppearanceSlot& data = Slot(slot);
    uint32_t mask = (1u << data.width) - 1;
    return ((uint32_t)value & mask) << data.shift;
}

uint32_t CharDataAppearanceGet(unsigned slot, uint32_t bits) {
    const AppearanceSlot& data = Slot(slot);
    return (bits >> data.shift) & ((1u << data.width) - 1);
}

int32_t CharDataAttribGetCost(unsigned rank) {
    ASSERT_MSG(rank < CHAR_ATTRIB_RANKS, "level < arrsize(s_attribPoints)");
    return rank ? s_attribPoints[rank - 1] : 0;
}

int32_t CharDataAttribGetNextCost(unsigned rank) {
    ASSERT_MSG(rank < CHAR_ATTRIB_RANKS, "level < arrsize(s_attribPoints)");
    return s_attribPoints[rank];
}

// 64 bits: the linear rule passes 32 bits for the largest experience values.
static uint64_t Requirement(uint64_t points) {
    if (points < LINEAR_FROM_POINTS)
        return (300 * points + 1700) * points;
    return 15000 * points - 147400;
}

uint32_t CharDataExperienceGetSkillRequirement(uint32_t points) {
    uint64_t value = Requirement(points);
    return value > UINT32_MAX ? UINT32_MAX : (uint32_t)value;
}

void CharDataExperienceGetProgress(uint32_t experience, uint32_t* outStart, uint32_t* outEnd) {
    uint64_t e = experience;
    uint64_t n;
    if (e >= LINEAR_FROM_EXPERIENCE) {
        n = (e + 147400) / 15000;
    } else {
        double root = (sqrt(1200.0 * (double)e + 2890000.0) - 1700.0) / 600.0;
        n = root > 0 ? (uint64_t)root : 0;
        if (e < Requirement(n))
            --n;
        else if (e >= Requirement(n + 1))
            ++n;
    }
    ASSERT_MSG(e >= Requirement(n), "experience >= CharDataExperienceGetSkillRequirement(skills)");
    uint64_t start = Requirement(n);
    uint64_t end = Requirement(n + 1);
    *outStart = (uint32_t)start;
    *outEnd = end > UINT32_MAX ? UINT32_MAX : (uint32_t)end;
}

uint32_t CharDataSkillGetPrice(uint32_t count, bool useA) {
    unsigned index = count < CHAR_SKILL_PRICE_STEPS ? count : CHAR_SKILL_PRICE_STEPS - 1;
    return useA ? s_skillPriceA[index] : s_skillPriceB[index];
}

void CharCliAgentArmTimer(AgTimerNode* timer, uint32_t pending, unsigned count, const uint32_t* times) {
    bool found = false;
    uint32_t earliest = 0;
    for (unsigned i = 0; i < count && i < 32; ++i) {
        if (!(pending & (1u << i)))
            continue;
        if (!found || (int32_t)(times[i] - earliest) < 0)
            earliest = times[i];
        found = true;
    }
    if (found)
        AgAgentSetTimerMs(timer, earliest);
    else
        AgTimerNodeUnlink(timer);
}
