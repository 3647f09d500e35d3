#include "Client/Ui/Account/ActDlgMatrixCard.h"

#include "Base/Os/Linux/Exe/OsRandom.h"
#include "Base/Rtl/Log.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Text/Text.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_TITLE = 58760;
constexpr uint32_t TEXT_EXPLAIN = 58761;
constexpr uint32_t TEXT_OK = 31;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_CLEAR = 61655;
constexpr uint32_t STYLE_BUTTON = 0x40100;
constexpr uint32_t STYLE_KEY = 0x40000;
constexpr uint32_t STYLE_TEXT = 256;
constexpr uint32_t STYLE_EDIT = 0x1000100;  // masked
constexpr uint32_t STYLE_GRID = 0x300;
constexpr float KEY_SIZE = 32;
constexpr float GRID_SIZE = 256;
constexpr float COLUMN_WIDTH = 120;
// The keypad appends while the edit holds at most this many: 31 digits at the most.
constexpr uint32_t APPEND_LIMIT = 30;

constexpr uint32_t CELL_COLORS[ACT_MATRIX_CELL_TYPES] = {0, 0x7F0000FF, 0x7F00FF00};
constexpr uint32_t COLOR_MATERIAL_FLAGS = 0x20003e0;
// One fill per marked kind, shared by every cell while the class is registered.
HGrMaterial s_cellFills[ACT_MATRIX_CELL_TYPES];

class CMatrixCell : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CMatrixCell* cell = static_cast<CMatrixCell*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case ACT_MATRIX_CELL_MSG_SET_LABEL: cell->Set(ACT_MATRIX_CELL_LABEL, (char16_t)wparam); return true;
        case ACT_MATRIX_CELL_MSG_SET_CHALLENGE: cell->Set(ACT_MATRIX_CELL_CHALLENGE, (char16_t)wparam); return true;
        case ACT_MATRIX_CELL_MSG_GET_TYPE: *result = cell->m_type; return true;
        default: return false;
        }
    }
    void OnFrameCreate(uintptr_t) override { m_text = FrameCreate(ThisFrame(), 0x300, 0, CtlTextProc, 0, nullptr); }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameSetRect(m_text, {0, 0}, {msg.clientWidth, msg.clientHeight});
    }
    void OnFrameDraw(uintptr_t wparam) override {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        if (msg.element == 0 && s_cellFills[m_type])
            FrameSetContentTexture(ThisFrame(), msg.rect, s_cellFills[m_type], {1, 1}, {0, 0}, msg.layer, msg.model);
    }

private:
    void Set(uint32_t type, char16_t character) {
        ASSERT_MSG(type < ACT_MATRIX_CELL_TYPES, "m_type < TYPES");
        m_type = type;
        char16_t text[2] = {character, 0};
        CtlTextSetText(m_text, text);
        FrameInvalidate(ThisFrame());
    }
    uint32_t m_type = ACT_MATRIX_CELL_PLAIN;
    uint32_t m_text = 0;
};

uint32_t CellProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_REGISTER) {
        for (uint32_t type = ACT_MATRIX_CELL_LABEL; type < ACT_MATRIX_CELL_TYPES; ++type)
            s_cellFills[type] = GrBuildColorMaterialEx(CELL_COLORS[type], COLOR_MATERIAL_FLAGS, 0);
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CLASS_UNREGISTER) {
        for (HGrMaterial& fill : s_cellFills) {
            HandleCloseOptional(fill);
            fill = nullptr;
        }
        return 0;
    }
    return UiCtlInstanceProc<CMatrixCell>(hdr, wparam, lparam);
}

class CMatrixGrid : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }
    void OnFrameCreate(uintptr_t wparam) override {
        const ActMatrixChallenge* challenge = *(const ActMatrixChallenge* const*)wparam;
        uint32_t frame = ThisFrame();
        for (uint32_t code = 0; code < ACT_MATRIX_ROW_COUNT * ACT_MATRIX_COLUMN_COUNT; ++code)
            FrameCreate(frame, 0, code, CellProc, 0, nullptr);
        for (uint32_t i = 1; i <= 9; ++i) {
            FrameSendMessage(FrameGetChild(frame, i * 10), ACT_MATRIX_CELL_MSG_SET_LABEL, u'0' + i, 0);
            FrameSendMessage(FrameGetChild(frame, i), ACT_MATRIX_CELL_MSG_SET_LABEL, u'A' + i - 1, 0);
        }
        for (uint32_t order = 0; challenge && order < 3; ++order) {
            uint32_t code = 0;
            if (ActMatrixCardCellCode(challenge->cells[order], &code))
                FrameSendMessage(FrameGetChild(frame, code), ACT_MATRIX_CELL_MSG_SET_CHALLENGE, u'1' + order, 0);
        }
    }
    // A tenth of the grid each, ten to a row, the first row at the top.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        float w = msg.clientWidth / (float)ACT_MATRIX_COLUMN_COUNT;
        float h = msg.clientHeight / (float)ACT_MATRIX_ROW_COUNT;
        for (uint32_t code = 0; code < ACT_MATRIX_ROW_COUNT * ACT_MATRIX_COLUMN_COUNT; ++code) {
            uint32_t row = code / ACT_MATRIX_COLUMN_COUNT, column = code % ACT_MATRIX_COLUMN_COUNT;
            FrameSetRect(FrameGetChild(ThisFrame(), code), {column * w, msg.clientHeight - (row + 1) * h}, {w, h});
        }
    }
};

uint32_t GridProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CMatrixGrid>(hdr, wparam, lparam);
}

class CMatrixKeypad : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate&) {}
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }
    void OnFrameCreate(uintptr_t) override {
        for (uint32_t key = 0; key < ACT_MATRIX_KEY_DIGITS; ++key) {
            uint32_t button = FrameCreate(ThisFrame(), STYLE_KEY, key, UiCtlBtnProc, 0, nullptr);
            char16_t text[2] = {(char16_t)(u'0' + key), 0};
            CtlBtnSetText(button, text);
        }
        uint32_t clear = FrameCreate(ThisFrame(), STYLE_KEY, ACT_MATRIX_KEY_CLEAR, UiCtlBtnProc, 0, nullptr);
        FrameSendMessage(clear, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(TEXT_CLEAR), 0);
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        if (n.childCode < ACT_MATRIX_KEY_DIGITS)
            FrameNotify(ThisFrame(), ACT_MATRIX_KEYPAD_NOTIFY_DIGIT, n.childCode, 0);
        else if (n.childCode == ACT_MATRIX_KEY_CLEAR)
            FrameNotify(ThisFrame(), ACT_MATRIX_KEYPAD_NOTIFY_CLEAR, 0, 0);
    }
    // Placed anew on every layout, so that watching the pointer tells nothing of the code.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        float pitch = Pitch();
        uint8_t positions[ACT_MATRIX_KEY_DIGITS];
        ActMatrixCardShuffle(positions);
        for (uint32_t key = 0; key < ACT_MATRIX_KEY_DIGITS; ++key) {
            uint32_t d = positions[key];
            FrameSetRect(FrameGetChild(ThisFrame(), key), {pitch * (d % 3), msg.clientHeight - pitch * (d / 3 + 1)},
                         {KEY_SIZE, KEY_SIZE});
        }
        FrameSetRect(FrameGetChild(ThisFrame(), ACT_MATRIX_KEY_CLEAR), {pitch, msg.clientHeight - 4 * pitch},
                     {KEY_SIZE + pitch, KEY_SIZE});
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float f = FrameGetFontHeight(ThisFrame());
        *msg.size = {f + 96, 3 * f / 2 + 128};
    }

private:
    float Pitch() { return FrameGetFontHeight(ThisFrame()) / 2 + KEY_SIZE; }
};

uint32_t KeypadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CMatrixKeypad>(hdr, wparam, lparam);
}

class CMatrixDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t wparam) override {
        const ActMatrixChallenge* challenge = (const ActMatrixChallenge*)*(const uintptr_t*)wparam;
        uint32_t frame = ThisFrame();
        // The cells come from the authentication server: one off the card ends the challenge.
        bool valid = challenge != nullptr;
        for (uint32_t i = 0; valid && i < 3; ++i)
            valid = challenge->cells[i] < ACT_MATRIX_CARD_CELLS;
        // A refused challenge marks nothing.
        const ActMatrixChallenge* param = valid ? challenge : nullptr;
        FrameCreate(frame, STYLE_GRID, ACT_DLG_MATRIX_CHILD_GRID, GridProc, (uintptr_t)param, nullptr);
        uint32_t title = FrameCreate(frame, STYLE_TEXT, ACT_DLG_MATRIX_CHILD_TITLE, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(title, TextBuildCoded(TEXT_TITLE));
        FrameSetTextStyle(title, 7);
        uint32_t ok = Button(ACT_DLG_MATRIX_CHILD_OK, TEXT_OK);
        FrameEnable(ok, false);
        Button(ACT_DLG_MATRIX_CHILD_CANCEL, TEXT_CANCEL);
        uint32_t text = FrameCreate(frame, STYLE_TEXT, ACT_DLG_MATRIX_CHILD_TEXT, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(text, TextBuildCoded(TEXT_EXPLAIN));
        uint32_t edit = FrameCreate(frame, STYLE_EDIT, ACT_DLG_MATRIX_CHILD_EDIT, UiCtlEditProc, 0, nullptr);
        CtlEditSetMaxChars(edit, ACT_MATRIX_CODE_CHARS);
        FrameCreate(frame, 0, ACT_DLG_MATRIX_CHILD_KEYPAD, KeypadProc, 0, nullptr);
        if (!valid) {
            if (challenge)
                LogWrite(LOG_TYPE_ERROR, "Matrix-card challenge refused: cells %u, %u, %u lie off the card",
                         challenge->cells[0], challenge->cells[1], challenge->cells[2]);
            else
                LogWrite(LOG_TYPE_ERROR, "Matrix-card challenge refused: no cells");
            FrameNotify(frame, ACT_DLG_MATRIX_NOTIFY_CANCEL, 0, 0);
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        uint32_t edit = Child(ACT_DLG_MATRIX_CHILD_EDIT);
        switch (n.childCode) {
        case ACT_DLG_MATRIX_CHILD_KEYPAD:
            if (n.code == ACT_MATRIX_KEYPAD_NOTIFY_DIGIT && n.data < ACT_MATRIX_KEY_DIGITS) {
                Append(edit, (char16_t)(u'0' + n.data));
            } else if (n.code == ACT_MATRIX_KEYPAD_NOTIFY_CLEAR) {
                CtlEditSetText(edit, u"");
            }
            UpdateOk();
            break;
        case ACT_DLG_MATRIX_CHILD_EDIT:
            if (n.code == CTL_EDIT_NOTIFY_CHANGED)
                UpdateOk();
            break;
        case ACT_DLG_MATRIX_CHILD_OK:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                Submit(edit);
            break;
        case ACT_DLG_MATRIX_CHILD_CANCEL:
            if (n.code == CTL_BTN_NOTIFY_CLICKED)
                FrameNotify(ThisFrame(), ACT_DLG_MATRIX_NOTIFY_CANCEL, 0, 0);
            break;
        default: break;
        }
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Arrange({0, 0, msg.clientWidth, msg.clientHeight}, false, nullptr);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Arrange({0, 0, msg.width, msg.height}, true, msg.size);
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t Button(uint32_t code, uint32_t textId) {
        uint32_t button = FrameCreate(ThisFrame(), STYLE_BUTTON, code, UiCtlBtnProc, 0, nullptr);
        FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
        return button;
    }
    void Append(uint32_t edit, char16_t digit) {
        char16_t code[ACT_MATRIX_CODE_CHARS + 1] = {};
        uint32_t chars = CtlEditGetTextLength(edit);
        if (chars <= APPEND_LIMIT) {
            CtlEditGetText(edit, ACT_MATRIX_CODE_CHARS + 1, code);
            code[chars] = digit;
            code[chars + 1] = 0;
            CtlEditSetText(edit, code);
        }
        explicit_bzero(code, sizeof(code));
    }
    void UpdateOk() { FrameEnable(Child(ACT_DLG_MATRIX_CHILD_OK), CtlEditGetTextLength(Child(ACT_DLG_MATRIX_CHILD_EDIT)) != 0); }
    // The code is handed on once and wiped: it never stays in this dialog's memory.
    void Submit(uint32_t edit) {
        char16_t code[ACT_MATRIX_CODE_CHARS + 1] = {};
        CtlEditGetText(edit, ACT_MATRIX_CODE_CHARS + 1, code);
        code[ACT_MATRIX_CODE_CHARS] = 0;
        FrameNotify(ThisFrame(), ACT_DLG_MATRIX_NOTIFY_SUBMIT, (uintptr_t)code, 0);
        explicit_bzero(code, sizeof(code));
        CtlEditSetText(edit, u"");
        UpdateOk();
    }
    void Arrange(FrameBox margins, bool measure, Vec2* size) {
        float f = FrameGetFontHeight(ThisFrame());
        using M = FrameMargins;
        FrameMarginsParams grid = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT, GRID_SIZE,
                                   GRID_SIZE, {}, {}};
        FrameMarginsParams column = {FrameMarginsParams::INPUT_WIDTH, COLUMN_WIDTH, 0, {}, {}};
        if (measure) {
            Vec2 occupied = {0, 0};
            FrameMarginsRemoveEdge(f / 2, M::LEFT, &margins, &occupied);
            FrameMarginsAddOccupied(Child(ACT_DLG_MATRIX_CHILD_TITLE), M::BOTTOM | M::LEFT | M::CONSUME_V, &margins,
                                    &occupied, nullptr);
            FrameMarginsRemoveEdge(f / 2, M::BOTTOM, &margins, &occupied);
            FrameMarginsAddOccupied(Child(ACT_DLG_MATRIX_CHILD_GRID), M::BOTTOM | M::LEFT | M::CONSUME_H, &margins,
                                    &occupied, &grid);
            *size = {occupied.x + f / 2 + COLUMN_WIDTH, occupied.y + 2 * f};
            return;
        }
        FrameMarginsApplyEdge(f / 2, M::LEFT, &margins);
        FrameSetMargins(Child(ACT_DLG_MATRIX_CHILD_TITLE), M::BOTTOM | M::LEFT | M::CONSUME_V, &margins, nullptr);
        FrameMarginsApplyEdge(f / 2, M::BOTTOM, &margins);
        FrameSetMargins(Child(ACT_DLG_MATRIX_CHILD_GRID), M::BOTTOM | M::LEFT | M::CONSUME_H, &margins, &grid);
        FrameMarginsApplyEdge(f / 2, M::LEFT, &margins);
        for (uint32_t code : {ACT_DLG_MATRIX_CHILD_CANCEL, ACT_DLG_MATRIX_CHILD_OK})
            FrameSetMargins(Child(code), M::TOP | M::LEFT | M::CONSUME_V, &margins, &column);
        FrameMarginsApplyEdge(f / 2, M::TOP, &margins);
        FrameSetMargins(Child(ACT_DLG_MATRIX_CHILD_KEYPAD), M::TOP | M::CENTER | M::CONSUME_V, &margins, nullptr);
        FrameSetMargins(Child(ACT_DLG_MATRIX_CHILD_EDIT), M::TOP | M::LEFT | M::CONSUME_V, &margins, &column);
        FrameSetMargins(Child(ACT_DLG_MATRIX_CHILD_TEXT), M::TOP | M::LEFT | M::CONSUME_V, &margins, nullptr);
    }
};

}  // namespace

bool ActMatrixCardCellCode(uint32_t cell, uint32_t* code) {
    if (cell >= ACT_MATRIX_CARD_CELLS)
        return false;
    uint32_t row = cell / 9 + 1, column = cell % 9 + 1;
    ASSERT_MSG(row < ACT_MATRIX_ROW_COUNT && column < ACT_MATRIX_COLUMN_COUNT, "row < MATRIX_ROW_COUNT");
    *code = row * ACT_MATRIX_COLUMN_COUNT + column;
    return true;
}

// Fisher-Yates from the system's generator: every one of the 10! placements equally likely.
bool ActMatrixCardShuffle(uint8_t positions[ACT_MATRIX_KEY_DIGITS]) {
    for (uint32_t i = 0; i < ACT_MATRIX_KEY_DIGITS; ++i)
        positions[i] = (uint8_t)i;
    for (uint32_t i = ACT_MATRIX_KEY_DIGITS - 1; i > 0; --i) {
        uint32_t bound = i + 1, draw = 0;
        // Rejection keeps the draw unbiased.
        const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
        do {
            if (!OsRandomBytes(&draw, sizeof(draw))) {
                LogWrite(LOG_TYPE_ERROR, "No randomness for the keypad");
                for (uint32_t k = 0; k < ACT_MATRIX_KEY_DIGITS; ++k)
                    positions[k] = (uint8_t)k;
                return false;
            }
        } while (draw >= limit);
        uint32_t k = draw % bound;
        uint8_t t = positions[i];
        positions[i] = positions[k];
        positions[k] = t;
    }
    return true;
}

uint32_t ActDlgMatrixCardProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CMatrixDlg>(hdr, wparam, lparam);
}
