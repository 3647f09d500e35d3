#pragma once
// The input-method layer. The game draws its own composition text, candidate lists and
// reading strings, so everything the input method knows reaches it as input records with
// payloads. This layer keeps a copy of the focused edit control's text, splices the
// composition into it, and reports the whole line with the composition's range, cursor
// and clause attributes.
//
// Two sources feed it. When an IBus daemon answers (ImeInit), the layer owns an IBus input
// context of its own: it offers it the keys, and turns its pre-edit text, lookup tables
// and auxiliary text into composition, candidate and reading payloads. Otherwise SDL's
// editing events (its own input-method support, which has no candidate lists) give the
// composition alone (ImeComposition).

#include "Base/Os/Linux/OsInput.h"

#include <stdint.h>

// Messages of the input method (from OS_WM_IME_FIRST up).
// IME_WM_PAYLOAD: wParam the record kind; data a payload on the heap (or null for kinds
// without one), freed by the record's reader (or by the queue's trim when nobody reads it).
// IME_WM_STATE: the state record {x 1, code wParam, flags lParam}.
constexpr uint32_t IME_WM_PAYLOAD = OS_WM_IME_FIRST;
constexpr uint32_t IME_WM_STATE = OS_WM_IME_FIRST + 1;

// Languages of the input method (the state record's flags).
enum : uint32_t {
    IME_LANG_NONE = 0,
    IME_LANG_KOR = 1,
    IME_LANG_CHT = 2,
    IME_LANG_CHS = 3,
    IME_LANG_JPN = 4,
};

// The composition payload (OS_MSG_IME_COMPOSITION's data, freed with MemFree): this
// header, then textBytes of UTF-16 text, then runCount runs (runBytes).
struct ImeCompositionPayload {
    uint32_t start;
    uint32_t end;
    uint32_t cursor;
    uint32_t composing;
    uint32_t korean;
    uint32_t runCount;
    uint32_t textBytes;
    uint32_t runBytes;
};
static_assert(sizeof(ImeCompositionPayload) == 32);

struct ImeRun {
    uint32_t start;
    uint32_t end;
    uint32_t attribute;  // IME_ATTR_*
};
static_assert(sizeof(ImeRun) == 12);

enum : uint32_t {
    IME_ATTR_INPUT = 0,
    IME_ATTR_TARGET_CONVERTED = 1,
    IME_ATTR_CONVERTED = 2,
    IME_ATTR_TARGET_NOT_CONVERTED = 3,
    IME_ATTR_INPUT_ERROR = 4,
    IME_ATTR_FIXED_CONVERTED = 5,
    IME_ATTR_OTHER = 6,
};

// The candidate payload (OS_MSG_IME_CANDIDATE_OPEN and _CHANGE): a zero-filled block of
// IME_CANDIDATE_BYTES, this header, then stringCount terminated UTF-16 strings
// (stringBytes in all).
struct ImeCandidatePayload {
    uint32_t vertical;
    uint32_t total;
    uint32_t layout;
    int32_t selected;  // -1: none
    uint32_t pageStart;
    uint32_t pageSize;
    uint32_t stringCount;
    uint32_t stringBytes;
};
static_assert(sizeof(ImeCandidatePayload) == 32);
constexpr unsigned IME_CANDIDATES_PER_PAGE = 10;
constexpr unsigned IME_CANDIDATE_UNITS = 255;  // a longer candidate is cut
constexpr unsigned IME_CANDIDATE_BYTES = 32 + IME_CANDIDATES_PER_PAGE * (IME_CANDIDATE_UNITS + 1) * 2;
static_assert(IME_CANDIDATE_BYTES == 5152);

// The reading payload (OS_MSG_IME_READING): this header, then each character as two
// UTF-16 units (the character and 0).
struct ImeReadingPayload {
    uint32_t horizontal;
    uint32_t count;
    int32_t errorIndex;  // -1: none
    uint32_t charBytes;  // count * 4
};
static_assert(sizeof(ImeReadingPayload) == 16);
constexpr unsigned IME_READING_CHARS = 255;

// The most units a composition or result string keeps; a longer one is cut.
constexpr unsigned IME_STRING_UNITS = 255;
// The most text units the copy of the edit line keeps; a longer line is cut.
constexpr unsigned IME_TEXT_UNITS = 4096;

// Connects to the IBus daemon and creates the layer's input context. Call it before SDL
// starts: SDL is then told to leave the keys to this layer. False, and SDL's own editing
// events stay in use, when no daemon answers.
bool ImeInit();
bool ImeIsIbusActive();
// The input method's language, from the engine in use (IME_LANG_NONE without IBus).
uint32_t ImeGetLanguage();
// Delivers what the input method sent since the last call. The event pump calls it.
void ImePoll();

// The edit control wants the input method (enable) or not.
void ImeEnable();
void ImeDisable();

// The edit control's text and selection, and the caret rectangle (client pixels) the
// input method's own windows are placed beside.
void ImeSetText(const char16_t* text, unsigned length);
void ImeSetRect(int left, int top, int right, int bottom);
void ImeSetSelection(int position, int start, int end);
void ImeCancelComposition();
void ImeCompleteComposition();

// SDL's editing text (UTF-8) with its cursor (in characters) replaces the composition;
// returns the composition payload for the record.
ImeCompositionPayload* ImeComposition(const char* text, unsigned cursor);

// Hooks of the input layer: whether a message is consumed before it is queued, and the
// record an input-method message makes.
bool ImeFilterMessage(const OsWindowMsg* msg);
bool ImeTranslateMessage(const OsWindowMsg* msg, OsInputMsg* osMsg);
void ImeOnSetFocus();
void ImeOnKillFocus();
void ImeShutdown();

// The builders behind the payloads, from IBus's terms: characters count as Unicode
// characters there and as UTF-16 units here.
// A composition from pre-edit text (UTF-8), its cursor in characters, and attribute runs
// in characters; replaces the current composition (an empty text ends it).
struct ImeCharRun {
    uint32_t start;
    uint32_t end;
    uint32_t attribute;
};
ImeCompositionPayload* ImeCompositionFromPreedit(const char* text, unsigned cursor, const ImeCharRun* runs,
                                                 unsigned runCount);
// The committed result (UTF-8) replaces the composition; the payload shows it inside the
// line, not composing.
ImeCompositionPayload* ImeCompositionFromResult(const char* text);
// A candidate page: count strings (UTF-8) of the page that starts at pageStart.
ImeCandidatePayload* ImeCandidatesBuild(bool vertical, unsigned total, int selected, unsigned pageStart,
                                        const char* const* strings, unsigned count);
ImeReadingPayload* ImeReadingBuild(const char* text, bool horizontal);
// The language of an IBus engine's language code ("ko", "ja", "zh_TW", ...).
uint32_t ImeLanguageFromCode(const char* code);
