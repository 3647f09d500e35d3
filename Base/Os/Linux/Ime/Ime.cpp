#include "Base/Os/Linux/Ime/Ime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <SDL2/SDL.h>
#include <ibus.h>
#include <stdlib.h>
#include <string.h>

// The composition state: the edit control's line, and the range the composition holds.
static char16_t s_text[IME_TEXT_UNITS + 1];
static unsigned s_length;
static unsigned s_start;
static unsigned s_end;
static unsigned s_cursor;
static bool s_composing;
static ImeRun s_runs[256];
static unsigned s_runCount;

// The IBus side: the layer's own input context on the daemon's bus.
struct IbusState {
    IBusBus* bus;
    IBusInputContext* context;
    bool enabled;
    bool focused;
    bool candidatesOpen;
    bool readingOpen;
    bool dropText;    // the key just given to the input method also made SDL text
    bool cancelling;  // a reset that throws the composition away
    uint32_t language;
};
static IbusState s_ibus;

void ImeSetText(const char16_t* text, unsigned length) {
    if (!text)
        length = 0;
    if (length > IME_TEXT_UNITS)
        length = IME_TEXT_UNITS;
    if (length)
        MemCopy(s_text, text, length * sizeof(char16_t));
    s_text[length] = 0;
    s_length = length;
    if (s_start > length)
        s_start = length;
    if (s_end > length)
        s_end = length;
    if (s_cursor > length)
        s_cursor = length;
}

void ImeSetRect(int left, int top, int right, int bottom) {
    if (s_ibus.context)
        ibus_input_context_set_cursor_location_relative(s_ibus.context, left, top, right - left, bottom - top);
    if (!OsSdlIsHeld())
        return;
    SDL_Rect rect = {left, top, right - left, bottom - top};
    SDL_SetTextInputRect(&rect);
}

void ImeSetSelection(int position, int start, int end) {
    auto clip = [](int v) { return v < 0 ? 0u : (unsigned)v > s_length ? s_length : (unsigned)v; };
    s_cursor = clip(position);
    s_start = clip(start);
    s_end = clip(end);
    if (s_end < s_start)
        s_end = s_start;
}

// Takes the composed part out of the copy again.
static void RemoveComposition() {
    if (!s_composing)
        return;
    unsigned tail = s_length - s_end;
    memmove(s_text + s_start, s_text + s_end, tail * sizeof(char16_t));
    s_length -= s_end - s_start;
    s_text[s_length] = 0;
    s_end = s_cursor = s_start;
    s_composing = false;
    s_runCount = 0;
}

// UTF-8 into at most max units, never splitting a character; returns the units written.
static unsigned Widen(const char* text, char16_t* units, unsigned max) {
    unsigned count = 0;
    size_t left = text ? strlen(text) : 0;
    while (left) {
        size_t used;
        char32_t ch = StrUtf8NextChar(text, left, &used);
        char16_t pair[2];
        unsigned n = StrUtf16EncodeChar(ch, pair);
        if (count + n > max)
            break;
        for (unsigned i = 0; i < n; ++i)
            units[count++] = pair[i];
        text += used;
        left -= used;
    }
    return count;
}

// Replaces the composition range with text (UTF-8); input methods' strings longer than
// IME_STRING_UNITS are cut there.
static void Splice(const char* text) {
    char16_t units[IME_STRING_UNITS];
    unsigned count = Widen(text, units, IME_STRING_UNITS);
    unsigned keep = s_length - (s_end - s_start);
    if (count > IME_TEXT_UNITS - keep)
        count = IME_TEXT_UNITS - keep;
    unsigned tail = s_length - s_end;
    memmove(s_text + s_start + count, s_text + s_end, tail * sizeof(char16_t));
    MemCopy(s_text + s_start, units, count * sizeof(char16_t));
    s_length = keep + count;
    s_text[s_length] = 0;
    s_end = s_start + count;
}

static ImeCompositionPayload* BuildPayload() {
    uint32_t textBytes = s_length * sizeof(char16_t);
    uint32_t runBytes = s_runCount * sizeof(ImeRun);
    auto* payload = (ImeCompositionPayload*)MEM_ALLOC(sizeof(ImeCompositionPayload) + textBytes + runBytes, 0);
    payload->start = s_start;
    payload->end = s_end;
    payload->cursor = s_cursor;
    payload->composing = s_composing;
    payload->korean = s_ibus.language == IME_LANG_KOR;
    payload->runCount = s_runCount;
    payload->textBytes = textBytes;
    payload->runBytes = runBytes;
    MemCopy(payload + 1, s_text, textBytes);
    MemCopy((uint8_t*)(payload + 1) + textBytes, s_runs, runBytes);
    return payload;
}

// The unit offset inside the composition of a character offset.
static unsigned UnitOfChar(unsigned chars) {
    unsigned unit = s_start;
    for (; unit < s_end && chars; ++unit)
        if (!(s_text[unit] >= 0xD800 && s_text[unit] < 0xDC00))
            --chars;
    return unit;
}

ImeCompositionPayload* ImeComposition(const char* text, unsigned cursor) {
    return ImeCompositionFromPreedit(text, cursor, nullptr, 0);
}

ImeCompositionPayload* ImeCompositionFromPreedit(const char* text, unsigned cursor, const ImeCharRun* runs,
                                                 unsigned runCount) {
    Splice(text);
    s_composing = s_end > s_start;
    s_cursor = UnitOfChar(cursor);
    // Per character attribute codes, then runs of equal codes.
    s_runCount = 0;
    unsigned chars = 0;
    for (unsigned u = s_start; u < s_end; ++u)
        if (!(s_text[u] >= 0xDC00 && s_text[u] < 0xE000))
            ++chars;
    uint32_t last = 0;
    for (unsigned c = 0; runs && c < chars; ++c) {
        uint32_t code = UINT32_MAX;
        for (unsigned r = 0; r < runCount; ++r)
            if (c >= runs[r].start && c < runs[r].end)
                code = code == UINT32_MAX || runs[r].attribute > code ? runs[r].attribute : code;
        if (code == UINT32_MAX)
            code = IME_ATTR_INPUT;
        unsigned from = UnitOfChar(c), to = UnitOfChar(c + 1);
        if (s_runCount && last == code && s_runs[s_runCount - 1].end == from) {
            s_runs[s_runCount - 1].end = to;
        } else if (s_runCount < sizeof(s_runs) / sizeof(s_runs[0])) {
            s_runs[s_runCount++] = {from, to, code};
        }
        last = code;
    }
    return BuildPayload();
}

ImeCompositionPayload* ImeCompositionFromResult(const char* text) {
    Splice(text);
    s_start = s_end;
    s_cursor = s_end;
    s_composing = false;
    s_runCount = 0;
    return BuildPayload();
}

ImeCandidatePayload* ImeCandidatesBuild(bool vertical, unsigned total, int selected, unsigned pageStart,
                                        const char* const* strings, unsigned count) {
    auto* payload = (ImeCandidatePayload*)MEM_ALLOC(IME_CANDIDATE_BYTES, MEM_FLAG_ZERO);
    if (count > IME_CANDIDATES_PER_PAGE)
        count = IME_CANDIDATES_PER_PAGE;
    payload->vertical = vertical;
    payload->total = total;
    payload->layout = 1;
    payload->selected = selected;
    payload->pageStart = pageStart;
    payload->pageSize = count;
    payload->stringCount = count;
    char16_t* out = (char16_t*)(payload + 1);
    char16_t* first = out;
    for (unsigned i = 0; i < count; ++i) {
        char16_t units[IME_STRING_UNITS * 2];
        unsigned n = Widen(strings[i], units, IME_STRING_UNITS * 2);
        unsigned kept = 0;
        // Control characters and spaces are dropped.
        for (unsigned k = 0; k < n && kept < IME_CANDIDATE_UNITS; ++k)
            if (units[k] > 32) {
                // A pair that would not fit whole is left out.
                if (units[k] >= 0xD800 && units[k] < 0xDC00 && kept + 1 >= IME_CANDIDATE_UNITS)
                    break;
                out[kept++] = units[k];
            }
        out[kept++] = 0;
        out += kept;
    }
    payload->stringBytes = (uint32_t)((out - first) * sizeof(char16_t));
    return payload;
}

ImeReadingPayload* ImeReadingBuild(const char* text, bool horizontal) {
    char16_t chars[IME_READING_CHARS];
    unsigned count = 0;
    size_t left = text ? strlen(text) : 0;
    while (left && count < IME_READING_CHARS) {
        size_t used;
        char32_t ch = StrUtf8NextChar(text, left, &used);
        // A character takes one unit here: one beyond the BMP shows as the replacement.
        chars[count++] = ch < 0x10000 ? (char16_t)ch : (char16_t)STR_REPLACEMENT_CHAR;
        text += used;
        left -= used;
    }
    auto* payload = (ImeReadingPayload*)MEM_ALLOC(sizeof(ImeReadingPayload) + count * 4, MEM_FLAG_ZERO);
    payload->horizontal = horizontal;
    payload->count = count;
    payload->errorIndex = -1;
    payload->charBytes = count * 4;
    char16_t* out = (char16_t*)(payload + 1);
    for (unsigned i = 0; i < count; ++i)
        out[2 * i] = chars[i];
    return payload;
}

uint32_t ImeLanguageFromCode(const char* code) {
    if (!code)
        return IME_LANG_NONE;
    if (!strncmp(code, "ko", 2))
        return IME_LANG_KOR;
    if (!strncmp(code, "ja", 2))
        return IME_LANG_JPN;
    if (!strncmp(code, "zh", 2)) {
        if (!strcmp(code, "zh_TW") || !strcmp(code, "zh_HK") || !strcmp(code, "zh_MO") || !strcmp(code, "zh_Hant"))
            return IME_LANG_CHT;
        return IME_LANG_CHS;
    }
    return IME_LANG_NONE;
}

// Posting to the input queue, as the records' sources do.
static void PostPayload(uint32_t kind, void* payload) {
    OsWindowMsg msg = {0, IME_WM_PAYLOAD, kind, 0, payload};
    OsInputPost(&msg);
}

// The engine the daemon gives the context: its language, and whether it composes at all
// (keyboard layouts are engines too).
static void ReadEngine(bool* open) {
    s_ibus.language = IME_LANG_NONE;
    *open = false;
    IBusEngineDesc* engine = s_ibus.context ? ibus_input_context_get_engine(s_ibus.context) : nullptr;
    if (!engine)
        return;
    // The description may come floating; sinking and dropping it frees it either way.
    g_object_ref_sink(engine);
    s_ibus.language = ImeLanguageFromCode(ibus_engine_desc_get_language(engine));
    const char* name = ibus_engine_desc_get_name(engine);
    *open = name && strncmp(name, "xkb:", 4) != 0;
    g_object_unref(engine);
}

static void PostState() {
    bool open;
    ReadEngine(&open);
    OsWindowMsg msg = {0, IME_WM_STATE, open ? 1u : 0u, (intptr_t)s_ibus.language, nullptr};
    OsInputPost(&msg);
}

static uint32_t AttributeCode(IBusAttribute* attr) {
    guint type = ibus_attribute_get_attr_type(attr);
    guint value = ibus_attribute_get_value(attr);
    if (type == IBUS_ATTR_TYPE_BACKGROUND || type == IBUS_ATTR_TYPE_FOREGROUND)
        return IME_ATTR_TARGET_CONVERTED;
    if (type != IBUS_ATTR_TYPE_UNDERLINE)
        return IME_ATTR_OTHER;
    switch (value) {
    case IBUS_ATTR_UNDERLINE_SINGLE:
    case IBUS_ATTR_UNDERLINE_LOW:
        return IME_ATTR_INPUT;
    case IBUS_ATTR_UNDERLINE_DOUBLE:
        return IME_ATTR_CONVERTED;
    case IBUS_ATTR_UNDERLINE_ERROR:
        return IME_ATTR_INPUT_ERROR;
    default:
        return IME_ATTR_OTHER;
    }
}

static void OnPreedit(IBusInputContext*, IBusText* text, guint cursor, gboolean visible, gpointer) {
    ImeCharRun runs[64];
    unsigned count = 0;
    IBusAttrList* list = visible && text ? ibus_text_get_attributes(text) : nullptr;
    for (guint i = 0; list && count < 64; ++i) {
        IBusAttribute* attr = ibus_attr_list_get(list, i);
        if (!attr)
            break;
        if (ibus_attribute_get_attr_type(attr) == IBUS_ATTR_TYPE_UNDERLINE &&
            ibus_attribute_get_value(attr) == IBUS_ATTR_UNDERLINE_NONE)
            continue;
        runs[count++] = {ibus_attribute_get_start_index(attr), ibus_attribute_get_end_index(attr), AttributeCode(attr)};
    }
    const char* utf8 = visible && text ? ibus_text_get_text(text) : "";
    // An empty pre-edit with nothing composed changes nothing (engines send one when the focus
    // comes in); posted, its line of this moment would replace text the field gets meanwhile.
    if (!s_composing && (!utf8 || !*utf8))
        return;
    PostPayload(OS_MSG_IME_COMPOSITION, ImeCompositionFromPreedit(utf8 ? utf8 : "", cursor, runs, count));
}

static void OnHidePreedit(IBusInputContext*, gpointer) {
    if (s_composing)
        PostPayload(OS_MSG_IME_COMPOSITION, ImeCompositionFromPreedit("", 0, nullptr, 0));
}

static void OnCommit(IBusInputContext*, IBusText* text, gpointer) {
    if (s_ibus.cancelling)
        return;
    PostPayload(OS_MSG_IME_COMPOSITION, ImeCompositionFromResult(text ? ibus_text_get_text(text) : ""));
}

static void OnLookupTable(IBusInputContext*, IBusLookupTable* table, gboolean visible, gpointer) {
    if (!visible || !table) {
        if (s_ibus.candidatesOpen)
            PostPayload(OS_MSG_IME_CANDIDATE_CLOSE, nullptr);
        s_ibus.candidatesOpen = false;
        return;
    }
    unsigned total = ibus_lookup_table_get_number_of_candidates(table);
    unsigned pageSize = ibus_lookup_table_get_page_size(table);
    if (!pageSize || pageSize > IME_CANDIDATES_PER_PAGE)
        pageSize = IME_CANDIDATES_PER_PAGE;
    unsigned cursor = ibus_lookup_table_get_cursor_pos(table);
    unsigned pageStart = cursor - cursor % pageSize;
    const char* strings[IME_CANDIDATES_PER_PAGE];
    unsigned count = 0;
    for (unsigned i = pageStart; i < total && count < pageSize; ++i) {
        IBusText* candidate = ibus_lookup_table_get_candidate(table, i);
        strings[count++] = candidate ? ibus_text_get_text(candidate) : "";
    }
    // Korean input methods mark no candidate as chosen.
    int selected = s_ibus.language == IME_LANG_KOR || !ibus_lookup_table_is_cursor_visible(table) ? -1 : (int)cursor;
    gint orientation = ibus_lookup_table_get_orientation(table);
    bool vertical = orientation == IBUS_ORIENTATION_VERTICAL ||
                    (orientation == IBUS_ORIENTATION_SYSTEM &&
                     (s_ibus.language == IME_LANG_JPN || s_ibus.language == IME_LANG_CHT || s_ibus.language == IME_LANG_CHS));
    ImeCandidatePayload* payload = ImeCandidatesBuild(vertical, total, selected, pageStart, strings, count);
    PostPayload(s_ibus.candidatesOpen ? OS_MSG_IME_CANDIDATE_CHANGE : OS_MSG_IME_CANDIDATE_OPEN, payload);
    s_ibus.candidatesOpen = true;
}

static void OnHideLookupTable(IBusInputContext* context, gpointer data) {
    OnLookupTable(context, nullptr, FALSE, data);
}

static void OnAuxiliary(IBusInputContext*, IBusText* text, gboolean visible, gpointer) {
    const char* utf8 = text ? ibus_text_get_text(text) : nullptr;
    if (!visible || !utf8 || !*utf8) {
        if (s_ibus.readingOpen)
            PostPayload(OS_MSG_IME_READING_CLOSE, nullptr);
        s_ibus.readingOpen = false;
        return;
    }
    PostPayload(OS_MSG_IME_READING, ImeReadingBuild(utf8, true));
    s_ibus.readingOpen = true;
}

static void OnHideAuxiliary(IBusInputContext* context, gpointer data) {
    OnAuxiliary(context, nullptr, FALSE, data);
}

// X key symbols of the keys an input method works with; 0 for keys it is not offered.
static uint32_t KeySymOf(unsigned scancode, uint16_t mods) {
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 0xFF08;
    case SDL_SCANCODE_TAB: return 0xFF09;
    case SDL_SCANCODE_RETURN: return 0xFF0D;
    case SDL_SCANCODE_ESCAPE: return 0xFF1B;
    case SDL_SCANCODE_DELETE: return 0xFFFF;
    case SDL_SCANCODE_HOME: return 0xFF50;
    case SDL_SCANCODE_LEFT: return 0xFF51;
    case SDL_SCANCODE_UP: return 0xFF52;
    case SDL_SCANCODE_RIGHT: return 0xFF53;
    case SDL_SCANCODE_DOWN: return 0xFF54;
    case SDL_SCANCODE_PAGEUP: return 0xFF55;
    case SDL_SCANCODE_PAGEDOWN: return 0xFF56;
    case SDL_SCANCODE_END: return 0xFF57;
    case SDL_SCANCODE_LANG1: return 0xFF31;  // Hangul
    case SDL_SCANCODE_LANG2: return 0xFF34;  // Hangul_Hanja
    case SDL_SCANCODE_LSHIFT: return 0xFFE1;
    case SDL_SCANCODE_RSHIFT: return 0xFFE2;
    case SDL_SCANCODE_LCTRL: return 0xFFE3;
    case SDL_SCANCODE_RCTRL: return 0xFFE4;
    case SDL_SCANCODE_LALT: return 0xFFE9;
    case SDL_SCANCODE_RALT: return 0xFFEA;
    default: break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 0xFFBE + (scancode - SDL_SCANCODE_F1);
    if (!OsSdlIsStarted())
        return 0;
    SDL_Keycode code = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    if (code < 0x20 || code > 0x7E)
        return 0;
    bool shift = (mods & KMOD_SHIFT) != 0;
    if (code >= 'a' && code <= 'z')
        return shift != ((mods & KMOD_CAPS) != 0) ? (uint32_t)(code - 0x20) : (uint32_t)code;
    return (uint32_t)code;
}

// Linux key codes (evdev) of the physical keys: input methods that read keys by position
// (ibus-hangul among them) look their symbols up from the code.
static uint32_t KeyCodeOf(unsigned scancode) {
    static const uint8_t s_letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return s_letters[scancode - SDL_SCANCODE_A];
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return 2 + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return 59 + (scancode - SDL_SCANCODE_F1);
    switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_LCTRL: return 29;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_RCTRL: return 97;
    case SDL_SCANCODE_RALT: return 100;
    case SDL_SCANCODE_HOME: return 102;
    case SDL_SCANCODE_UP: return 103;
    case SDL_SCANCODE_PAGEUP: return 104;
    case SDL_SCANCODE_LEFT: return 105;
    case SDL_SCANCODE_RIGHT: return 106;
    case SDL_SCANCODE_END: return 107;
    case SDL_SCANCODE_DOWN: return 108;
    case SDL_SCANCODE_PAGEDOWN: return 109;
    case SDL_SCANCODE_INSERT: return 110;
    case SDL_SCANCODE_DELETE: return 111;
    case SDL_SCANCODE_LANG1: return 122;  // Hangul
    case SDL_SCANCODE_LANG2: return 123;  // Hanja
    default: return 0;
    }
}

// A key the input method hands back after it has dealt with it (committing first): the
// game sees it as if typed.
static void OnForwardKey(IBusInputContext*, guint keyval, guint keycode, guint state, gpointer) {
    unsigned scancode = 0;
    for (unsigned code = 1; code < SDL_NUM_SCANCODES && !scancode; ++code)
        if (KeyCodeOf(code) == keycode)
            scancode = code;
    bool down = !(state & IBUS_RELEASE_MASK);
    if (scancode) {
        OsWindowMsg key = {0, down ? (uint32_t)OS_WM_KEY_DOWN : (uint32_t)OS_WM_KEY_UP, scancode, 0, nullptr};
        OsInputPost(&key);
    }
    if (down && keyval >= 0x20 && keyval <= 0x7E) {
        OsWindowMsg ch = {0, OS_WM_CHAR, keyval, 0, nullptr};
        OsInputPost(&ch);
    }
}

bool ImeInit() {
    if (s_ibus.context)
        return true;
    ibus_init();
    IBusBus* bus = ibus_bus_new();
    if (!bus || !ibus_bus_is_connected(bus)) {
        if (bus)
            g_object_unref(bus);
        LogWrite(LOG_TYPE_DEBUG, "IME: no IBus daemon; SDL's editing events stay in use");
        return false;
    }
    IBusInputContext* context = ibus_bus_create_input_context(bus, "Tn");
    if (!context) {
        g_object_unref(bus);
        LogWrite(LOG_TYPE_ERROR, "IME: IBus refused an input context");
        return false;
    }
    s_ibus.bus = bus;
    s_ibus.context = context;
    ibus_input_context_set_capabilities(context, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_AUXILIARY_TEXT |
                                                     IBUS_CAP_LOOKUP_TABLE | IBUS_CAP_FOCUS);
    g_signal_connect(context, "commit-text", G_CALLBACK(OnCommit), nullptr);
    g_signal_connect(context, "update-preedit-text", G_CALLBACK(OnPreedit), nullptr);
    g_signal_connect(context, "hide-preedit-text", G_CALLBACK(OnHidePreedit), nullptr);
    g_signal_connect(context, "update-lookup-table", G_CALLBACK(OnLookupTable), nullptr);
    g_signal_connect(context, "hide-lookup-table", G_CALLBACK(OnHideLookupTable), nullptr);
    g_signal_connect(context, "forward-key-event", G_CALLBACK(OnForwardKey), nullptr);
    g_signal_connect(context, "update-auxiliary-text", G_CALLBACK(OnAuxiliary), nullptr);
    g_signal_connect(context, "hide-auxiliary-text", G_CALLBACK(OnHideAuxiliary), nullptr);
    s_ibus.enabled = true;
    // SDL would offer every key to an input context of its own first; asking it for an
    // input-method module that is not running leaves it none.
    setenv("SDL_IM_MODULE", "fcitx", 0);
    if (OsSdlIsStarted())
        LogWrite(LOG_TYPE_ERROR, "IME: SDL started first and may keep its own input context");
    return true;
}

bool ImeIsIbusActive() {
    return s_ibus.context != nullptr;
}

uint32_t ImeGetLanguage() {
    return s_ibus.language;
}

void ImePoll() {
    if (!s_ibus.bus)
        return;
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

static void UpdateFocus() {
    if (!s_ibus.context)
        return;
    if (s_ibus.enabled && s_ibus.focused) {
        ibus_input_context_focus_in(s_ibus.context);
        ImePoll();
        PostState();
    } else {
        ibus_input_context_focus_out(s_ibus.context);
    }
}

void ImeEnable() {
    s_ibus.enabled = true;
    UpdateFocus();
}

void ImeDisable() {
    s_ibus.enabled = false;
    UpdateFocus();
}

void ImeCancelComposition() {
    RemoveComposition();
    if (s_ibus.context) {
        s_ibus.cancelling = true;
        ibus_input_context_reset(s_ibus.context);
        ImePoll();
        s_ibus.cancelling = false;
    }
    if (OsSdlIsHeld() && !s_ibus.context) {
        SDL_StopTextInput();
        SDL_StartTextInput();
    }
}

void ImeCompleteComposition() {
    // The input method commits what it holds when it is reset.
    if (s_ibus.context) {
        ibus_input_context_reset(s_ibus.context);
        ImePoll();
    }
}

static bool OfferKey(const OsWindowMsg* msg) {
    bool down = msg->message == OS_WM_KEY_DOWN || msg->message == OS_WM_SYS_KEY_DOWN;
    uint16_t mods = OsSdlIsStarted() ? (uint16_t)SDL_GetModState() : 0;
    uint32_t sym = KeySymOf((unsigned)msg->wParam, mods);
    if (!sym)
        return false;
    uint32_t state = (down ? 0 : IBUS_RELEASE_MASK) | ((mods & KMOD_SHIFT) ? IBUS_SHIFT_MASK : 0) |
                     ((mods & KMOD_CAPS) ? IBUS_LOCK_MASK : 0) | ((mods & KMOD_CTRL) ? IBUS_CONTROL_MASK : 0) |
                     ((mods & KMOD_ALT) ? IBUS_MOD1_MASK : 0);
    bool handled = ibus_input_context_process_key_event(s_ibus.context, sym, KeyCodeOf((unsigned)msg->wParam), state);
    ImePoll();
    return handled;
}

bool ImeFilterMessage(const OsWindowMsg* msg) {
    if (!s_ibus.context || !s_ibus.enabled || !s_ibus.focused)
        return false;
    switch (msg->message) {
    case OS_WM_KEY_DOWN:
    case OS_WM_SYS_KEY_DOWN:
    case OS_WM_KEY_UP:
    case OS_WM_SYS_KEY_UP: {
        bool down = msg->message == OS_WM_KEY_DOWN || msg->message == OS_WM_SYS_KEY_DOWN;
        bool handled = OfferKey(msg);
        s_ibus.dropText = down && handled;
        // A key the input method took is its own; the game sees its key-up only.
        return down && handled;
    }
    case OS_WM_CHAR:
        return s_ibus.dropText;
    default:
        return false;
    }
}

bool ImeTranslateMessage(const OsWindowMsg* msg, OsInputMsg* osMsg) {
    ASSERT(osMsg);
    switch (msg->message) {
    case IME_WM_PAYLOAD:
        osMsg->kind = (uint32_t)msg->wParam;
        osMsg->data = msg->data;
        return true;
    case IME_WM_STATE:
        osMsg->kind = OS_MSG_IME_STATE;
        osMsg->x = 1;
        osMsg->code = (int32_t)msg->wParam;
        osMsg->flags = (int32_t)msg->lParam;
        osMsg->data = nullptr;
        return true;
    default:
        return false;
    }
}

void ImeOnSetFocus() {
    if (OsSdlIsHeld())
        SDL_StartTextInput();
    s_ibus.focused = true;
    UpdateFocus();
}

void ImeOnKillFocus() {
    // A composition left open would be finished into whatever takes the focus next.
    s_start = s_end = s_cursor;
    s_composing = false;
    s_runCount = 0;
    s_ibus.focused = false;
    UpdateFocus();
}

void ImeShutdown() {
    s_length = s_start = s_end = s_cursor = 0;
    s_text[0] = 0;
    s_composing = false;
    s_runCount = 0;
    if (s_ibus.context) {
        ibus_input_context_focus_out(s_ibus.context);
        ibus_proxy_destroy(IBUS_PROXY(s_ibus.context));
        g_object_unref(s_ibus.context);
    }
    if (s_ibus.bus)
        g_object_unref(s_ibus.bus);
    s_ibus = IbusState();
}
