#include "Client/Ui/Dialog/DlgDevText.h"

#include "Client/Const/Programmer/ConstTxtStyle.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <stdio.h>

const char* const DLG_DEV_TEXT_COLORS[] = {
    "@CinName",     "@ItemCommon", "@ItemEnhance", "@ItemUncommon", "@ItemRare",
    "@ItemUnique",  "@ItemDull",   "@ItemBasic",   "@ItemBonus",    "@ItemAssign",
    "@ItemCustom",  "@ItemRestrict", "@Label",     "@Quest",        "@Warning",
};
const unsigned DLG_DEV_TEXT_COLOR_COUNT = sizeof(DLG_DEV_TEXT_COLORS) / sizeof(DLG_DEV_TEXT_COLORS[0]);

namespace {

constexpr uint32_t CLASS_STYLE = 0x20;
constexpr uint32_t LIST_STYLE = 0x20000;
constexpr uint32_t TEXT_SAMPLE = 41;
constexpr uint32_t TEXT_LITERAL = 8;
constexpr int32_t COLOR_SAMPLE_STYLE = 9;

const char* const STYLE_NAMES[] = {"BODY",      "BODY_EMPHASIS", "BODY_DEEMPHASIS", "CONTROL",
                                   "CONTROL_DISABLED", "CONTROL_HIGHLIGHT", "TITLEBAR", "HEADER_1",
                                   "HEADER_2",  "BANNER_SUB",    "BANNER",          "CINECAPTION"};
const char* const FONT_NAMES[] = {"BODY",     "BODY_EMPHASIS", "TITLEBAR", "HEADER_1",
                                  "HEADER_2", "CINECAPTION",   "BANNER_SUB", "BANNER"};
const char* const EFFECT_NAMES[] = {"Bold",   "Hotkey",         "Inverse",     "Outline",  "Shadow",
                                    "Shadow Inverse", "Shadow Soft", "Strikeout", "Underline"};

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

uint32_t AddText(uint32_t list, uint32_t code, FrameProc proc) {
    return CtlFrameListAddItem(list, 0, code, proc, 0);
}

class CDevText : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.style |= CLASS_STYLE; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameSetTitle(frame, TextBuildCodedArgs(TEXT_LITERAL, {{TEXT_PARAM_STR1, u"DlgDevText"}}));
        uint32_t view = FrameCreate(frame, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, 0, UiCtlViewProc, 0, u"Styles");
        CtlViewSetPage(view, {LIST_STYLE, CtlFrameListProc, 0});
        uint32_t list = CtlViewGetPageId(view);
        uint32_t code = 0;
        for (unsigned style = 0; style < DLG_DEV_TEXT_STYLES; ++style) {
            uint32_t sample = AddText(list, code++, CtlTextProc);
            CtlTextSetCodedText(sample, TextBuildCoded(TEXT_SAMPLE));
            FrameSetTextStyle(sample, (int32_t)style);
            const ConstTextStyle* row = ConstTxtStyleGet(style);
            std::string text = DlgDevTextDescribe(style, row ? row->fontStyle : 0, row ? row->flags : 0,
                                                  row ? row->red : 0, row ? row->green : 0, row ? row->blue : 0,
                                                  FrameGetTextStyleHeight((int32_t)style));
            uint32_t description = AddText(list, code++, CtlTextProc);
            std::u16string wide = Widen(text);
            CtlTextSetCodedText(description, TextBuildCodedArgs(TEXT_LITERAL, {{TEXT_PARAM_STR1, wide.c_str()}}));
            uint32_t color = DLG_DEV_TEXT_DESCRIPTION_COLOR;
            FrameSendMessage(description, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        }
        for (unsigned i = 0; i < DLG_DEV_TEXT_COLOR_COUNT; ++i) {
            char markup[96];
            snprintf(markup, sizeof(markup), "<c=%s>%s</c>", DLG_DEV_TEXT_COLORS[i], DLG_DEV_TEXT_COLORS[i]);
            std::u16string wide = Widen(markup);
            uint32_t sample = AddText(list, code++, CtlTextMlProc);
            FrameSetTextStyle(sample, COLOR_SAMPLE_STYLE);
            FrameSendMessage(sample, CTL_TEXT_ML_MSG_SET_CODED_TEXT,
                             (uintptr_t)TextBuildCodedArgs(TEXT_LITERAL, {{TEXT_PARAM_STR1, wide.c_str()}}), 0);
        }
        m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        m_layout.AddFrame(0, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
        m_layout.End();
    }
};

}  // namespace

const char* DlgDevTextStyleName(unsigned style) {
    return style < sizeof(STYLE_NAMES) / sizeof(STYLE_NAMES[0]) ? STYLE_NAMES[style] : "?";
}

const char* DlgDevTextFontName(unsigned fontType) {
    return fontType < sizeof(FONT_NAMES) / sizeof(FONT_NAMES[0]) ? FONT_NAMES[fontType] : "?";
}

std::string DlgDevTextDescribe(unsigned style, unsigned fontType, uint32_t effects, uint32_t red, uint32_t green,
                               uint32_t blue, float height) {
    char line[256];
    std::string text;
    snprintf(line, sizeof(line), "    * Style: %s (%d)\n    * Font: %s (%d)\n", DlgDevTextStyleName(style), (int)style,
             DlgDevTextFontName(fontType), (int)fontType);
    text += line;
    snprintf(line, sizeof(line), "    * Effects: %#x", effects);
    text += line;
    if (effects) {
        text += " (";
        uint32_t left = effects;
        bool first = true;
        for (unsigned bit = 0; bit < sizeof(EFFECT_NAMES) / sizeof(EFFECT_NAMES[0]); ++bit) {
            if (!(effects & (1u << bit)))
                continue;
            if (!first)
                text += ", ";
            text += EFFECT_NAMES[bit];
            first = false;
            left &= ~(1u << bit);
        }
        // Bits without a name close the list with a question mark.
        if (left)
            text += first ? "?" : ", ?";
        text += ")";
    }
    text += "\n";
    snprintf(line, sizeof(line), "    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n", red, green, blue, red, green, blue);
    text += line;
    snprintf(line, sizeof(line), "    * Height: %.1f\n\n", (double)height);
    text += line;
    return text;
}

uint32_t DlgDevTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CDevText>(hdr, wparam, lparam);
}

uint32_t DlgDevTextGetList(uint32_t dialog) {
    return CtlViewGetPageId(FrameGetChild(dialog, 0));
}
