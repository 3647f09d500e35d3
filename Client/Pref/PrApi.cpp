#include "Client/Pref/PrApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrData.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

static_assert(PREF_KEYS == KEYS);
static_assert(PREF_KEYS == FRAME_KEY_REMAP_ENTRIES);

struct PrefMappedValue {
    uint32_t key;  // the value row
    uint32_t stored;
};

static const int32_t s_delay[] = {3000, 30000};

static bool s_initialized;
static uint32_t s_enums[PREF_ENUMS];  // option index
static uint32_t s_flags[PREF_FLAGS];
static char16_t s_strings[PREF_STRINGS][PREF_STRING_CHARS];
static uint32_t s_values[PREF_VALUES];
static PrefWindow s_windows[PREF_WINDOWS];
static uint32_t s_keys[PREF_KEYS];
static TArray<PrefMappedValue> s_mapped;  // sorted by key
static uint32_t s_dirtyFlags;
static uint32_t s_dirtySince[PREF_LOCATIONS];
static int32_t s_pending[PREF_LOCATIONS];
static unsigned s_localSaveFailures;
static PrefCharBlockSender s_charSender;

static uint32_t UserLanguage() {
    return (uint32_t)OsGetUserLanguage();
}


void IPrefSetEnum(unsigned pref, int32_t value) {
    ASSERT(pref < PREF_ENUMS);
    const PrefEnumRow& row = s_prefEnumRows[pref];
    uint32_t index = 0;
    for (unsigned i = 0; i < row.optionCount; ++i) {
        if (row.options[i] == value)
            index = i;
    }
    if (s_enums[pref] == index)
        return;
    s_enums[pref] = index;
    FrameBroadcastMessage(UI_MSG_PREF_ENUM_CHANGED, pref, index);
}

void IPrefSetFlag(unsigned pref, bool value) {
    ASSERT(pref < PREF_FLAGS);
    if ((s_flags[pref] != 0) == value)
        return;
    s_flags[pref] = value;
    FrameBroadcastMessage(UI_MSG_PREF_FLAG_CHANGED, pref, value);
}

// True when the string changed.
static bool SetString(unsigned pref, const char16_t* string) {
    ASSERT(pref < PREF_STRINGS);
    ASSERT(string);
    const PrefStringRow& row = s_prefStringRows[pref];
    char16_t validated[PREF_STRING_CHARS];
    if (row.validator && row.validator(string, validated, sizeof(validated)))
        string = validated;
    char16_t next[PREF_STRING_CHARS];
    StrCopy(next, string, PREF_STRING_CHARS);
    bool same = row.flags & PREF_STRING_CASE_SENSITIVE ? !StrCmp(next, s_strings[pref]) : !StrCmpI(next, s_strings[pref]);
    if (same)
        return false;
    StrCopy(s_strings[pref], next, PREF_STRING_CHARS);
    return true;
}

void IPrefSetString(unsigned pref, const char16_t* string) {
    SetString(pref, string);
}

static PrefMappedValue* FindMapped(uint32_t key, unsigned* insertAt) {
    unsigned lo = 0, hi = s_mapped.Count();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (s_mapped[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    *insertAt = lo;
    return lo < s_mapped.Count() && s_mapped[lo].key == key ? &s_mapped[lo] : nullptr;
}

static void KeepStored(unsigned pref, uint32_t value) {
    const PrefMapping* table;
    unsigned count;
    PrefConstGetMapping(pref, &table, &count);
    uint32_t stored = value;
    for (unsigned i = 0; i < count; ++i) {
        if (table[i].value == value) {
            stored = table[i].stored;
            break;
        }
    }
    unsigned at;
    PrefMappedValue* found = FindMapped(pref, &at);
    if (stored == value) {
        if (found)
            s_mapped.DeleteOrdered(at);
    } else if (found) {
        found->stored = stored;
    } else {
        s_mapped.Add({pref, stored});
        s_mapped.Move(at + 1, at, s_mapped.Count() - 1 - at);
        s_mapped[at] = {pref, stored};
    }
}

// True when the value changed.
static bool SetValue(unsigned pref, uint32_t value) {
    ASSERT(pref < PREF_VALUES);
    value = PrefConstClampValue(pref, value, UserLanguage());
    bool changed = s_values[pref] != value;
    s_values[pref] = value;
    if (s_prefValueRows[pref].mapped)
        KeepStored(pref, value);
    return changed;
}

void IPrefSetValue(unsigned pref, uint32_t value) {
    if (SetValue(pref, value))
        FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, pref, s_values[pref]);
}

uint32_t IPrefGetValueStored(unsigned pref) {
    ASSERT(pref < PREF_VALUES);
    if (s_prefValueRows[pref].mapped) {
        unsigned at;
        if (const PrefMappedValue* found = FindMapped(pref, &at))
            return found->stored;
    }
    return s_values[pref];
}

void IPrefSetValueStored(unsigned pref, uint32_t stored) {
    ASSERT(pref < PREF_VALUES);
    uint32_t value = stored;
    const PrefMapping* table;
    unsigned count;
    PrefConstGetMapping(pref, &table, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (table[i].stored == stored) {
            value = table[i].value;
            break;
        }
    }
    IPrefSetValue(pref, value);
}

void IPrefGetDefaultWindow(unsigned pref, PrefWindow* record) {
    ASSERT(pref < PREF_WINDOWS);
    *record = {};
    record->flags = s_prefWindowRows[pref].openByDefault ? PREF_WINDOW_FLAG_DEFAULT | PREF_WINDOW_FLAG_OPEN
                                                         : PREF_WINDOW_FLAG_DEFAULT;
}

// True when the record changed.
static bool SetWindow(unsigned pref, const PrefWindow* record) {
    ASSERT(pref < PREF_WINDOWS);
    ASSERT(record);
    if (PrefWindowEqual(&s_windows[pref], record))
        return false;
    s_windows[pref] = *record;
    FrameBroadcastMessage(UI_MSG_PREF_WINDOW_CHANGED, pref, (uintptr_t)&s_windows[pref]);
    return true;
}

void IPrefSetWindow(unsigned pref, const PrefWindow* record) {
    SetWindow(pref, record);
}

void IPrefSetKeyBindings(const uint32_t* record) {
    if (!memcmp(record, s_keys, sizeof(s_keys)))
        return;
    memcpy(s_keys, record, sizeof(s_keys));
    FrameSetKeyRemapTable(PREF_KEYS, s_keys);
}

bool IPrefSendCharBlock(unsigned bytes, const void* data) {
    return s_charSender ? s_charSender(bytes, data) : CharCliSendPrefs(bytes, (const uint8_t*)data);
}

void PrefSetCharBlockSender(PrefCharBlockSender sender) {
    s_charSender = sender;
}


static void FlushTimer(const EventHeader* header, const void* data);

static void SetFlushTimer(unsigned location) {
    EventKillTimer(FlushTimer, location);
    EventSetTimer((float)s_pending[location] / 1000.0f, FlushTimer, location);
}

static void MarkClean(unsigned location) {
    s_pending[location] = -1;
    s_dirtyFlags &= ~(1u << location);
    s_dirtySince[location] = TimeGetMs();
}

void PrefDirty(unsigned location, unsigned volatility) {
    ASSERT(location < PREF_LOCATIONS);
    ASSERT(volatility < sizeof(s_delay) / sizeof(s_delay[0]));
    if (EventIsPlayback())
        return;
    uint32_t now = TimeGetMs();
    int32_t age = 0;
    if (s_dirtyFlags & (1u << location)) {
        age = (int32_t)(now - s_dirtySince[location]);
    } else {
        s_dirtyFlags |= 1u << location;
        s_dirtySince[location] = now;
    }
    int32_t delay = s_delay[volatility] - age;
    if (delay < 0)
        delay = 0;
    if (s_pending[location] < 0 || delay < s_pending[location])
        s_pending[location] = delay;
    SetFlushTimer(location);
}

// A failed save keeps the preferences dirty and tries again, a bounded number of times, so
// that one full or busy moment of the archive does not lose the user's changes.
static void FlushLocal() {
    EventKillTimer(FlushTimer, PREF_LOCATION_LOCAL);
    if (PrefSaveLocal()) {
        s_localSaveFailures = 0;
        MarkClean(PREF_LOCATION_LOCAL);
        return;
    }
    if (++s_localSaveFailures >= PREF_LOCAL_SAVE_ATTEMPTS) {
        LogWrite(LOG_TYPE_ERROR, "Pref: giving up saving the local preferences after %u attempts.",
                 s_localSaveFailures);
        s_localSaveFailures = 0;
        MarkClean(PREF_LOCATION_LOCAL);
        return;
    }
    s_pending[PREF_LOCATION_LOCAL] = s_delay[PREF_VOLATILITY_SHORT];
    SetFlushTimer(PREF_LOCATION_LOCAL);
}

static void FlushTimer(const EventHeader*, const void* data) {
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    const uintptr_t location = timer.param;
    ASSERT(s_dirtyFlags != 0);
    switch (location) {
    case PREF_LOCATION_ACCT:
    case PREF_LOCATION_CHAR:
        if (s_dirtyFlags & (1u << location)) {
            if (PrefSendLocation((unsigned)location))
                MarkClean((unsigned)location);
        }
        break;
    case PREF_LOCATION_LOCAL:
        if (s_dirtyFlags & (1u << location))
            FlushLocal();
        break;
    default:
        ASSERT_SWITCH(location);
    }
}

bool PrefIsDirty(unsigned location) {
    ASSERT(location < PREF_LOCATIONS);
    return s_dirtyFlags & (1u << location);
}

int32_t PrefGetPendingDelay(unsigned location) {
    ASSERT(location < PREF_LOCATIONS);
    return s_pending[location];
}


PrefHardware PrefHardwareDefaults(uint32_t caps, uint64_t memoryBytes, uint32_t firstCount, uint32_t secondCount) {
    const uint64_t mb = memoryBytes >> 20;
    PrefHardware hw = {};
    if ((caps & GR_CAPS_0100) && mb >= 32)
        hw.reflections = secondCount < 1 ? 1 : secondCount == 1 ? 2 : 3;
    if (!(caps & GR_CAPS_0100) || mb < 16)
        hw.terrainQuality = 1;
    else if (!firstCount && !secondCount)
        hw.terrainQuality = 1;
    else if (mb <= 32 || !(caps & GR_CAPS_8000))
        hw.terrainQuality = 2;
    else
        hw.terrainQuality = 3;
    hw.shadowQuality = mb > 32 && secondCount >= 1 ? 2 : 1;
    hw.postProcess = (caps & GR_CAPS_8000) && (caps & GR_CAPS_2000000) && mb >= 64 && firstCount >= 1;
    hw.textureLod = mb < 9 ? 2 : mb < 17 ? 1 : 0;
    return hw;
}

static PrefHardware ProbeHardware() {
    if (GrDeviceExists()) {
        return PrefHardwareDefaults(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS),
                                    GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY),
                                    GrDeviceGetMetric(nullptr, GR_METRIC_QUALITY_FIRST),
                                    GrDeviceGetMetric(nullptr, GR_METRIC_QUALITY_SECOND));
    }
    uint32_t caps;
    uint64_t memory;
    GrDeviceProbeInterface(&caps, &memory);
    return PrefHardwareDefaults(caps, memory, 1, 1);
}

static void SetFlagDefaults(unsigned location, const PrefHardware& hw) {
    for (unsigned i = 0; i < PREF_FLAGS; ++i) {
        if (s_prefFlagRows[i].location != location)
            continue;
        unsigned d = PrefConstFlagDefault(i);
        if (d == 1)
            IPrefSetFlag(i, true);
        else if (d == 2)
            IPrefSetFlag(i, hw.postProcess);
    }
}

static void SetValueDefaults(unsigned location, const PrefHardware& hw) {
    for (unsigned i = 0; i < PREF_VALUES; ++i) {
        const PrefValueRow& row = s_prefValueRows[i];
        if (row.location != location)
            continue;
        switch (row.defaultKind) {
        case PREF_DEFAULT_NONE:
            break;
        case PREF_DEFAULT_CONST:
            IPrefSetValue(i, row.defaultValue);
            break;
        case PREF_DEFAULT_HARDWARE:
            IPrefSetValue(i, hw.textureLod);
            break;
        case PREF_DEFAULT_USER_LANGUAGE:
            IPrefSetValue(i, UserLanguage());
            break;
        case PREF_DEFAULT_FIRST_MAPPED: {
            const PrefMapping* table;
            unsigned count;
            PrefConstGetMapping(i, &table, &count);
            IPrefSetValue(i, count ? table[0].value : 0);
            break;
        }
        default:
            ASSERT_SWITCH(row.defaultKind);
        }
    }
}

static void SetAccountDefaults() {
    const PrefHardware hw = {};
    SetFlagDefaults(PREF_LOCATION_ACCT, hw);
    SetValueDefaults(PREF_LOCATION_ACCT, hw);
    IPrefSetString(PREF_STRING_SLOT_ORDER, u"");
    memcpy(s_keys, ConstKeyGetDefaultTable(), sizeof(s_keys));
    FrameSetKeyRemapTable(PREF_KEYS, s_keys);
}

static void SetCharacterDefaults() {
    const PrefHardware hw = {};
    SetFlagDefaults(PREF_LOCATION_CHAR, hw);
    SetValueDefaults(PREF_LOCATION_CHAR, hw);
}

static void SetLocalDefaults() {
    const PrefHardware hw = ProbeHardware();
    SetFlagDefaults(PREF_LOCATION_LOCAL, hw);
    SetValueDefaults(PREF_LOCATION_LOCAL, hw);
    IPrefSetFlag(PREF_FLAG_NO_LOD, false);
    IPrefSetFlag(PREF_FLAG_WINDOWED_FULLSCREEN, false);
    IPrefSetEnum(PREF_ENUM_REFLECTIONS, hw.reflections);
    IPrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, hw.terrainQuality);
    IPrefSetEnum(PREF_ENUM_SHADOW_QUALITY, hw.shadowQuality);
    IPrefSetEnum(PREF_ENUM_MULTI_SAMPLE, 0);
    IPrefSetEnum(PREF_ENUM_SHADER_QUALITY, 3);
    IPrefSetEnum(PREF_ENUM_UI_SCALE, 0);
    IPrefSetEnum(PREF_ENUM_FPS_LIMIT, 0);
}

static void SetDefaultWindows() {
    for (unsigned i = 0; i < PREF_WINDOWS; ++i)
        IPrefGetDefaultWindow(i, &s_windows[i]);
}


void PrefInit() {
    ASSERT(!s_initialized);
    const uint32_t now = TimeGetMs();
    for (unsigned i = 0; i < PREF_LOCATIONS; ++i) {
        s_pending[i] = -1;
        s_dirtySince[i] = now;
    }
    s_dirtyFlags = 0;
    s_localSaveFailures = 0;
    memset(s_enums, 0, sizeof(s_enums));
    memset(s_flags, 0, sizeof(s_flags));
    memset(s_strings, 0, sizeof(s_strings));
    memset(s_values, 0, sizeof(s_values));
    s_mapped.Clear();
    SetDefaultWindows();
    SetAccountDefaults();
    SetCharacterDefaults();
    SetLocalDefaults();
    s_initialized = true;
    PrefLoadLocal();
    if (ParamGetFlag(PARAM_UISIZENORMAL)) {
        IPrefSetEnum(PREF_ENUM_UI_SCALE, 0);
        IPrefSetValue(PREF_VALUE_MOBILE_UI_SCALE, 2);
    }
}

void PrefShutdown() {
    if (!s_initialized)
        return;
    for (uintptr_t i = 0; i < PREF_LOCATIONS; ++i)
        EventKillTimer(FlushTimer, i);
    s_initialized = false;
}

bool PrefIsInitialized() {
    return s_initialized;
}


int32_t PrefGetEnum(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_ENUMS);
    return s_prefEnumRows[pref].options[s_enums[pref]];
}

void PrefSetEnum(unsigned pref, int32_t value) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_ENUMS);
    uint32_t before = s_enums[pref];
    IPrefSetEnum(pref, value);
    if (s_enums[pref] != before)
        PrefDirty(s_prefEnumRows[pref].location, PREF_VOLATILITY_SHORT);
}

bool PrefGetFlag(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_FLAGS);
    return s_flags[pref] != 0;
}

void PrefSetFlag(unsigned pref, bool value) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_FLAGS);
    if ((s_flags[pref] != 0) == value)
        return;
    IPrefSetFlag(pref, value);
    PrefDirty(s_prefFlagRows[pref].location, PREF_VOLATILITY_SHORT);
}

const char16_t* PrefGetString(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_STRINGS);
    return s_strings[pref];
}

void PrefSetString(unsigned pref, const char16_t* string) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_STRINGS);
    if (SetString(pref, string))
        PrefDirty(s_prefStringRows[pref].location, PREF_VOLATILITY_SHORT);
}

uint32_t PrefGetValue(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_VALUES);
    return s_values[pref];
}

void PrefSetValue(unsigned pref, uint32_t value) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_VALUES);
    if (s_prefValueRows[pref].flags & PREF_VALUE_FLAG_CHECKED) {
        const uint32_t clientValue = value;
        const uint32_t clampedValue = PrefConstClampValue(pref, value, UserLanguage());
        if (clampedValue != clientValue) {
            LogWrite(LOG_TYPE_ERROR, "Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", pref,
                     clientValue, clampedValue);
            AssertFail("clampedValue == clientValue", ASSERT_FILE, __LINE__);
        }
    }
    SetValue(pref, value);
    PrefDirty(s_prefValueRows[pref].location, PREF_VOLATILITY_SHORT);
    FrameBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, pref, s_values[pref]);
}

const PrefWindow* PrefGetWindow(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    return &s_windows[pref];
}

void PrefSetWindow(unsigned pref, const PrefWindow* record) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    if (SetWindow(pref, record))
        PrefDirty(s_prefWindowRows[pref].location, PREF_VOLATILITY_LONG);
}

void PrefSetWindowOpen(unsigned pref, bool open) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    PrefWindow record = s_windows[pref];
    record.flags = open ? record.flags | PREF_WINDOW_FLAG_OPEN : record.flags & ~PREF_WINDOW_FLAG_OPEN;
    PrefSetWindow(pref, &record);
}

bool PrefIsWindowOpen(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    return s_windows[pref].flags & PREF_WINDOW_FLAG_OPEN;
}

void PrefResetWindow(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    PrefWindow record;
    IPrefGetDefaultWindow(pref, &record);
    PrefSetWindow(pref, &record);
}

bool PrefIsWindowDefault(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    PrefWindow record;
    IPrefGetDefaultWindow(pref, &record);
    return PrefWindowEqual(&s_windows[pref], &record);
}

bool PrefTestWindowBit6(unsigned pref) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    return s_windows[pref].flags & PREF_WINDOW_FLAG_BIT6;
}

bool PrefWindowEqual(const PrefWindow* a, const PrefWindow* b) {
    return a->flags == b->flags && MathRound(a->left) == MathRound(b->left) &&
           MathRound(a->top) == MathRound(b->top) && MathRound(a->right) == MathRound(b->right) &&
           MathRound(a->bottom) == MathRound(b->bottom);
}

// Record flag bit, frame position flag bit.
static const uint32_t s_positionFlags[][2] = {
    {0x02, 0x01}, {0x04, 0x02}, {0x08, 0x10}, {0x10, 0x08}, {0x20, 0x04}, {0x40, 0x20},
};

void PrefWindowToPosition(const PrefWindow* record, FramePosition* position) {
    ASSERT(record);
    ASSERT(position);
    *position = {};
    for (const auto& bits : s_positionFlags) {
        if (record->flags & bits[0])
            position->flags |= bits[1];
    }
    position->coords[0] = record->left;
    position->coords[1] = record->bottom;
    position->coords[2] = record->right;
    position->coords[3] = record->top;
}

void PrefWindowFromPosition(unsigned pref, const FramePosition* position, PrefWindow* record) {
    ASSERT(s_initialized);
    ASSERT(pref < PREF_WINDOWS);
    ASSERT(position);
    ASSERT_MSG(record, "window");
    *record = s_windows[pref];
    record->flags &= ~0x7Eu;
    for (const auto& bits : s_positionFlags) {
        if (position->flags & bits[1])
            record->flags |= bits[0];
    }
    record->left = position->coords[0];
    record->bottom = position->coords[1];
    record->right = position->coords[2];
    record->top = position->coords[3];
}

const uint32_t* PrefGetKeyBindings() {
    ASSERT(s_initialized);
    return s_keys;
}

void PrefSetKeyBindings(unsigned count, const uint32_t* record) {
    ASSERT(s_initialized);
    if (count != PREF_KEYS)
        AssertFail("count == KEYS", ASSERT_FILE, __LINE__);
    ASSERT(record);
    if (!memcmp(record, s_keys, sizeof(s_keys)))
        return;
    memcpy(s_keys, record, sizeof(s_keys));
    PrefDirty(PREF_LOCATION_ACCT, PREF_VOLATILITY_SHORT);
    FrameSetKeyRemapTable(PREF_KEYS, s_keys);
}

unsigned PrefGetChatFilterLevel() {
    ASSERT(s_initialized);
    const uint32_t region = NetGameClientGetHomeRegion();
    if (region == 5 || region == 6)
        return 3;
    if (s_flags[PREF_FLAG_CHAT_FILTER_0])
        return 0;
    return s_flags[PREF_FLAG_CHAT_FILTER_2] ? 2 : 1;
}

void PrefSetChatFilterLevel(unsigned level) {
    ASSERT(s_initialized);
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_2, level == 2);
    PrefSetFlag(PREF_FLAG_CHAT_FILTER_0, level == 0);
}

uint32_t PrefGetPostProcFlags() {
    ASSERT(s_initialized);
    uint32_t mask = 0;
    if (s_flags[PREF_FLAG_POST_PROCESS])
        mask |= PREF_POST_PROC_ON;
    if (s_flags[PREF_FLAG_POST_PROC_BLOOM_HD])
        mask |= PREF_POST_PROC_BLOOM_HD;
    if (s_flags[PREF_FLAG_POST_PROC_FXAA])
        mask |= PREF_POST_PROC_FXAA;
    if (s_flags[PREF_FLAG_POST_PROC_SSAO])
        mask |= PREF_POST_PROC_SSAO;
    return mask;
}

void PrefResetServerLocations() {
    ASSERT(s_initialized);
    for (unsigned location : {PREF_LOCATION_ACCT, PREF_LOCATION_CHAR}) {
        MarkClean(location);
        EventKillTimer(FlushTimer, location);
    }
    SetDefaultWindows();
    SetAccountDefaults();
    SetCharacterDefaults();
}

void PrefFlush() {
    if (!s_initialized || !(s_dirtyFlags & (1u << PREF_LOCATION_LOCAL)) || EventIsPlayback())
        return;
    FlushLocal();
}

void PrefReceive(unsigned location, unsigned bytes, const void* data) {
    ASSERT(s_initialized);
    ASSERT(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR);
    ASSERT(bytes || !data);
    if (location == PREF_LOCATION_CHAR) {
        PrefWindow record = s_windows[PREF_WINDOW_CHAR_ONLY];
        record.flags &= ~PREF_WINDOW_FLAG_OPEN;
        IPrefSetWindow(PREF_WINDOW_CHAR_ONLY, &record);
    }
    PrefParseBlock(location, bytes, data);
    if (location == PREF_LOCATION_ACCT)
        FrameSetKeyRemapTable(PREF_KEYS, s_keys);
}
