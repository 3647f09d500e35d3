#pragma once
// The preference rows: for each of the five kinds, the id-indexed table of names, storage
// keys, locations, defaults and clamps that the setters and the storage read.

#include <stdint.h>

enum : unsigned {
    PREF_LOCATION_ACCT = 0,
    PREF_LOCATION_CHAR = 1,
    PREF_LOCATION_LOCAL = 2,
    PREF_LOCATIONS = 3,
};

constexpr unsigned PREF_ENUMS = 8;
constexpr unsigned PREF_FLAGS = 108;
constexpr unsigned PREF_STRINGS = 3;
constexpr unsigned PREF_VALUES = 44;
constexpr unsigned PREF_WINDOWS = 105;
constexpr unsigned PREF_STRING_CHARS = 256;
constexpr unsigned PREF_ENUM_OPTIONS_MAX = 6;

enum : unsigned {
    PREF_ENUM_CHAR_SORT_ORDER = 0,
    PREF_ENUM_MULTI_SAMPLE = 1,
    PREF_ENUM_REFLECTIONS = 2,
    PREF_ENUM_SHADER_QUALITY = 3,
    PREF_ENUM_SHADOW_QUALITY = 4,
    PREF_ENUM_TERRAIN_QUALITY = 5,
    PREF_ENUM_UI_SCALE = 6,
    PREF_ENUM_FPS_LIMIT = 7,
};

enum : unsigned {
    PREF_STRING_EMAIL = 0,
    PREF_STRING_SLOT_ORDER = 1,
    PREF_STRING_SECURITY_CHARACTER_NAME = 2,
};

enum : unsigned {
    PREF_FLAG_CHAT_FILTER_2 = 2,
    PREF_FLAG_CHAT_FILTER_0 = 3,
    PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT = 19,
    PREF_FLAG_POST_PROCESS = 44,
    PREF_FLAG_WINDOWED = 46,
    PREF_FLAG_VERTICAL_SYNC = 65,
    PREF_FLAG_WINDOWED_FULLSCREEN = 83,
    PREF_FLAG_NO_LOD = 84,
    PREF_FLAG_POST_PROC_BLOOM_HD = 98,
    PREF_FLAG_POST_PROC_FXAA = 99,
    PREF_FLAG_POST_PROC_SSAO = 100,
};

enum : unsigned {
    PREF_VALUE_AUTO_TOURN_PARTY_SORT = 0,
    PREF_VALUE_FLOATER_SCALE = 7,
    PREF_VALUE_FULLSCREEN_GAMMA = 8,
    PREF_VALUE_LANGUAGE = 10,
    PREF_VALUE_LANGUAGE_AUDIO = 11,
    PREF_VALUE_SCREEN_SIZE_X = 14,
    PREF_VALUE_SKILL_LIST_FILTER_RARITY = 16,
    PREF_VALUE_SKILL_LIST_SORT_METHOD = 17,
    PREF_VALUE_SKILL_LIST_VIEW_MODE = 18,
    PREF_VALUE_TEXTURE_LOD = 21,
    PREF_VALUE_VOL_MUSIC = 26,
    PREF_VALUE_CLOCK_MODE = 39,
    PREF_VALUE_MOBILE_UI_SCALE = 40,
    PREF_VALUE_LAST_LOGIN_METHOD = 42,
    PREF_VALUE_PREGAME_SCENE = 43,
};

// The preferences the interface's start-up, root and services read.
enum : unsigned {
    PREF_FLAG_RATING_NOTICE = 18,
    PREF_FLAG_WARN_ON_URL_LAUNCH_GENERIC = 67,
    PREF_FLAG_WARN_ON_URL_LAUNCH_WIKI = 68,
    PREF_FLAG_ENABLE_GAMEPAD = 93,
    PREF_FLAG_DPI_SCALING = 94,
    PREF_FLAG_HD_UI = 97,
    PREF_FLAG_PLATFORM_AUTO_LOGIN = 104,
    PREF_FLAG_SUPPRESS_UNLINKED_ACCOUNT = 96,
    PREF_FLAG_HIDE_ACCOUNT_NAME = 107,
    PREF_FLAG_OFFER_CONCISE_SKILL_TEXT = 37,  // the concise-text offer is pending
    PREF_FLAG_CONCISE_SKILL_TEXT = 50,
    PREF_FLAG_AUTO_HIDE_UI = 20,
    PREF_FLAG_EMAIL_ADDRESS = 45,
    PREF_FLAG_SAVE_PASSWORD = 95,
    PREF_VALUE_DISTRICT_LAST_VISITED_LANGUAGE = 3,
    PREF_VALUE_DISTRICT_LAST_VISITED_TERRITORY = 4,
    PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_LANGUAGE = 5,
    PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_TERRITORY = 6,
    PREF_VALUE_LAST_DEVICE = 12,
    PREF_VALUE_REFRESH = 13,
    PREF_VALUE_SCREEN_SIZE_Y = 15,
    PREF_VALUE_TEX_FILTER_MODE = 22,
    PREF_VALUE_WINDOW_POS_X = 29,
    PREF_VALUE_WINDOW_POS_Y = 30,
    PREF_VALUE_WINDOW_SIZE_X = 31,
    PREF_VALUE_WINDOW_SIZE_Y = 32,
    PREF_VALUE_CAMERA_FOV = 35,
    PREF_VALUE_CAMERA_ROTATION_SPEED = 36,
    PREF_VALUE_SCREEN_BORDERLESS = 37,
};

enum : uint32_t {
    PREF_WINDOW_FLAG_OPEN = 0x01,
    PREF_WINDOW_FLAG_DEFAULT = 0x02,  // set in every default record
    PREF_WINDOW_FLAG_BIT6 = 0x40,
};

constexpr unsigned PREF_WINDOW_CHAR_ONLY = 96;  // the one character-located window

struct PrefEnumRow {
    const char16_t* name;
    unsigned optionCount;
    int32_t options[PREF_ENUM_OPTIONS_MAX];
    uint32_t key;
    unsigned location;
};

struct PrefFlagRow {
    const char16_t* name;  // null: not stored locally
    uint32_t key;
    unsigned location;
};

typedef bool (*PrefStringValidator)(const char16_t* in, char16_t* out, unsigned outBytes);

enum : uint32_t {
    PREF_STRING_CASE_SENSITIVE = 0x1,
};

struct PrefStringRow {
    const char16_t* name;
    uint32_t flags;
    PrefStringValidator validator;  // may be null
    uint32_t key;
    unsigned location;
};

enum : uint8_t {
    PREF_CLAMP_NONE,
    PREF_CLAMP_RANGE,
    PREF_CLAMP_LANGUAGE,
    PREF_CLAMP_AUDIO_LANGUAGE,
    PREF_CLAMP_MOBILE_UI_SCALE,
};

enum : uint8_t {
    PREF_DEFAULT_NONE,  // no defaults step sets it
    PREF_DEFAULT_CONST,
    PREF_DEFAULT_HARDWARE,
    PREF_DEFAULT_USER_LANGUAGE,
    PREF_DEFAULT_FIRST_MAPPED,
};

enum : uint32_t {
    PREF_VALUE_FLAG_CHECKED = 0x1,  // an out-of-range value from the program is its mistake
};

struct PrefValueRow {
    const char16_t* name;
    uint32_t flags;
    uint32_t key;
    unsigned location;
    uint8_t clamp;
    bool mapped;
    uint8_t defaultKind;
    uint32_t defaultValue;
    uint32_t low;  // range clamp: outside low..high becomes low
    uint32_t high;
};

struct PrefWindowRow {
    uint32_t key;
    unsigned location;
    bool openByDefault;
};

extern const PrefEnumRow s_prefEnumRows[PREF_ENUMS];
extern const PrefFlagRow s_prefFlagRows[PREF_FLAGS];
extern const PrefStringRow s_prefStringRows[PREF_STRINGS];
extern const PrefValueRow s_prefValueRows[PREF_VALUES];
extern const PrefWindowRow s_prefWindowRows[PREF_WINDOWS];

// 0 or 1, or 2 for the flags the hardware defaults set.
unsigned PrefConstFlagDefault(unsigned flag);
// The row's clamp; userLanguage is the user's language.
uint32_t PrefConstClampValue(unsigned pref, uint32_t value, uint32_t userLanguage);

// {value, stored value}: the mapping of a mapped value row, which the user interface owns.
struct PrefMapping {
    uint32_t value;
    uint32_t stored;
};
// Sets *table and *count for a mapped row; count 0 when the row has no table.
typedef void (*PrefMappingProc)(unsigned pref, const PrefMapping** table, unsigned* count);
// Null: no row has a table yet.
void PrefConstSetMappingProc(PrefMappingProc proc);
void PrefConstGetMapping(unsigned pref, const PrefMapping** table, unsigned* count);
