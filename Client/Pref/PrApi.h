#pragma once
// The user's settings as five id-indexed kinds (enumerations, flags, strings, values and
// window records) plus the key bindings. Each row lives in one location: the account or the
// character (kept by the servers) or this machine (kept in the data archive). Setting a
// preference broadcasts its UI message and schedules a flush of its location. Only the
// application context's thread uses them.

#include "Client/Pref/PrConst.h"

#include <stdint.h>

struct FramePosition;

enum : uint32_t {
    UI_MSG_PREF_ENUM_CHANGED = 0x10000140,    // {id, option index}
    UI_MSG_PREF_FLAG_CHANGED = 0x10000141,    // {id, value}
    UI_MSG_PREF_VALUE_CHANGED = 0x10000142,   // {id, value}
    UI_MSG_PREF_WINDOW_CHANGED = 0x10000143,  // {id, record pointer}
};

enum : unsigned {
    PREF_VOLATILITY_SHORT = 0,  // flushed 3 s after the first change
    PREF_VOLATILITY_LONG = 1,   // 30 s
};

constexpr unsigned PREF_KEYS = 117;
constexpr unsigned PREF_LOCAL_SAVE_ATTEMPTS = 3;

// Window record flags: bit 0 open, bit 1 in every default record, bits 1-6 the frame
// position's flags.
struct PrefWindow {
    uint32_t flags;
    float left;
    float top;
    float right;
    float bottom;
};
static_assert(sizeof(PrefWindow) == 20);

// Once, in the application context: defaults, then the local preferences from the archive.
void PrefInit();
// Kills the flush timers; the preferences may be initialised again.
void PrefShutdown();
bool PrefIsInitialized();

int32_t PrefGetEnum(unsigned pref);
// A value that is no option of the row selects option index 0.
void PrefSetEnum(unsigned pref, int32_t value);
bool PrefGetFlag(unsigned pref);
void PrefSetFlag(unsigned pref, bool value);
const char16_t* PrefGetString(unsigned pref);
void PrefSetString(unsigned pref, const char16_t* string);
uint32_t PrefGetValue(unsigned pref);
// A checked row stops the program when its clamp would change the value.
void PrefSetValue(unsigned pref, uint32_t value);

const PrefWindow* PrefGetWindow(unsigned pref);
void PrefSetWindow(unsigned pref, const PrefWindow* record);
void PrefSetWindowOpen(unsigned pref, bool open);
bool PrefIsWindowOpen(unsigned pref);
void PrefResetWindow(unsigned pref);
bool PrefIsWindowDefault(unsigned pref);
bool PrefTestWindowBit6(unsigned pref);
// Floats rounded to the nearest integer, halves away from zero.
bool PrefWindowEqual(const PrefWindow* a, const PrefWindow* b);
void PrefWindowToPosition(const PrefWindow* record, FramePosition* position);
void PrefWindowFromPosition(unsigned pref, const FramePosition* position, PrefWindow* record);

const uint32_t* PrefGetKeyBindings();
void PrefSetKeyBindings(unsigned count, const uint32_t* record);

// 0-3; 3 whatever the flags say in home regions 5 and 6.
unsigned PrefGetChatFilterLevel();
void PrefSetChatFilterLevel(unsigned level);
enum : uint32_t {
    PREF_POST_PROC_ON = 0x1,
    PREF_POST_PROC_BLOOM_HD = 0x2,
    PREF_POST_PROC_FXAA = 0x4,
    PREF_POST_PROC_SSAO = 0x8,
};
uint32_t PrefGetPostProcFlags();

// Before the log-in's account block is received: the server locations become clean and
// take their defaults again.
void PrefResetServerLocations();
// At quit: saves dirty local preferences at once.
void PrefFlush();
// A block from the server for the account or character location; null with 0 bytes is allowed.
void PrefReceive(unsigned location, unsigned bytes, const void* data);

// Replaces the agent module's send of the character block (tests): true when it went out.
typedef bool (*PrefCharBlockSender)(unsigned bytes, const void* data);
void PrefSetCharBlockSender(PrefCharBlockSender sender);

struct PrefHardware {
    int32_t reflections;
    int32_t terrainQuality;
    int32_t shadowQuality;
    bool postProcess;
    uint32_t textureLod;
};
// From the capability flags, video memory and the two quality counts.
PrefHardware PrefHardwareDefaults(uint32_t caps, uint64_t memoryBytes, uint32_t firstCount, uint32_t secondCount);

// Whether a location is waiting for its flush, and the delay last scheduled (ms, -1 none).
bool PrefIsDirty(unsigned location);
int32_t PrefGetPendingDelay(unsigned location);

// The storage's side of the setters: no dirtying; a change broadcasts its message.
void PrefDirty(unsigned location, unsigned volatility);
void IPrefSetEnum(unsigned pref, int32_t value);
void IPrefSetFlag(unsigned pref, bool value);
void IPrefSetString(unsigned pref, const char16_t* string);
void IPrefSetValue(unsigned pref, uint32_t value);
// The value as stored: the mapped value for rows with a mapping, else the value.
uint32_t IPrefGetValueStored(unsigned pref);
void IPrefSetValueStored(unsigned pref, uint32_t stored);
void IPrefSetWindow(unsigned pref, const PrefWindow* record);
void IPrefGetDefaultWindow(unsigned pref, PrefWindow* record);
// Copies and hands the record to the frame framework when it differs.
void IPrefSetKeyBindings(const uint32_t* record);
bool IPrefSendCharBlock(unsigned bytes, const void* data);
