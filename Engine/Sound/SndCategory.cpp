#include "Engine/Sound/SndCategory.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Services/Profile.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"

#include <math.h>
#include <memory>
#include <vector>

// Every category, in making order, and an open-addressed table of them by id: a category
// file may hold tens of thousands of sections, each looked up before it is made.
static std::vector<std::unique_ptr<SndCategory>> s_categories;
static std::vector<SndCategory*> s_slots;  // a power of two, at most half full
static uint64_t s_probes;
static bool s_noCategoryFile = true;
static bool s_solo;

uint32_t SndCategoryIdFromName(const char* name) {
    // Each letter's digit in base 23: a-j 0-9, k 9, l-u 10-19, v 15, w 20, x 21, y 22, z 21.
    static const uint8_t s_digits[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 11,
                                         12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21};
    char chars[SND_CATEGORY_NAME_CHARS - 1] = {};
    for (unsigned i = 0; i < sizeof(chars) && name[i]; ++i)
        chars[i] = name[i];
    uint32_t value = 0;
    for (unsigned i = sizeof(chars); i-- > 0;)
        if (chars[i] >= 'a' && chars[i] <= 'z')
            value = value * 23 + s_digits[chars[i] - 'a'];
    return value + 0x30000000;
}

static size_t SlotOf(uint32_t id) {
    return (size_t)((id * 0x9E3779B1u) & (uint32_t)(s_slots.size() - 1));
}

// The slot holding id, or the empty slot where it would go.
static SndCategory** Probe(uint32_t id) {
    size_t mask = s_slots.size() - 1;
    for (size_t slot = SlotOf(id);; slot = (slot + 1) & mask) {
        ++s_probes;
        SndCategory*& entry = s_slots[slot];
        if (!entry || entry->id == id)
            return &entry;
    }
}

static SndCategory* Find(uint32_t id) {
    return s_slots.empty() ? nullptr : *Probe(id);
}

static void Insert(SndCategory* category) {
    if ((s_categories.size() + 1) * 2 > s_slots.size()) {
        s_slots.assign(s_slots.empty() ? 16 : s_slots.size() * 2, nullptr);
        for (auto& existing : s_categories)
            if (existing.get() != category)
                *Probe(existing->id) = existing.get();
    }
    *Probe(category->id) = category;
}

uint64_t ISndCategoryProbes() {
    return s_probes;
}

static SndCategory* Create(uint32_t id) {
    auto category = std::make_unique<SndCategory>();
    MemZero(category.get(), sizeof(SndCategory));
    category->id = id;
    if (s_noCategoryFile) {
        category->minSounds = 4;
        category->limit = 8;
        category->maxSounds = 12;
    }
    s_categories.push_back(std::move(category));
    Insert(s_categories.back().get());
    return s_categories.back().get();
}

SndCategory* SndCategoryGet(uint32_t id) {
    if (SndCategory* category = Find(id))
        return category;
    if (SndCategory* category = Find(SND_CATEGORY_DEFAULT))
        return category;
    return Create(SND_CATEGORY_DEFAULT);
}

SndCategory* SndCategoryAt(unsigned index) {
    return index < s_categories.size() ? s_categories[index].get() : nullptr;
}

unsigned SndCategoryCount() {
    return (unsigned)s_categories.size();
}

void SndCategoryUpdateLimits(float loadFactor) {
    for (auto& category : s_categories) {
        if ((s_solo && !category->solo) || category->mute) {
            category->limit = 0;
            continue;
        }
        float span = (float)category->maxSounds - (float)category->minSounds;
        // The file's counts may be anything: the limit is held to the voice counts a u32 holds
        // (a negative or undefined one is none), and compared in 64 bits.
        float wanted = (float)category->minSounds + span * loadFactor;
        int64_t c = !(wanted > 0.0f) ? 0 : wanted >= 4294967295.0f ? 0xFFFFFFFF : llroundf(wanted);
        int64_t difference = c - (int64_t)category->limit;
        if (difference > 1 || difference < -1)
            category->limit = (uint32_t)c;
    }
}

static void LogUnreadable(const char16_t* path) {
    char16_t label[SND_FILE_LABEL_CHARS];
    LogWriteW(LOG_TYPE_ERROR, u"Sound: Failed to load category init file %s", SndFileLabel(path, label));
}

// A value outside its range is logged and the default kept.
static int32_t Checked(HProfile profile, const char16_t* section, const char16_t* key, int32_t fallback, int32_t low,
                       int32_t high) {
    int32_t value = ProfileGetInt(profile, section, key, fallback, 0);
    if (value >= low && value <= high)
        return value;
    LogWriteW(LOG_TYPE_ERROR, u"Sound: Category '%s' has %s %d, outside %d..%d", section, key, value, low, high);
    return fallback;
}

static void ReadCategory(HProfile profile, const char16_t* section) {
    char name[SND_CATEGORY_NAME_CHARS] = {};
    for (unsigned i = 0; i + 1 < SND_CATEGORY_NAME_CHARS && section[i]; ++i)
        name[i] = section[i] < 0x80 ? (char)section[i] : '?';
    uint32_t id = SndCategoryIdFromName(name);
    SndCategory* category = Find(id);
    if (!category)
        category = Create(id);
    MemCopy(category->name, name, sizeof(name));
    category->volume = Checked(profile, section, u"Volume", 0, SND_ATTENUATION_SILENT, 0);
    category->effects = ProfileGetInt(profile, section, u"Effects", -10000, 0);
    category->maxSounds = (uint32_t)ProfileGetInt(profile, section, u"MaxSounds", 8, 0);
    category->limit = category->maxSounds;
    category->minSounds = (uint32_t)ProfileGetInt(profile, section, u"MinSounds", 4, 0);
    category->soundType = (uint32_t)Checked(profile, section, u"SoundType", 0, 0, SND_CATEGORY_TYPES - 1);
    category->mode3d = (uint32_t)Checked(profile, section, u"3DMode", 0, 0, 2);
    category->solo = ProfileGetInt(profile, section, u"Solo", 0, 0) != 0;
    category->mute = ProfileGetInt(profile, section, u"Mute", 0, 0) != 0;
    if (category->solo)
        s_solo = true;
}

void SndLoadCategories(const char16_t* path) {
    if (!path || !path[0])
        return;
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        LogUnreadable(path);
        HandleClose(profile);
        return;
    }
    s_noCategoryFile = false;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        unsigned length = 0;
        while (section[length])
            ++length;
        if (length >= SND_CATEGORY_NAME_CHARS) {
            LogWriteW(LOG_TYPE_ERROR, u"Sound: Category name '%s' is longer than seven characters", section);
            continue;
        }
        ReadCategory(profile, section);
    }
    HandleClose(sections);
    HandleClose(profile);
    SndCategoryUpdateLimits(SndGetLoadFactor());
}

bool SndHasCategoryFile() {
    return !s_noCategoryFile;
}

void SndDestroyCategories() {
    s_categories.clear();
    s_slots.clear();
    s_solo = false;
    s_noCategoryFile = true;
}
