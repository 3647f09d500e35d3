#include "Client/Ui/Game/CharCreate/CrAppearance.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Ui/Controls/UiCtlAnimSelection.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrSound.h"
#include "Client/Ui/Game/GmDoll.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <stdio.h>

namespace {

struct GroupRow {
    uint32_t property, dollPart, label;
    const char16_t* name;
};
constexpr GroupRow GROUPS[CR_PICK_GROUPS] = {
    {CHAR_APPEARANCE_HAIR_STYLE, 5, 415, u"HairStyle"},
    {CHAR_APPEARANCE_HAIR_COLOR, 5, 416, u"HairColor"},
    {CHAR_APPEARANCE_FACE, 4, 419, u"FaceType"},
    {CHAR_APPEARANCE_SKIN_COLOR, 3, 417, u"SkinColor"},
};

constexpr uint32_t LABEL_COLOR = 0xffffeab8;
constexpr uint32_t CELL_STYLE = 0x18200;
constexpr float FADE_SECONDS = 0.5f;
constexpr float CELL_SIZE = 68, CELL_SIZE_HOVER = 78.2f, CELL_OFFSET_HOVER = 5.1f, CELL_SMOOTH = 0.075f;
constexpr float SELECTION_INSET_X = 8.1f, SELECTION_INSET_Y = 7.1f, SELECTION_SIZE = 85.1f;
constexpr float GROUP_WIDTH = 308, GROUP_EXTRA_HEIGHT = 27;
constexpr float COLUMN_MARGIN = 20, BOTTOM_MARGIN = 36, GROUP_GAP = 40;
constexpr uint32_t TIMER_FILL = 1, TIMER_FADE = 2;

struct GroupParam {
    CrContext* context;
    uint32_t property, dollPart;
};
struct CellParam {
    CrContext* context;
    uint32_t property, index;
};

// ---- Cell: a model doll with the choice's look, that grows under the mouse.

class CPickCell : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = GmDollProc; }

    void OnCreate(uintptr_t param) {
        const CellParam* p = (const CellParam*)param;
        ASSERT_MSG(p && p->context, "msg.createParam");
        m_param = *p;
        m_offset = {CELL_SMOOTH, 0, 0, 0};
        m_size = {CELL_SMOOTH, CELL_SIZE, CELL_SIZE, 0};
        SendAppearance();
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
        FrameSetGamepadFlags(ThisFrame(), 48, 0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            m_param.context->SetProperty(m_param.property, (int32_t)m_param.index);
            CrPlaySound(CR_SOUND_PICK);
            return false;
        case FRAME_MSG_MOUSE_HOVER:
            if (!m_selected)
                Raise(wparam != 0);
            return false;
        case FRAME_MSG_FRAME_TIME:
            if (wparam)
                Step(((const FrameTimeMsg*)wparam)->smoothed);
            return false;
        case FRAME_MSG_TIMER:
            if (wparam && ((const FrameMsgTimer*)wparam)->code == TIMER_FADE)
                FadeTick(((const FrameMsgTimer*)wparam)->elapsed);
            return false;
        case CR_PICK_CELL_MSG_SELECT:
            m_selected = wparam != 0;
            Raise(m_selected);
            *result = 0;
            return true;
        case CR_PICK_CELL_MSG_FADE: {
            const float* f = (const float*)wparam;
            if (f)
                Fade(f[0], f[1], f[2]);
            return true;
        }
        case CR_PICK_CELL_MSG_GET_APPEARANCE: *result = m_sent; return true;
        case CR_PICK_CELL_MSG_REFRESH: SendAppearance(); return true;
        case DOLL_MSG_SET_APPEARANCE: m_sent = (uint32_t)wparam; return false;
        default: return false;
        }
    }

    void SendAppearance() {
        uint32_t word = CrPickCellAppearance(m_param.context->GetAppearance(), m_param.property, m_param.index);
        FrameSendMessage(ThisFrame(), DOLL_MSG_SET_APPEARANCE, word, 0);
    }

private:
    void Raise(bool on) {
        m_offset.target = on ? CELL_OFFSET_HOVER : 0;
        m_size.target = on ? CELL_SIZE_HOVER : CELL_SIZE;
        FrameSetLayer(ThisFrame(), on ? 2 : 1);
    }

    void Step(float dt) {
        if (!(dt > 0))
            return;
        MathSmoothDamp1(&m_offset, dt);
        MathSmoothDamp1(&m_size, dt);
        Place();
    }

    void Place() {
        uint32_t group = FrameGetParent(ThisFrame());
        if (!group)
            return;
        FrameBox box = FrameGetClientRect(group);
        Vec2 at = CrPickCellPosition(m_param.index, box.y1 - box.y0);
        FrameSetRect(ThisFrame(), Vec2{at.x - m_offset.current, at.y - m_offset.current},
                     Vec2{m_size.current, m_size.current});
    }

    // A new fade starts from the opacity the running one has reached.
    void Fade(float from, float to, float seconds) {
        float now = FrameGetOpacity(ThisFrame());
        m_fadeFrom = from;
        m_fadeTo = to;
        m_fadeLength = seconds > 0 ? seconds : FADE_SECONDS;
        float span = to - from;
        float done = fabsf(span) > 1e-6f ? (now - from) / span : 0;
        if (done < 0)
            done = 0;
        if (done > 1)
            done = 1;
        m_fadeElapsed = done * m_fadeLength;
        FrameStopTimer(ThisFrame(), TIMER_FADE);
        FrameSetTimer(ThisFrame(), TIMER_FADE, 1.0f / 60);
    }

    void FadeTick(float elapsed) {
        m_fadeElapsed += elapsed;
        if (m_fadeElapsed >= m_fadeLength) {
            FrameSetOpacity(ThisFrame(), m_fadeTo);
            return;
        }
        FrameSetOpacity(ThisFrame(), m_fadeFrom + m_fadeElapsed / m_fadeLength * (m_fadeTo - m_fadeFrom));
        FrameSetTimer(ThisFrame(), TIMER_FADE, 1.0f / 60);
    }

    CellParam m_param = {};
    MathSmooth1 m_offset = {}, m_size = {};
    bool m_selected = false;
    uint32_t m_sent = 0;
    float m_fadeFrom = 0, m_fadeTo = 1, m_fadeLength = FADE_SECONDS, m_fadeElapsed = 0;
};

// ---- Pick group

class CPickGroup : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        const GroupParam* p = (const GroupParam*)param;
        ASSERT_MSG(p && p->context, "msg.createParam");
        m_context = p->context;
        m_property = p->property;
        m_step = m_context->GetState();
        uint32_t frame = ThisFrame();
        uint32_t label =
            FrameCreate(frame, 0, CR_PICK_CHILD_LABEL, CtlTextProc, (uintptr_t)TextBuildCoded(LabelText()), u"Label");
        FrameSetTextStyle(label, 8);
        uint32_t color = LABEL_COLOR;
        FrameSendMessage(label, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        FrameSendMessage(label, CTL_TEXT_MSG_SET_EFFECTS, 16, 0);
        for (uint32_t i = 0; i < CR_PICK_CELLS; ++i) {
            char16_t name[16];
            char ascii[16];
            snprintf(ascii, sizeof ascii, "Face%u", i + 1);
            for (unsigned k = 0; k < sizeof ascii; ++k)
                if (!(name[k] = (char16_t)ascii[k]))
                    break;
            CellParam cell = {m_context, m_property, i};
            uint32_t id = FrameCreate(frame, CELL_STYLE, CR_PICK_CHILD_CELL0 + i, CrAppearanceCellProc,
                                      (uintptr_t)&cell, name);
            FrameShow(id, false);
            FrameSetLayer(id, 1);
            GmDollFocusPart focus = {p->dollPart, 1};
            FrameSendMessage(id, DOLL_MSG_FOCUS_PART, (uintptr_t)&focus, 0);
            FrameSendMessage(id, DOLL_MSG_SET_HIDDEN_COMPONENTS, 0xfffffff0u, 0);
            GmDollInteraction interaction = {0, 0, p->dollPart};
            FrameSendMessage(id, DOLL_MSG_SET_INTERACTION, (uintptr_t)&interaction, 0);
        }
        uint32_t background = FrameCreate(frame, 0, CR_PICK_CHILD_BACKGROUND, nullptr, 0, u"Background");
        FrameSetLayer(background, 0);
        FrameSetOpacity(background, 0.1f);
        uint32_t selection = FrameCreate(frame, 0, CR_PICK_CHILD_SELECTION, UiCtlAnimSelectionProc, 0, u"Selection");
        FrameSetOpacity(selection, 0);
        FrameSetLayer(selection, 4);
        FrameSetForm(frame, u"CharCreate-AppearancePick");
        FrameSendMessage(Cell(0), CR_PICK_CELL_MSG_SELECT, 1, 0);
        for (uint32_t key = CR_PICK_KEY_DOWN; key <= CR_PICK_KEY_UP; ++key)
            FrameRegisterKey(frame, key, 0);
        for (uint32_t msg : {(uint32_t)CREATE_MSG_APPEARANCE_CHANGED, (uint32_t)CREATE_MSG_SEX_CHANGED,
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED, (uint32_t)CREATE_MSG_STATE_CHANGED})
            FrameRegisterMessage(frame, msg);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_KEY_DOWN:
            if (wparam)
                OnKey(((const FrameKeyDownMsg*)wparam)->key);
            return false;
        case FRAME_MSG_LAYOUT: Layout(); return true;
        case FRAME_MSG_MEASURE:
            if (wparam)
                *((const FrameMeasureMsg*)wparam)->size = CrPickGroupSize(Count());
            return true;
        case FRAME_MSG_TIMER:
            if (wparam && ((const FrameMsgTimer*)wparam)->code == TIMER_FILL)
                FillNext();
            return false;
        case CR_PICK_MSG_ACTIVATE: Activate(wparam != 0); return true;
        case CR_PICK_MSG_GET_STATE:
            if (CrPickState* s = (CrPickState*)wparam)
                *s = {m_property, Count(), m_filled, m_active, m_cellsStale, m_countStale, Current()};
            return true;
        case CREATE_MSG_APPEARANCE_CHANGED:
            if (wparam == m_property)
                MoveSelection();
            else if (wparam != CHAR_APPEARANCE_BODY_SCALE && wparam != CHAR_APPEARANCE_PROFESSION) {
                m_cellsStale = 1;
                if (m_active)
                    RestartFill();
            }
            return false;
        case CREATE_MSG_SEX_CHANGED:
        case CREATE_MSG_PROFESSION_CHANGED:
            m_countStale = 1;
            FrameUpdateLayout(ThisFrame());
            if (m_active)
                RefreshAll();
            return false;
        case CREATE_MSG_STATE_CHANGED:
            m_step = m_context->GetState();
            if (m_step == CREATE_STATE_APPEARANCE) {
                Activate(m_active != 0);
                MoveSelection();
                for (uint32_t i = 0; i < CR_PICK_CELLS; ++i)
                    FrameInvalidateLayout(Cell(i));
            }
            return false;
        default: (void)result; return false;
        }
    }

private:
    uint32_t LabelText() const {
        for (const GroupRow& row : GROUPS)
            if (row.property == m_property)
                return row.label;
        return 0;
    }
    uint32_t Cell(uint32_t i) const { return FrameGetChild(ThisFrame(), CR_PICK_CHILD_CELL0 + i); }
    uint32_t Count() const {
        uint32_t n = m_context->GetValueCount(m_property);
        return n < CR_PICK_CELLS ? n : CR_PICK_CELLS;
    }
    uint32_t Current() const { return m_context->GetPropertyIndex(m_property); }

    // Every group registers the arrows: only the one the player works in answers them.
    void OnKey(uint32_t action) {
        if (action < CR_PICK_KEY_DOWN || action > CR_PICK_KEY_UP || !m_active)
            return;
        int32_t n = (int32_t)Count();
        if (n <= 0)
            return;
        int32_t c = (int32_t)Current();
        if (c >= n)
            c = 0;
        int32_t next = CrPickKeyIndex(action, c, n);
        ASSERT_MSG(next >= 0 && next < n, "newValue >= 0 && newValue < (signed)valueCount");
        m_context->SetProperty(m_property, next);
    }

    void Activate(bool active) {
        m_active = active ? 1 : 0;
        if (m_step != CREATE_STATE_APPEARANCE)
            return;
        uint32_t n = Count();
        for (uint32_t i = 0; i < CR_PICK_CELLS; ++i) {
            uint32_t cell = Cell(i);
            if (i >= n) {
                FrameShow(cell, false);
                continue;
            }
            const float fade[3] = {active ? 0.0f : 1.0f, active ? 1.0f : 0.0f, FADE_SECONDS};
            FrameSendMessage(cell, CR_PICK_CELL_MSG_FADE, (uintptr_t)fade, 0);
            if (active) {
                FrameShow(cell, true);
                float hold = RandomFloatRange(0, 2);
                FrameSendMessage(cell, DOLL_MSG_SET_HOLD, (uintptr_t)&hold, 0);
            }
        }
        uint32_t frame = ThisFrame();
        uint32_t background = FrameGetChild(frame, CR_PICK_CHILD_BACKGROUND);
        uint32_t selection = FrameGetChild(frame, CR_PICK_CHILD_SELECTION);
        if (!active) {
            FrameFade(background, FADE_SECONDS, 1.0f, 0.1f, 0);
            FrameFade(selection, FADE_SECONDS, 1.0f, 0.0f, 0);
            return;
        }
        if (m_countStale)
            RefreshAll();
        if (m_cellsStale)
            RestartFill();
        FrameFade(background, FADE_SECONDS, 0.1f, 1.0f, 0);
        FrameFade(selection, FADE_SECONDS, 0.0f, 1.0f, 0);
        FrameSetFocus(frame);
    }

    void RestartFill() {
        FrameStopTimer(ThisFrame(), TIMER_FILL);
        m_filled = 0;
        FillNext();
    }

    // One cell a tick, so only one composite is rebuilt at a time.
    void FillNext() {
        uint32_t n = Count();
        if (m_filled >= n) {
            m_cellsStale = 0;
            return;
        }
        FrameSetTimer(ThisFrame(), TIMER_FILL, CR_PICK_FILL_SECONDS);
        FrameSendMessage(Cell(m_filled), CR_PICK_CELL_MSG_REFRESH, 0, 0);
        ++m_filled;
    }

    void RefreshAll() {
        FrameStopTimer(ThisFrame(), TIMER_FILL);
        uint32_t n = Count();
        for (uint32_t i = 0; i < n; ++i)
            FrameSendMessage(Cell(i), CR_PICK_CELL_MSG_REFRESH, 0, 0);
        m_filled = n;
        m_cellsStale = 0;
        m_countStale = 0;
        MoveSelection();
        for (uint32_t i = n; i < CR_PICK_CELLS; ++i)
            FrameShow(Cell(i), false);
    }

    void MoveSelection() {
        uint32_t c = Current();
        for (uint32_t i = 0; i < CR_PICK_CELLS; ++i)
            FrameSendMessage(Cell(i), CR_PICK_CELL_MSG_SELECT, i == c ? 1 : 0, 0);
        PlaceSelection();
    }

    void PlaceSelection() {
        uint32_t selection = FrameGetChild(ThisFrame(), CR_PICK_CHILD_SELECTION);
        if (!selection)
            return;
        FrameBox box = FrameGetClientRect(ThisFrame());
        Vec2 at = CrPickCellPosition(Current(), box.y1 - box.y0);
        FrameSetRect(selection, Vec2{at.x - SELECTION_INSET_X, at.y - SELECTION_INSET_Y},
                     Vec2{SELECTION_SIZE, SELECTION_SIZE});
    }

    void Layout() {
        FrameBox box = FrameGetClientRect(ThisFrame());
        float height = box.y1 - box.y0;
        for (uint32_t i = 0; i < CR_PICK_CELLS; ++i)
            FrameSetRect(Cell(i), CrPickCellPosition(i, height), Vec2{CELL_SIZE, CELL_SIZE});
        if (uint32_t background = FrameGetChild(ThisFrame(), CR_PICK_CHILD_BACKGROUND))
            FrameSetRect(background, Vec2{0, 0}, Vec2{box.x1 - box.x0, height});
        PlaceSelection();
    }

    CrContext* m_context = nullptr;
    uint32_t m_property = 0;
    uint32_t m_step = CREATE_STATES;
    uint32_t m_active = 0;
    uint32_t m_filled = 0;
    // The cells show the word they were made with.
    uint32_t m_cellsStale = 0;
    uint32_t m_countStale = 0;
};

// ---- Appearance frame: the four groups; the one under the mouse is active.

class CAppearance : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        m_context = (CrContext*)param;
        ASSERT_MSG(m_context, "msg.createParam");
        uint32_t frame = ThisFrame();
        for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i) {
            GroupParam group = {m_context, GROUPS[i].property, GROUPS[i].dollPart};
            FrameCreate(frame, 0, i, CrAppearancePickProc, (uintptr_t)&group, GROUPS[i].name);
        }
        FrameSetForm(frame, u"CharCreate-AppearanceGroup");
        for (uint32_t msg : {(uint32_t)CREATE_MSG_SEX_CHANGED, (uint32_t)CREATE_MSG_PROFESSION_CHANGED,
                             (uint32_t)FRAME_MSG_HOVER_CHANGED})
            FrameRegisterMessage(frame, msg);
        Activate(0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        switch (hdr.msgId) {
        case FRAME_MSG_LAYOUT: Layout(); return true;
        case FRAME_MSG_HOVER_CHANGED: {
            const FrameHoverChangedMsg* msg = (const FrameHoverChangedMsg*)wparam;
            if (!msg || !msg->newFrameId)
                return false;
            for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i) {
                uint32_t group = FrameGetChild(ThisFrame(), i);
                if (group && FrameIsAncestor(group, msg->newFrameId)) {
                    if (i != m_active)
                        Activate(i);
                    break;
                }
            }
            return false;
        }
        case CREATE_MSG_SEX_CHANGED:
        case CREATE_MSG_PROFESSION_CHANGED: FrameInvalidateLayout(ThisFrame()); return false;
        default: return false;
        }
    }

private:
    void Activate(uint32_t index) {
        m_active = index;
        for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
            if (uint32_t group = FrameGetChild(ThisFrame(), i))
                FrameSendMessage(group, CR_PICK_MSG_ACTIVATE, i == index ? 1 : 0, 0);
    }

    // Hair on the left, face and skin on the right, each column from the bottom up.
    void Layout() {
        FrameBox box = FrameGetClientRect(ThisFrame());
        float width = box.x1 - box.x0;
        for (uint32_t column = 0; column < 2; ++column) {
            float y = BOTTOM_MARGIN;
            for (uint32_t row = 0; row < 2; ++row) {
                uint32_t group = FrameGetChild(ThisFrame(), column * 2 + row);
                if (!group)
                    continue;
                Vec2 size = CrPickGroupSize(m_context->GetValueCount(GROUPS[column * 2 + row].property));
                float x = column == 0 ? COLUMN_MARGIN : width - COLUMN_MARGIN - size.x;
                FrameSetRect(group, Vec2{x, y}, size);
                y += size.y + GROUP_GAP;
            }
        }
    }

    CrContext* m_context = nullptr;
    uint32_t m_active = 0;
};

}  // namespace

uint32_t CrPickGroupProperty(uint32_t child) {
    return child < CR_PICK_GROUPS ? GROUPS[child].property : CHAR_APPEARANCES;
}

uint32_t CrPickGroupDollPart(uint32_t child) {
    return child < CR_PICK_GROUPS ? GROUPS[child].dollPart : DOLL_PARTS;
}

int32_t CrPickKeyIndex(uint32_t action, int32_t c, int32_t n) {
    switch (action) {
    case CR_PICK_KEY_DOWN: return c + 4 < n ? c + 4 : c % 4;
    case CR_PICK_KEY_LEFT: return c - 1 < 0 ? n - 1 : c - 1;
    case CR_PICK_KEY_RIGHT: return c + 1 >= n ? 0 : c + 1;
    case CR_PICK_KEY_UP: {
        int32_t next = c - 4;
        if (next < 0) {
            next += (n + 3) / 4 * 4;
            if (next >= n)
                next -= 4;
        }
        return next;
    }
    default: return c;
    }
}

Vec2 CrPickCellPosition(uint32_t index, float frameHeight) {
    return Vec2{(float)(index % CR_PICK_COLUMNS) * CR_PICK_PITCH + 8,
                frameHeight - (float)(index / CR_PICK_COLUMNS + 1) * CR_PICK_PITCH - 23};
}

Vec2 CrPickGroupSize(uint32_t count) {
    return Vec2{GROUP_WIDTH, (float)((count + CR_PICK_COLUMNS - 1) / CR_PICK_COLUMNS) * CR_PICK_PITCH + GROUP_EXTRA_HEIGHT};
}

uint32_t CrPickCellAppearance(uint32_t word, uint32_t property, uint32_t index) {
    unsigned race = CharCliAppearanceGet(CHAR_APPEARANCE_RACE, word);
    unsigned profession = CharCliAppearanceGet(CHAR_APPEARANCE_PROFESSION, word);
    unsigned sex = CharCliAppearanceGet(CHAR_APPEARANCE_SEX, word);
    uint32_t value = CrPropertyValue(property, race, profession, sex, index);
    if (value != CHAR_APPEARANCE_NONE)
        word = (word & ~CharCliAppearanceMake(property, -1)) | CharCliAppearanceMake(property, (int32_t)value);
    return word | CharCliAppearanceMake(CHAR_APPEARANCE_BODY_SCALE, -1);
}

uint32_t CrAppearanceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CAppearance>(hdr, wparam, lparam);
}

uint32_t CrAppearancePickProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CPickGroup>(hdr, wparam, lparam);
}

uint32_t CrAppearanceCellProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CPickCell>(hdr, wparam, lparam);
}
