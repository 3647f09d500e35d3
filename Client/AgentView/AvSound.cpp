#include "Client/AgentView/AvSound.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvSoundCalls.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Model/ModelQuery.h"

#include <math.h>

namespace {
constexpr uint32_t PLAY = 1;
constexpr uint32_t FIRE_AND_FORGET = SND_FLAG_NO_HANDLE | PLAY;

// File ids of the hit sounds by kind 1 to 7 and target bit 0 to 9.
const uint32_t HIT_FILES[7][AV_SOUND_TARGET_BITS] = {
    {79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839},
    {78310, 111855, 78332, 78343, 175210, 111855, 78354, 78522, 175214, 78354},
    {78959, 78970, 78981, 78986, 175220, 111856, 79008, 79019, 175221, 79008},
    {175238, 175249, 175260, 175271, 175272, 175283, 175294, 175300, 175311, 175294},
    {205556, 205567, 205578, 205589, 205590, 205601, 205612, 205623, 205634, 205612},
    {205645, 205656, 205667, 205678, 205679, 205690, 205701, 205712, 205723, 205701},
    {80405, 79041, 79050, 79504, 175316, 111857, 79085, 79096, 175320, 79085},
};
const uint32_t DEFAULT_HIT_FILES[AV_SOUND_KINDS] = {0,      0,      0,      0,      0,      0,      0,     0,
                                                    111858, 107746, 111859, 107738, 111861, 107742, 111860};
const uint32_t CROWD_FILES[AV_SOUND_KINDS] = {0, 0, 78952, 78953, 175227, 205545, 0, 35027};

// The model's own hit keys, two per target bit, and the key tried after them.
const uint32_t MODEL_HIT_KEYS[AV_SOUND_TARGET_BITS][2] = {
    {0x301369ce, 0x314ac299}, {0x34bcbf43, 0x33d97c67}, {0x3002959e, 0x314ac299}, {0x32f8e42d, 0x4c0ec2ab},
    {0x3732db6d, 0x32f8e42d}, {0x33d97c67, 0x34bcbf43}, {0x4c0ec2ab, 0x32f8e42d}, {0x314ac299, 0x301369ce},
    {0x300f55e9, 0x314ac299}, {0x4c0ec2ab, 0x32f8e42d},
};
constexpr uint32_t MODEL_HIT_FALLBACK_KEY = 0x371374d6;
const uint32_t MODEL_EVENT_KEYS[AV_SOUND_MODEL_EVENTS] = {0x300f0aa8, 0xc0933155, 0x9d240aa8,
                                                          0x4fa575c2, 0x7f99cf5d, 0x3282286f};

// The footstep groups of a tile type begin at its first key; the keys of one tile type step
// by the distance between its first two. Tile type 12 sounds as tile type 2; tile types
// without a first key are silent.
constexpr unsigned FOOTSTEP_TILE_TYPES = 12;
const uint32_t FOOTSTEP_FIRST_KEYS[FOOTSTEP_TILE_TYPES] = {0xd5197425, 0x3634eaa8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3634eaa8};
constexpr uint32_t FOOTSTEP_KEY_STEP = 0x8a;
constexpr unsigned FOOTSTEP_KEYS = 240;

// Armour sounds by row and by the first of the bits set.
const uint32_t ARMOUR_BITS[4] = {0x20, 0x2, 0x200, 0x40};
const uint32_t ARMOUR_FILES[2][4] = {{230139, 230040, 230106, 230073}, {230128, 230029, 230095, 230062}};

constexpr uint32_t FLIGHT_FILE = 301114;
constexpr uint32_t IMPACT_FILE = 276806;
constexpr uint32_t VAR_CRITICAL = 0xd2064289;
constexpr uint32_t VAR_AT_ZERO = 0xd204d98e;
constexpr uint32_t VAR_FLIGHT = 0xf604410c;
constexpr uint32_t VAR_WEAPON = 0x590ba63d;
constexpr uint32_t VAR_OUTCOME = 0x590bc47e;
constexpr uint32_t VAR_ARMOUR = 0x590bc668;

// Hits counted in four buckets of 1.5 seconds; more than 15 in the window bring the crowd.
constexpr unsigned BUCKETS = 4;
constexpr double BUCKET_SECONDS = 1.5;
constexpr double WINDOW_RESTART = 12.0;
constexpr unsigned CROWD_HITS = 15;
struct HitWindow {
    unsigned counts[BUCKETS];
    unsigned oldest;
    unsigned total;
    double start;
};
HitWindow s_window;

TArray<const char16_t*> s_files;
}  // namespace

void AvSoundStartup() {
    s_window = {};
}

void AvSoundShutdown() {
    s_window = {};
    s_files.Clear();
}

static uint32_t Flags(uint32_t flags, bool priority) {
    return flags | (priority ? (uint32_t)SND_FLAG_PRIORITY : 0u);
}

static HSound PlayPath(const char16_t* path, uint32_t flags, const SndVector* position, float value) {
    if (position)
        return SndPlay3d(path, flags, position, value);
    return SndPlay(path, flags);
}

static HSound PlayId(uint32_t fileId, uint32_t flags, const SndVector* position, float value) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return PlayPath(path, flags, position, value);
}

static void Release(HSound sound) {
    if (!sound)
        return;
    SndDetach(sound);
    HandleClose(sound);
}

const char16_t* AvSoundPickModelFile(HModel model, uint32_t key) {
    ASSERT_MSG(!s_files.Count(), "!s_reusableFileArray.Count()");
    if (!model)
        return nullptr;
    ModelGetFiles(model, key, &s_files);
    const char16_t* file = nullptr;
    if (s_files.Count() == 1)
        file = s_files[0];
    else if (s_files.Count() > 1)
        file = s_files[RandomU32() % s_files.Count()];
    s_files.SetCount(0);
    return file;
}

unsigned AvSoundCountHit(double now) {
    HitWindow& w = s_window;
    double elapsed = now - w.start;
    unsigned offset;
    if (elapsed >= WINDOW_RESTART || elapsed < 0) {
        // A long pause (or a clock set back) starts counting afresh.
        w = {};
        w.start = now;
        offset = 0;
    } else {
        unsigned n = (unsigned)floor(elapsed / BUCKET_SECONDS);
        if (n < BUCKETS) {
            offset = n;
        } else {
            for (unsigned drop = n - (BUCKETS - 1); drop; --drop) {
                w.start += BUCKET_SECONDS;
                w.total -= w.counts[w.oldest];
                w.counts[w.oldest] = 0;
                w.oldest = (w.oldest + 1) % BUCKETS;
            }
            offset = BUCKETS - 1;
        }
    }
    ++w.counts[(w.oldest + offset) % BUCKETS];
    return ++w.total;
}

uint32_t AvSoundChooseTarget(uint32_t targets) {
    unsigned count = (unsigned)__builtin_popcount(targets);
    if (count > 1)
        for (uint32_t skip = RandomU32() % count; skip; --skip)
            targets &= targets - 1;
    return targets & (0u - targets);
}

static int BitNumber(uint32_t bit) {
    for (unsigned i = 0; i < 32; ++i)
        if (bit == (1u << i))
            return (int)i;
    return -1;
}

uint32_t AvSoundTableFile(unsigned kind, uint32_t bit) {
    int number = BitNumber(bit);
    if (kind >= 1 && kind <= 7 && number >= 0 && number < (int)AV_SOUND_TARGET_BITS)
        return HIT_FILES[kind - 1][number];
    return kind < AV_SOUND_KINDS ? DEFAULT_HIT_FILES[kind] : 0;
}

uint32_t AvSoundCrowdFile(unsigned kind) {
    return kind < AV_SOUND_KINDS ? CROWD_FILES[kind] : 0;
}

unsigned AvSoundKindFromDamageType(uint32_t damageType) {
    switch (damageType) {
    case 3: return 9;
    case 4: return 12;
    case 5: return 13;
    case 6: return 8;
    case 7: case 13: return 10;
    case 8: return 14;
    case 11: return 11;
    }
    return 3;
}

const char16_t* AvSoundModelHitFile(HModel model, uint32_t bit) {
    int number = BitNumber(bit);
    const char16_t* file = nullptr;
    if (number >= 0 && number < (int)AV_SOUND_TARGET_BITS) {
        file = AvSoundPickModelFile(model, MODEL_HIT_KEYS[number][0]);
        if (!file)
            file = AvSoundPickModelFile(model, MODEL_HIT_KEYS[number][1]);
    }
    return file ? file : AvSoundPickModelFile(model, MODEL_HIT_FALLBACK_KEY);
}

void AvSoundPlayHit(HModel model, unsigned kind, uint32_t targets, const SndVector* position, float value,
                    bool critical, bool atZero, bool priority) {
    if (kind >= AV_SOUND_KINDS) {
        LogWrite(LOG_TYPE_ERROR, "Hit sound of kind %u ignored", kind);
        return;
    }
    unsigned total = AvSoundCountHit(AvTriggerGetClock());
    if (total > CROWD_HITS && CROWD_FILES[kind] && RandomU32() % 6 == 0)
        PlayId(CROWD_FILES[kind], FIRE_AND_FORGET, position, value);
    // A hit on nothing the armour tables name has no sound to choose.
    if (!targets)
        return;
    uint32_t bit = AvSoundChooseTarget(targets);
    const char16_t* file = nullptr;
    uint32_t fileId = 0;
    if (kind == 0) {
        file = AvSoundModelHitFile(model, bit);
        if (!file)
            fileId = AvSoundTableFile(3, bit);
    } else {
        fileId = AvSoundTableFile(kind, bit);
    }
    if (!file && !fileId)
        return;
    HSound sound = file ? PlayPath(file, Flags(PLAY, priority), position, value)
                        : PlayId(fileId, Flags(PLAY, priority), position, value);
    if (critical)
        SndSetScriptVar(sound, VAR_CRITICAL, 1);
    if (atZero)
        SndSetScriptVar(sound, VAR_AT_ZERO, 1);
    Release(sound);
}

uint32_t AvSoundFootstepKey(unsigned footstepClass, unsigned tileType, unsigned foot) {
    if (!tileType || tileType > FOOTSTEP_TILE_TYPES || foot > 1)
        return 0;
    if (!footstepClass)
        footstepClass = 2;
    unsigned index = 20 * (tileType - 1) + 2 * (footstepClass - 1) + foot;
    if (index >= FOOTSTEP_KEYS || footstepClass > 10)
        return 0;
    uint32_t first = FOOTSTEP_FIRST_KEYS[tileType - 1];
    return first ? first + FOOTSTEP_KEY_STEP * (index - 20 * (tileType - 1)) : 0;
}

void AvSoundPlayFootstep(HModel model, unsigned foot, unsigned footstepClass, unsigned tileType,
                         const SndVector* position, bool priority) {
    uint32_t key = AvSoundFootstepKey(footstepClass, tileType, foot);
    if (!key)
        return;
    if (const char16_t* file = AvSoundPickModelFile(model, key))
        PlayPath(file, Flags(FIRE_AND_FORGET, priority), position, 0);
}

HSound AvSoundPlayModelEvent(HModel model, unsigned event, const SndVector* position, bool priority) {
    if (event >= AV_SOUND_MODEL_EVENTS)
        return nullptr;
    const char16_t* file = AvSoundPickModelFile(model, MODEL_EVENT_KEYS[event]);
    return file ? PlayPath(file, Flags(FIRE_AND_FORGET, priority), position, 0) : nullptr;
}

bool AvSoundArmourAllowed(bool priority) {
    int channels = SndGetChannelsPref();
    return channels > 0 && (channels >= 2 || priority);
}

void AvSoundPlayArmour(unsigned row, uint32_t armour, const SndVector* position, bool priority) {
    if (!AvSoundArmourAllowed(priority) || row > 1)
        return;
    for (unsigned i = 0; i < 4; ++i)
        if (armour & ARMOUR_BITS[i]) {
            PlayId(ARMOUR_FILES[row][i], Flags(FIRE_AND_FORGET, priority), position, 0);
            return;
        }
}

int32_t AvSoundFlightVar(float seconds) {
    int32_t ms = (int32_t)lroundf((seconds - 0.22f) * 1000.0f);
    return ms <= 100 ? 100 : ms;
}

void AvSoundPlayFlight(float seconds, const SndVector* from, const SndVector* to, bool priority) {
    SndVector at = {from->x + (to->x - from->x) * 0.9f, from->y + (to->y - from->y) * 0.9f,
                    from->z + (to->z - from->z) * 0.9f};
    HSound sound = PlayId(FLIGHT_FILE, Flags(PLAY, priority), &at, 0);
    SndSetScriptVar(sound, VAR_FLIGHT, AvSoundFlightVar(seconds));
    Release(sound);
}

void AvSoundPlayImpact(uint32_t weaponKind, uint32_t armour, uint32_t outcome, const SndVector* position,
                       bool priority) {
    HSound sound = PlayId(IMPACT_FILE, Flags(PLAY, priority), position, 0);
    SndSetScriptVar(sound, VAR_WEAPON, (int32_t)weaponKind);
    SndSetScriptVar(sound, VAR_OUTCOME, (int32_t)outcome);
    SndSetScriptVar(sound, VAR_ARMOUR, (int32_t)MathHighBitPos(armour));
    Release(sound);
}
