#include "Engine/Frame/FrKey.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"

#include <map>
#include <memory>

constexpr uint32_t KEYS = FRAME_KEY_REMAP_ENTRIES;

struct FrameKeyRegistration {
    uint32_t key;
    uint32_t flags;
    Frame* frame;
    TLink m_frameLink;  // the frame's m_registerList
    TLink m_keyLink;    // its key's list, or the any-key list
};

struct FrameKeyDown {
    uint32_t key;  // as delivered
    uint32_t flags;
    Frame* frame;
    TLink m_frameLink;   // the frame's m_dispatchList
    TLink m_recordLink;  // the physical key's record
};

typedef TList<FrameKeyRegistration> RegistrationList;
typedef TList<FrameKeyDown> KeyDownList;

// Registrations and key-down records are found by the full 32-bit code: remap entries
// carry key actions beyond the keyboard's codes, and the gamepad presses bound codes.
static std::map<uint32_t, std::unique_ptr<RegistrationList>> s_keyLists;
static RegistrationList s_anyKeyList(&FrameKeyRegistration::m_keyLink);
static std::map<uint32_t, std::unique_ptr<KeyDownList>> s_keyDown;

static Frame* s_focus;
static TArray<Frame*> s_modalStack;
static TArray<Frame*> s_modalFocus;  // the focus in force when each modal frame was pushed
static uint32_t s_modifiers;
static uint32_t s_imeStatus;

static uint32_t IdOf(const Frame* frame) {
    return IFrameGetId(frame);
}

static bool IsQualified(const Frame* frame) {
    return FrameIsVisible(IdOf(frame)) && FrameIsEnabledInTree(IdOf(frame));
}

static bool IsInsideTopModal(const Frame* frame) {
    if (!s_modalStack.Count())
        return true;
    return FrameIsAncestor(IdOf(s_modalStack[s_modalStack.Count() - 1]), IdOf(frame));
}

// Whether a frame with flags c takes the key from the best so far (b on best; best may be
// null, or the focus frame with flags 0); k is the physical key.
static bool Beats(Frame* cand, uint32_t c, Frame* best, uint32_t b, uint32_t k) {
    if (!cand || !IsQualified(cand) || (cand != s_focus && !IsInsideTopModal(cand)))
        return false;
    if (!best || !IsQualified(best) || (best != s_focus && !IsInsideTopModal(best)))
        return true;
    const uint32_t x = b ^ c;
    if (k >= FRAME_KEY_F1 && k <= FRAME_KEY_F12 && (x & FRAME_KEY_FLAG_SPECIFIC))
        return (c & FRAME_KEY_FLAG_SPECIFIC) != 0;
    if (x & FRAME_KEY_FLAG_PRIORITY)
        return (c & FRAME_KEY_FLAG_PRIORITY) != 0;
    if (best == s_focus)
        return false;
    if (cand == s_focus)
        return true;
    if (x & FRAME_KEY_FLAG_ANY_MODIFIERS)
        return !(c & FRAME_KEY_FLAG_ANY_MODIFIERS);
    return FrameGetDrawOrder(IdOf(cand)) > FrameGetDrawOrder(IdOf(best));
}

// The modifiers a node of code r asks for; a modifier key counts as holding itself.
static uint32_t Requirement(uint32_t flags, uint32_t r) {
    uint32_t m = 0;
    if ((flags & FRAME_KEY_FLAG_ALT) || r == FRAME_KEY_ALT)
        m |= FRAME_MODIFIER_ALT;
    if ((flags & FRAME_KEY_FLAG_CTRL) || r == FRAME_KEY_CONTROL)
        m |= FRAME_MODIFIER_CTRL;
    if ((flags & FRAME_KEY_FLAG_SHIFT) || r == FRAME_KEY_SHIFT)
        m |= FRAME_MODIFIER_SHIFT;
    return m;
}

static RegistrationList* FindList(uint32_t key) {
    auto it = s_keyLists.find(key);
    return it == s_keyLists.end() ? nullptr : it->second.get();
}

static FrameKeyRegistration* BestRegistration(uint32_t r, uint32_t m, uint32_t k) {
    RegistrationList* list = FindList(r);
    if (!list)
        return nullptr;
    FrameKeyRegistration* best = nullptr;
    for (FrameKeyRegistration* node = list->Head(); node; node = list->Next(node)) {
        FRAME_CHECK(node->key == r, "regNode->key == key");
        if (!(node->flags & FRAME_KEY_FLAG_ANY_MODIFIERS) && Requirement(node->flags, r) != m)
            continue;
        if (Beats(node->frame, node->flags, best ? best->frame : nullptr, best ? best->flags : 0, k))
            best = node;
    }
    return best;
}

static void SendFocus(Frame* frame, uintptr_t gained) {
    IFrameSendMessage(frame, FRAME_MSG_FOCUS, gained, 0);
}

// The focus frame loses the focus; nothing else happens.
static void ClearFocus() {
    Frame* old = s_focus;
    if (!old)
        return;
    s_focus = nullptr;
    IFrameSetState(old, 0, FRAME_STATE_FOCUS, 0);
    SendFocus(old, 0);
}

uint32_t FrameSetFocus(uint32_t frameId) {
    Frame* frame = frameId ? IFrameGet(frameId) : nullptr;
    if (frame == s_focus)
        return 0;
    if (frame && !FrameIsVisible(frameId))
        return 0;
    if (s_focus) {
        ClearFocus();
        // The lost-focus handler has the last word when it moved the focus itself.
        if (s_focus)
            return 0;
        if (frame && !IFrameFind(frameId))
            return 0;
    }
    s_focus = frame;
    if (frame) {
        IFrameSetState(frame, FRAME_STATE_FOCUS, 0, 0);
        SendFocus(frame, 1);
    }
    return 1;
}

uint32_t FrameGetFocus() {
    return s_focus ? IdOf(s_focus) : 0;
}

Frame* IFrameKeyGetInputTarget() {
    return s_focus && IsQualified(s_focus) ? s_focus : nullptr;
}

// Registrations.

static void RemoveRegistration(FrameKeyRegistration* node) {
    delete node;  // its links leave both lists
}

static void AppendRegistration(RegistrationList* list, Frame* frame, uint32_t key, uint32_t flags) {
    FrameKeyRegistration* node = new FrameKeyRegistration();
    node->key = key;
    node->flags = flags;
    node->frame = frame;
    list->Link(node);
    frame->key.m_registerList.Link(node);
}

void FrameRegisterKey(uint32_t frameId, uint32_t key, uint32_t flags) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    std::unique_ptr<RegistrationList>& slot = s_keyLists[key];
    if (!slot)
        slot = std::make_unique<RegistrationList>(&FrameKeyRegistration::m_keyLink);
    RegistrationList* list = slot.get();
    FrameKeyRegistration* next;
    for (FrameKeyRegistration* node = list->Head(); node; node = next) {
        next = list->Next(node);
        if (node->frame != frame)
            continue;
        if (node->flags == (flags | FRAME_KEY_FLAG_SPECIFIC) || (node->flags & FRAME_KEY_FLAG_ANY_MODIFIERS))
            return;
        if (flags & FRAME_KEY_FLAG_ANY_MODIFIERS)
            RemoveRegistration(node);
    }
    AppendRegistration(list, frame, key, flags | FRAME_KEY_FLAG_SPECIFIC);
}

void FrameUnregisterKey(uint32_t frameId, uint32_t key, uint32_t flags) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    RegistrationList* list = FindList(key);
    if (!list)
        return;
    FrameKeyRegistration* next;
    for (FrameKeyRegistration* node = list->Head(); node; node = next) {
        next = list->Next(node);
        if (node->frame == frame && (node->flags & ~FRAME_KEY_FLAG_SPECIFIC) == flags)
            RemoveRegistration(node);
    }
}

static FrameKeyRegistration* FindAnyKeyNode(Frame* frame) {
    for (FrameKeyRegistration* node = s_anyKeyList.Head(); node; node = s_anyKeyList.Next(node)) {
        FRAME_CHECK(node->key == FRAME_KEY_ANY, "regNode->key == (unsigned)-1");
        if (node->frame == frame)
            return node;
    }
    return nullptr;
}

void FrameRegisterAnyKey(uint32_t frameId, uint32_t flags) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    if (FrameKeyRegistration* node = FindAnyKeyNode(frame))
        RemoveRegistration(node);
    AppendRegistration(&s_anyKeyList, frame, FRAME_KEY_ANY, flags);
}

void FrameUnregisterAnyKey(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    if (FrameKeyRegistration* node = FindAnyKeyNode(IFrameGet(frameId)))
        RemoveRegistration(node);
}

static void UnregisterAll(Frame* frame) {
    while (FrameKeyRegistration* node = frame->key.m_registerList.Head()) {
        FRAME_CHECK(node->frame == frame, "node->frame == frame");
        RemoveRegistration(node);
    }
}

void FrameUnregisterAllKeys(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    UnregisterAll(IFrameGet(frameId));
}

bool FrameKeyEnumFromOsKey(uint32_t key, uint32_t* enumIndex, uint32_t* osKey) {
    FRAME_CHECK(enumIndex, "enumIndex");
    FRAME_CHECK(osKey, "osKey");
    const uint32_t* table = FrameGetKeyRemapTable();
    for (uint32_t k = *enumIndex; k < KEYS; ++k) {
        if (table[k] == key) {
            *osKey = k;
            *enumIndex = k + 1;
            return true;
        }
    }
    return false;
}

// Key presses and releases.

static void SendKeyUp(Frame* frame, uint32_t key, uint32_t released, uint32_t modifiers) {
    FrameKeyUpMsg msg = {key, released, modifiers};
    IFrameSendMessage(frame, FRAME_MSG_KEY_UP, (uintptr_t)&msg, 0);
}

// Every key delivered to the frame is released as withdrawn.
static void Withdraw(Frame* frame) {
    const uint32_t id = IdOf(frame);
    while (FrameKeyDown* node = frame->key.m_dispatchList.Head()) {
        FRAME_CHECK(node->frame == frame, "node->frame == frame");
        const uint32_t key = node->key;
        delete node;
        SendKeyUp(frame, key, 0, 0);
        if (IFrameFind(id) != frame)
            return;
    }
}

// The gamepad's part of every key event; true when the gamepad consumed the key.
static bool GamepadTakesKey(uint32_t key, bool down) {
    if (IFrameGamepadOnModifierKey(key, down))
        return true;
    IFrameGamepadOnKeyActivity();
    return false;
}

void IFrameKeyPressKey(uint32_t key, uint32_t repeat, uint32_t modifiers) {
    s_modifiers = modifiers;
    // Escape that ends a drag or closes the ephemeral frame goes no further; otherwise it
    // is a key like any other (buttons and key fields register it).
    if (key == FRAME_KEY_ESCAPE && (IFrameMouseIsDragging() || IFrameMouseHasEphemeral())) {
        IFrameMouseOnEscape();
        return;
    }
    if (GamepadTakesKey(key, true))
        return;
    if (!repeat) {
        std::unique_ptr<KeyDownList>& record = s_keyDown[key];
        if (record)
            return;
        record = std::make_unique<KeyDownList>(&FrameKeyDown::m_recordLink);
    }

    // A focus frame that is hidden or disabled in its tree takes no key.
    Frame* target = s_focus && IsQualified(s_focus) ? s_focus : nullptr;
    uint32_t flags = 0, delivered = key;
    if (FrameKeyRegistration* best = BestRegistration(key, modifiers, key)) {
        if (Beats(best->frame, best->flags, target, flags, key)) {
            target = best->frame;
            flags = best->flags;
        }
    }
    if (key < KEYS) {
        const uint32_t r = FrameGetKeyRemapTable()[key];
        if (r != key) {
            FrameKeyRegistration* best = BestRegistration(r, modifiers, key);
            if (best && Beats(best->frame, best->flags, target, flags, key)) {
                target = best->frame;
                flags = best->flags;
                delivered = r;
            }
        }
    }
    if (!target)
        return;
    if (repeat && target != s_focus && !(flags & FRAME_KEY_FLAG_REPEAT))
        return;
    if (!repeat) {
        auto it = s_keyDown.find(key);
        ASSERT(it != s_keyDown.end());
        FrameKeyDown* node = new FrameKeyDown();
        node->key = delivered;
        node->flags = flags;
        node->frame = target;
        it->second->Link(node);
        target->key.m_dispatchList.Link(node);
    }
    FrameKeyDownMsg msg = {delivered, repeat, modifiers};
    IFrameSendMessage(target, FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
}

void IFrameKeyReleaseKey(uint32_t key, uint32_t modifiers) {
    s_modifiers = modifiers;
    if (GamepadTakesKey(key, false))
        return;
    auto it = s_keyDown.find(key);
    if (it == s_keyDown.end())
        return;
    // Out of the table first: a handler may press or release the key again.
    std::unique_ptr<KeyDownList> record = std::move(it->second);
    s_keyDown.erase(it);
    while (FrameKeyDown* node = record->Head()) {
        Frame* frame = node->frame;
        const uint32_t delivered = node->key;
        delete node;
        SendKeyUp(frame, delivered, 1, modifiers);
    }
}

// Engine events. Recorded event files are outside input: a key code beyond the keyboard's
// is dropped here, before it can name a key record.
static bool ReadKeyEvent(const EventHeader* header, const void* data, uint32_t words[3]) {
    if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
        return false;
    for (unsigned i = 0; i < 3; ++i)
        words[i] = EventGetU32(data, i);
    if (words[0] >= KEYS) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: key event %u dropped: key code %u is not below %u", header->id,
                            words[0], KEYS);
        return false;
    }
    return true;
}

void IFrameKeyOnKeyDown(const EventHeader* header, const void* data) {
    uint32_t words[3];
    if (ReadKeyEvent(header, data, words))
        IFrameKeyPressKey(words[0], words[1], words[2]);
}

void IFrameKeyOnKeyUp(const EventHeader* header, const void* data) {
    uint32_t words[3];
    if (ReadKeyEvent(header, data, words))
        IFrameKeyReleaseKey(words[0], words[2]);
}

void IFrameKeyOnChar(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
        return;
    FrameCharMsg msg = {EventGetU32(data, 0) & 0xFFFF, EventGetU32(data, 1), EventGetU32(data, 2)};
    s_modifiers = msg.modifiers;
    FrameKeyRegistration* best = nullptr;
    for (FrameKeyRegistration* node = s_anyKeyList.Head(); node; node = s_anyKeyList.Next(node)) {
        if (Beats(node->frame, node->flags, best ? best->frame : nullptr, best ? best->flags : 0, FRAME_KEY_ANY))
            best = node;
    }
    if (best) {
        if (!msg.repeat || (best->flags & FRAME_KEY_FLAG_REPEAT))
            IFrameSendMessage(best->frame, FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
        return;
    }
    // The key that made the character must have gone to the focus frame.
    if (Frame* target = IFrameKeyGetInputTarget()) {
        if (target->key.m_dispatchList.Head())
            IFrameSendMessage(target, FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
    }
}

// A variable input-method payload: head words, then data whose size the head names.
static bool ImePayloadOk(const EventHeader* header, const void* data, unsigned headWords, unsigned sizeWord) {
    if (header->bytes < headWords * 4)
        return IFrameEventSizeOk(header, headWords * 4);
    return IFrameEventSizeOk(header, headWords * 4 + EventGetU32(data, sizeWord));
}

static void SendIme(uint32_t msgId, const void* record) {
    if (Frame* target = IFrameKeyGetInputTarget())
        IFrameSendMessage(target, msgId, (uintptr_t)record, 0);
}

static void SendCandidates(uint32_t msgId, const EventHeader* header, const void* data) {
    if (!ImePayloadOk(header, data, 8, 7))
        return;
    FrameImeCandidatesMsg msg;
    for (unsigned i = 0; i < 8; ++i)
        msg.words[i] = EventGetU32(data, i);
    msg.strings = (const uint8_t*)data + 32;
    SendIme(msgId, &msg);
}

static void SendReading(const EventHeader* header, const void* data) {
    if (!ImePayloadOk(header, data, 4, 3))
        return;
    FrameImeReadingMsg msg;
    for (unsigned i = 0; i < 4; ++i)
        msg.words[i] = EventGetU32(data, i);
    msg.text = (const uint8_t*)data + 16;
    SendIme(msg.words[1] ? FRAME_MSG_IME_READING : FRAME_MSG_IME_READING_CLOSE, msg.words[1] ? &msg : nullptr);
}

// Head: start, end, cursor, composing, Korean, run count, text bytes, run bytes, data bytes;
// then the text and the runs of 12 bytes.
static void SendComposition(const EventHeader* header, const void* data) {
    if (!ImePayloadOk(header, data, 9, 8))
        return;
    uint32_t head[9];
    for (unsigned i = 0; i < 9; ++i)
        head[i] = EventGetU32(data, i);
    if ((uint64_t)head[6] + head[7] != head[8] || (uint64_t)head[5] * 12 > head[7]) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR,
                            "Frame: input-method composition dropped: %u text and %u run bytes (%u runs) in %u",
                            head[6], head[7], head[5], head[8]);
        return;
    }
    const uint8_t* text = (const uint8_t*)data + 36;
    FrameImeCompositionMsg msg = {{head[0], head[1], head[2], head[3], head[4]},
                                  (const char16_t*)text,
                                  head[6] / 2,
                                  head[5] ? text + head[6] : nullptr,
                                  head[5]};
    SendIme(FRAME_MSG_IME_COMPOSITION, &msg);
}

void IFrameKeyOnImeEvent(const EventHeader* header, const void* data) {
    switch (header->id) {
    case EVENT_IME_CANDIDATE_OPEN:
        SendCandidates(FRAME_MSG_IME_CANDIDATES_OPEN, header, data);
        break;
    case EVENT_IME_CANDIDATE_CHANGE:
        SendCandidates(FRAME_MSG_IME_CANDIDATES, header, data);
        break;
    case EVENT_IME_CANDIDATE_CLOSE:
        SendIme(FRAME_MSG_IME_CANDIDATES_CLOSE, nullptr);
        break;
    case EVENT_IME_CHAR: {
        if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
            return;
        FrameCharMsg msg = {EventGetU32(data, 0) & 0xFFFF, EventGetU32(data, 1), EventGetU32(data, 2)};
        SendIme(FRAME_MSG_CHAR, &msg);
        break;
    }
    case EVENT_IME_READING:
        SendReading(header, data);
        break;
    case EVENT_IME_READING_CLOSE:
        SendIme(FRAME_MSG_IME_READING_CLOSE, nullptr);
        break;
    case EVENT_IME_SELECTION: {
        if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
            return;
        FrameImeSelectionMsg msg = {{EventGetU32(data, 0), EventGetU32(data, 1), EventGetU32(data, 2)}};
        SendIme(FRAME_MSG_IME_SELECTION, &msg);
        break;
    }
    case EVENT_IME_COMPOSITION:
        SendComposition(header, data);
        break;
    default:
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: engine event %u is no input-method event", header->id);
        break;
    }
}

uint32_t IFrameKeyGetImeStatus() {
    return s_imeStatus;
}

// Event 20's payload: {first word, second word, new status}.
void IFrameKeyOnImeStatus(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
        return;
    s_imeStatus = EventGetU32(data, 2);
    FrameImeModeMsg msg = {{EventGetU32(data, 1), EventGetU32(data, 2)}};
    SendIme(FRAME_MSG_IME_MODE, &msg);
}

// The frame's part.

void IFrameKeyInit(Frame* frame) {
    frame->key.m_dispatchList.SetLinkOffset(ListMemberOffset(&FrameKeyDown::m_frameLink));
    frame->key.m_registerList.SetLinkOffset(ListMemberOffset(&FrameKeyRegistration::m_frameLink));
}

void IFrameKeyApplyStyle(Frame* frame) {
    if (!(frame->style & FRAME_STYLE_MODAL))
        return;
    s_modalStack.Add(frame);
    s_modalFocus.Add(s_focus);
    ClearFocus();
}

void IFrameKeyOnState(Frame* frame, uint32_t state, uint32_t changed) {
    const uint32_t id = IdOf(frame);
    if (IFrameVisibilityChanged(state, changed) && s_focus && !FrameIsVisible(IdOf(s_focus)))
        ClearFocus();
    // The lost-focus handler may have destroyed the frame.
    if ((changed & FRAME_STATE_DISABLED) && (state & FRAME_STATE_DISABLED) && IFrameFind(id) == frame)
        Withdraw(frame);
}

static void RemoveModal(unsigned index) {
    for (unsigned i = index; i + 1 < s_modalStack.Count(); ++i) {
        s_modalStack[i] = s_modalStack[i + 1];
        s_modalFocus[i] = s_modalFocus[i + 1];
    }
    s_modalStack.Trim(s_modalStack.Count() - 1);
    s_modalFocus.Trim(s_modalFocus.Count() - 1);
}

void IFrameKeyRelease(Frame* frame) {
    if (frame->style & FRAME_STYLE_MODAL) {
        FRAME_CHECK(s_modalStack.Count(), "s_modalStack.Count()");
        unsigned index = (unsigned)-1;
        for (unsigned i = s_modalStack.Count(); i--;) {
            if (s_modalStack[i] == frame) {
                index = i;
                break;
            }
        }
        FRAME_CHECK(index != (unsigned)-1, "index != (unsigned)-1");
        Frame* saved = s_modalFocus[index];
        RemoveModal(index);
        FrameSetFocus(saved ? IdOf(saved) : 0);
    }
    // A modal frame whose saved focus was refused would keep the focus past its end.
    if (s_focus == frame)
        ClearFocus();
    for (unsigned i = 0; i < s_modalFocus.Count(); ++i) {
        if (s_modalFocus[i] == frame)
            s_modalFocus[i] = nullptr;
    }
    UnregisterAll(frame);
    Withdraw(frame);
}

void IFrameKeyDestroy(Frame* frame) {
    FRAME_CHECK(frame != s_focus, "Frame::FromKey(this)!= s_focus");
    FRAME_CHECK(!frame->key.m_dispatchList.Head(), "!m_dispatchList.Head()");
    FRAME_CHECK(!frame->key.m_registerList.Head(), "!m_registerList.Head()");
}
