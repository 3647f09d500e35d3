#include "Engine/Frame/FrForm.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/Profile.h"
#include "Engine/Frame/FrFrame.h"

#include <math.h>
#include <vector>

namespace {

// A form: its name's hash, design size and its run of control entries.
struct FormSpec {
    uint32_t hash;
    uint16_t defSizeX;
    uint16_t defSizeY;
    // In memory, 32 bits: a table past 65,535 entries must not wrap into other forms' entries.
    uint32_t firstCtl;
    uint32_t ctlCount;
    uint32_t scaleMode;
};

struct CtlSpec {
    uint32_t key;  // StrHashI of the control's name, or a child code
    uint32_t formHash;
    uint32_t anchors;
    int16_t x, y;
    uint16_t w, h, a, b;
};

// The control keys of one section read so far, by hash: open addressing over a power of two
// at least twice the keys, so a look-up compares a key or two however many the section has.
class KeySet {
public:
    // False when the key is already in.
    bool Insert(uint32_t key, uint64_t* comparisons);

private:
    void Grow();
    std::vector<uint32_t> m_keys;
    std::vector<bool> m_used;
    unsigned m_count = 0;
};

// The hashes are a string hash's: mixed again, so that similar names do not cluster.
static size_t SlotOf(uint32_t key, size_t mask) {
    key ^= key >> 16;
    key *= 0x85EBCA6Bu;
    key ^= key >> 13;
    key *= 0xC2B2AE35u;
    key ^= key >> 16;
    return key & mask;
}

void KeySet::Grow() {
    std::vector<uint32_t> keys;
    std::vector<bool> used;
    keys.swap(m_keys);
    used.swap(m_used);
    size_t slots = keys.empty() ? 64 : 2 * keys.size();
    m_keys.assign(slots, 0);
    m_used.assign(slots, false);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!used[i])
            continue;
        size_t slot = SlotOf(keys[i], slots - 1);
        while (m_used[slot])
            slot = (slot + 1) & (slots - 1);
        m_keys[slot] = keys[i];
        m_used[slot] = true;
    }
}

bool KeySet::Insert(uint32_t key, uint64_t* comparisons) {
    if (2 * (m_count + 1) > m_keys.size())
        Grow();
    size_t mask = m_keys.size() - 1;
    size_t slot = SlotOf(key, mask);
    for (; m_used[slot]; slot = (slot + 1) & mask) {
        ++*comparisons;
        if (m_keys[slot] == key)
            return false;
    }
    m_keys[slot] = key;
    m_used[slot] = true;
    ++m_count;
    return true;
}

}  // namespace

static uint64_t s_keyComparisons;

// Sorted by hash, ascending.
static TArray<FormSpec> s_forms;
static TArray<CtlSpec> s_ctlSpecs;

void IFrameFormInit(Frame* frame) {
    frame->form = FrameForm();
}

void IFrameFormShutdown() {
    s_forms.Clear();
    s_ctlSpecs.Clear();
}

// The first form whose hash is not below the wanted one.
static unsigned LowerBound(uint32_t hash) {
    unsigned low = 0;
    unsigned high = s_forms.Count();
    while (low < high) {
        unsigned mid = low + (high - low) / 2;
        if (s_forms[mid].hash < hash)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

static const FormSpec* FindForm(uint32_t hash) {
    unsigned index = LowerBound(hash);
    if (index < s_forms.Count() && s_forms[index].hash == hash)
        return &s_forms[index];
    return nullptr;
}

static FormSpec* InsertForm(uint32_t hash) {
    unsigned index = LowerBound(hash);
    unsigned count = s_forms.Count();
    s_forms.SetCount(count + 1);
    s_forms.Move(index + 1, index, count - index);
    FormSpec& form = s_forms[index];
    form = {hash, 0, 0, s_ctlSpecs.Count(), 0, FRAME_FORM_SCALE_NONE};
    return &form;
}

// Form values are stored in 16 bits; a value beyond them is held at the nearest end.
static int64_t Clamp16(int64_t value, int64_t low, int64_t high, const char16_t* control, const char16_t* form) {
    if (value >= low && value <= high)
        return value;
    LogWriteW(LOG_TYPE_ERROR, u"Frame: Value %lld of '%s' in form '%s' is out of range; %lld is used.", (long long)value,
              control, form, (long long)(value < low ? low : high));
    return value < low ? low : high;
}

static int16_t ClampSigned(int64_t value, const char16_t* control, const char16_t* form) {
    return (int16_t)Clamp16(value, INT16_MIN, INT16_MAX, control, form);
}

static uint16_t ClampUnsigned(int64_t value, const char16_t* control, const char16_t* form) {
    return (uint16_t)Clamp16(value, 0, UINT16_MAX, control, form);
}

static uint32_t ParseAnchors(const char16_t* text) {
    uint32_t anchors = 0;
    for (const char16_t* c = text; c && *c; ++c) {
        switch (*c) {
        case 'B': case 'b': anchors |= FRAME_FORM_ANCHOR_BOTTOM; break;
        case 'L': case 'l': anchors |= FRAME_FORM_ANCHOR_LEFT; break;
        case 'R': case 'r': anchors |= FRAME_FORM_ANCHOR_RIGHT; break;
        case 'T': case 't': anchors |= FRAME_FORM_ANCHOR_TOP; break;
        case 'S': case 's': anchors |= FRAME_FORM_ANCHOR_SCREEN; break;
        case 'H': case 'h': anchors |= FRAME_FORM_ANCHOR_HCENTER; break;
        case 'V': case 'v': anchors |= FRAME_FORM_ANCHOR_VCENTER; break;
        default: break;
        }
    }
    return anchors;
}

// A profile value as a 64-bit number, so that range checks see the text's own value.
static int64_t GetNumber(HProfile profile, const char16_t* section, const char16_t* key, unsigned index,
                         bool isSigned) {
    if (index >= ProfileGetValueCount(profile, section, key))
        return 0;
    if (isSigned)
        return ProfileGetInt(profile, section, key, 0, index);
    // The C library's unsigned reading turns "-5" into a huge number; range checks then
    // clamp it to the top, as for any other too-large value.
    return ProfileGetUnsigned(profile, section, key, 0, index);
}

static void CheckDesignSize(const CtlSpec& ctl, const FormSpec& form, const char16_t* control, const char16_t* name) {
    if (ctl.anchors & FRAME_FORM_ANCHOR_SCREEN)
        return;
    uint32_t horizontal = ctl.anchors & (FRAME_FORM_ANCHOR_LEFT | FRAME_FORM_ANCHOR_RIGHT | FRAME_FORM_ANCHOR_HCENTER);
    uint32_t vertical = ctl.anchors & (FRAME_FORM_ANCHOR_BOTTOM | FRAME_FORM_ANCHOR_TOP | FRAME_FORM_ANCHOR_VCENTER);
    if (horizontal != FRAME_FORM_ANCHOR_LEFT && !form.defSizeX)
        LogWriteW(LOG_TYPE_ERROR, u"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", control, name);
    if (vertical != FRAME_FORM_ANCHOR_TOP && !form.defSizeY)
        LogWriteW(LOG_TYPE_ERROR, u"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", control,
                  name);
}

// A scaling form needs a design size; forms are data, so one without is kept unscaled.
static void CheckScaleMode(FormSpec* form, const char16_t* name) {
    if (form->scaleMode == FRAME_FORM_SCALE_CONTAIN && (!form->defSizeX || !form->defSizeY)) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: Form '%s' scales to fit but has no non-zero 'DefSize'; it is not scaled.",
                  name);
        form->scaleMode = FRAME_FORM_SCALE_NONE;
    }
}

static void LoadSection(HProfile profile, const char16_t* name) {
    uint32_t hash = StrHashI(name);
    if (FindForm(hash)) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: Form '%s' hashes to same value as an existing form.", name);
        return;
    }
    uint16_t defSizeX = ClampUnsigned(GetNumber(profile, name, u"DefSize", 0, false), u"DefSize", name);
    uint16_t defSizeY = ClampUnsigned(GetNumber(profile, name, u"DefSize", 1, false), u"DefSize", name);
    const char16_t* scaleMode = ProfileGetString(profile, name, u"ScaleMode", nullptr, 0);
    FormSpec* form = InsertForm(hash);
    form->defSizeX = defSizeX;
    form->defSizeY = defSizeY;
    form->scaleMode = scaleMode && !StrCmpI(scaleMode, u"contain") ? FRAME_FORM_SCALE_CONTAIN : FRAME_FORM_SCALE_NONE;
    CheckScaleMode(form, name);
    // Only the entry table grows while the section's keys are read; the form stays put.
    const FormSpec& spec = *form;

    KeySet keys;
    HProfKeyEnum keyEnum = ProfileKeyEnumCreate(profile, name);
    while (const char16_t* key = ProfileKeyEnumNext(keyEnum)) {
        if (!StrCmpI(key, u"DefSize") || !StrCmpI(key, u"ScaleMode"))
            continue;
        uint32_t keyHash = StrHashI(key);
        if (!keys.Insert(keyHash, &s_keyComparisons)) {
            LogWriteW(LOG_TYPE_ERROR,
                      u"Frame: Control key '%s' in form '%s' hashes to the same value as another key in the same "
                      u"section.",
                      key, name);
            continue;
        }
        CtlSpec ctl;
        ctl.key = keyHash;
        ctl.formHash = hash;
        ctl.x = ClampSigned(GetNumber(profile, name, key, 0, true), key, name);
        ctl.y = ClampSigned(GetNumber(profile, name, key, 1, true), key, name);
        ctl.w = ClampUnsigned(GetNumber(profile, name, key, 2, false), key, name);
        ctl.h = ClampUnsigned(GetNumber(profile, name, key, 3, false), key, name);
        ctl.anchors = ParseAnchors(ProfileGetString(profile, name, key, nullptr, 4));
        ctl.a = ClampUnsigned(GetNumber(profile, name, key, 5, false), key, name);
        ctl.b = ClampUnsigned(GetNumber(profile, name, key, 6, false), key, name);
        CheckDesignSize(ctl, spec, key, name);
        s_ctlSpecs.Add(ctl);
    }
    HandleClose(keyEnum);
    form->ctlCount = s_ctlSpecs.Count() - form->firstCtl;
}

uint64_t IFrameFormKeyComparisons() {
    return s_keyComparisons;
}

void FrameLoadForms(const char16_t* filename) {
    FRAME_CHECK(filename, "filename");
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, filename)) {
        unsigned stream = 0;
        if (uint32_t fileId = ExtractArchiveFileId(filename, &stream))
            LogWriteW(LOG_TYPE_ERROR, u"Frame: Failed to load form file %#08x", fileId);
        else
            LogWriteW(LOG_TYPE_ERROR, u"Frame: Failed to load form file %s", filename);
        HandleClose(profile);
        return;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t* name = ProfileSectionEnumNext(sections))
        LoadSection(profile, name);
    HandleClose(sections);
    HandleClose(profile);
}

static const CtlSpec* BoundEntry(const Frame* frame) {
    int32_t index = frame->form.m_ctlSpec;
    if (index < 0)
        return nullptr;
    FRAME_CHECK((unsigned)index < s_ctlSpecs.Count(), "m_ctlSpec < s_ctlSpecs.Count()");
    return &s_ctlSpecs[(unsigned)index];
}

static void Apply(Frame* frame, const FormSpec& form) {
    frame->form.m_formHash = form.hash;
    uint32_t parentId = IFrameGetId(frame);
    for (uint32_t i = form.firstCtl; i < form.firstCtl + form.ctlCount; ++i) {
        const CtlSpec& ctl = s_ctlSpecs[i];
        Frame* child;
        if (ctl.anchors & FRAME_FORM_CODE_CONTROL) {
            uint32_t childId = FrameGetChild(parentId, ctl.key);
            child = childId ? IFrameGet(childId) : nullptr;
        } else {
            child = IFrameFindChildByNameHash(frame, ctl.key);
        }
        if (!child)
            continue;
        child->form.m_ctlSpec = (int32_t)i;
        IFrameLayoutQueue(child);
    }
}

void FrameSetForm(uint32_t frameId, const char16_t* formName) {
    Frame* frame = IFrameGetOrRoot(frameId);
    FRAME_CHECK(formName, "formName");
    if (const FormSpec* form = FindForm(StrHashI(formName)))
        Apply(frame, *form);
}

void FrameRegisterForm(uint32_t frameId, const char16_t* formName, int32_t defSizeX, int32_t defSizeY,
                       unsigned formControlCount, const FrameFormControl* formControls) {
    Frame* frame = IFrameGetOrRoot(frameId);
    FRAME_CHECK(formName, "formName");
    FRAME_CHECK(formControlCount, "formControlCount");
    FRAME_CHECK(formControls, "formControls");
    uint32_t hash = StrHashI(formName);
    if (!FindForm(hash)) {
        FormSpec* form = InsertForm(hash);
        form->defSizeX = ClampUnsigned(defSizeX, u"DefSize", formName);
        form->defSizeY = ClampUnsigned(defSizeY, u"DefSize", formName);
        for (unsigned i = 0; i < formControlCount; ++i) {
            const FrameFormControl& in = formControls[i];
            CtlSpec ctl;
            ctl.key = (uint32_t)in.childCode;
            ctl.formHash = hash;
            ctl.anchors = (uint32_t)in.anchors | FRAME_FORM_CODE_CONTROL;
            ctl.x = ClampSigned(in.x, u"(code)", formName);
            ctl.y = ClampSigned(in.y, u"(code)", formName);
            ctl.w = ClampUnsigned(in.w, u"(code)", formName);
            ctl.h = ClampUnsigned(in.h, u"(code)", formName);
            ctl.a = ClampUnsigned(in.a, u"(code)", formName);
            ctl.b = ClampUnsigned(in.b, u"(code)", formName);
            s_ctlSpecs.Add(ctl);
        }
        form->ctlCount = formControlCount;
    }
    Apply(frame, *FindForm(hash));
}

// The uniform scale of a "contain" form for a reference size; 1 when it does not scale.
static float ScaleOf(const FormSpec& form, const Vec2& reference) {
    if (form.scaleMode != FRAME_FORM_SCALE_CONTAIN || (reference.x == 0 && reference.y == 0))
        return 1.0f;
    // Loading keeps only scaling forms with a design size.
    ASSERT(form.defSizeX > 0 && form.defSizeY > 0);
    return fminf(reference.x / form.defSizeX, reference.y / form.defSizeY);
}

static Vec2 ReferenceOf(const CtlSpec& ctl, const Vec2& reference) {
    if (!(ctl.anchors & FRAME_FORM_ANCHOR_SCREEN))
        return reference;
    Vec2 screen = IFrameGetScreenSize();
    return {roundf(screen.x), roundf(screen.y)};
}

// Halving that rounds down, for negative values too.
static int64_t Half(int64_t value) {
    return value >> 1;
}

// Whole units of a float, held inside 32 bits: sizes that stretch through nested forms
// must not overflow the conversion.
static int64_t Whole(float value) {
    float t = truncf(value);
    if (!(t > -2147483648.0f))
        return INT32_MIN;
    if (t >= 2147483648.0f)
        return INT32_MAX;
    return (int64_t)t;
}

Vec2 IFrameFormGetSize(const Frame* frame, const Vec2& reference) {
    const CtlSpec* ctl = BoundEntry(frame);
    if (!ctl)
        return {0, 0};
    const FormSpec* form = FindForm(ctl->formHash);
    ASSERT(form);
    Vec2 r = ReferenceOf(*ctl, reference);
    float s = ScaleOf(*form, r);
    if (s != 1.0f)
        return {truncf(ctl->w * s), truncf(ctl->h * s)};
    int64_t w = ctl->w;
    if (w && (ctl->anchors & FRAME_FORM_ANCHOR_LEFT) && (ctl->anchors & FRAME_FORM_ANCHOR_RIGHT)) {
        w += Whole(r.x) - form->defSizeX;
        if (w < 1)
            w = 1;
    }
    int64_t h = ctl->h;
    if (h && (ctl->anchors & FRAME_FORM_ANCHOR_BOTTOM) && (ctl->anchors & FRAME_FORM_ANCHOR_TOP)) {
        h += Whole(r.y) - form->defSizeY;
        if (h < 1)
            h = 1;
    }
    return {(float)w, (float)h};
}

Vec2 IFrameFormGetPosition(const Frame* frame, const Vec2& reference, const Vec2& size, const Vec2& origin) {
    const CtlSpec* ctl = BoundEntry(frame);
    if (!ctl)
        return {0, 0};
    const FormSpec* form = FindForm(ctl->formHash);
    ASSERT(form);
    uint32_t anchors = ctl->anchors;
    Vec2 r = ReferenceOf(*ctl, reference);
    float s = ScaleOf(*form, r);
    int64_t x, y;
    if (s != 1.0f) {
        x = Half(Whole(r.x - s * form->defSizeX)) + Whole(s * ctl->x);
        y = Whole(s * ctl->y) + Half(Whole(r.y - s * form->defSizeY));
    } else {
        int64_t rw = Whole(r.x), rh = Whole(r.y);
        int64_t fw = Whole(size.x), fh = Whole(size.y);
        int64_t dw = form->defSizeX, dh = form->defSizeY;
        if (anchors & FRAME_FORM_ANCHOR_LEFT)
            x = ctl->x;
        else if (anchors & FRAME_FORM_ANCHOR_RIGHT)
            x = rw - dw + ctl->x + ctl->w - fw;
        else if (anchors & FRAME_FORM_ANCHOR_HCENTER)
            x = Half(rw) - Half(fw) + ctl->x;
        else
            x = Half(ctl->w) + Half(rw) - Half(dw) - Half(fw) + ctl->x;
        if (anchors & FRAME_FORM_ANCHOR_TOP)
            y = ctl->y;
        else if (anchors & FRAME_FORM_ANCHOR_BOTTOM)
            y = rh - dh + ctl->y + ctl->h - fh;
        else if (anchors & FRAME_FORM_ANCHOR_VCENTER)
            y = Half(rh) - Half(fh) + ctl->y;
        else
            y = Half(ctl->h) + Half(rh) - Half(dh) - Half(fh) + ctl->y;
    }
    if (anchors & FRAME_FORM_ANCHOR_SCREEN) {
        x -= Whole(origin.x);
        y -= Whole(origin.y);
    }
    return {(float)x, (float)y};
}

Vec2 IFrameFormGetMinSizeHint(const Frame* frame) {
    const CtlSpec* ctl = BoundEntry(frame);
    return ctl ? Vec2{(float)ctl->a, (float)ctl->b} : Vec2{0, 0};
}

Vec2 IFrameFormGetDefaultSize(const Frame* frame) {
    if (frame->form.m_formHash == 0xFFFFFFFF)
        return {0, 0};
    const FormSpec* form = FindForm(frame->form.m_formHash);
    return form ? Vec2{(float)form->defSizeX, (float)form->defSizeY} : Vec2{0, 0};
}
