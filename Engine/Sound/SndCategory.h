#pragma once
// Sound categories: named groups of sounds with a volume, an effect send level and voice
// limits, read from the category file (a profile file: one section per category, names of
// at most seven characters). Requests without a category, or with an unknown one, use the
// default category.

#include <stdint.h>

constexpr uint32_t SND_CATEGORY_DEFAULT = 0xD2FA8D3F;
constexpr uint32_t SND_CATEGORY_MUSIC = 0x300A2B5B;
constexpr unsigned SND_CATEGORY_NAME_CHARS = 8;
constexpr int32_t SND_CATEGORY_TYPES = 5;  // SoundType is a sound type, 0..4

struct SndCategory {
    uint32_t id;
    int32_t volume;   // attenuation added to its sounds, 1/100 dB
    int32_t effects;  // effect send level
    uint32_t playing;
    uint32_t maxSounds;
    uint32_t limit;  // the current voice limit
    uint32_t minSounds;
    uint32_t soundType;
    uint32_t mode3d;
    bool solo;
    bool mute;
    char name[SND_CATEGORY_NAME_CHARS];
};

// The packed id of a name: its first seven characters, letters only counting.
uint32_t SndCategoryIdFromName(const char* name);

// A null or empty path, or a file that cannot be read, leaves the no-category-file mark
// set (an unreadable file is logged).
void SndLoadCategories(const char16_t* path);
bool SndHasCategoryFile();
// Unknown ids give the default category, made on demand.
SndCategory* SndCategoryGet(uint32_t id);
unsigned SndCategoryCount();
// The limits follow the load factor; a solo category silences the others.
void SndCategoryUpdateLimits(float loadFactor);
void SndDestroyCategories();
// Tests only: slots looked at by the id lookups so far.
uint64_t ISndCategoryProbes();
// Every category, in making order.
SndCategory* SndCategoryAt(unsigned index);
