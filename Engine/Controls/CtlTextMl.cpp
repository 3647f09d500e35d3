#include "Engine/Controls/CtlTextMl.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Services/TokenTable.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTextureFile.h"

#include <algorithm>
#include <math.h>
#include <stdarg.h>

static constexpr uint32_t TEXT_LAYER = 6;
static constexpr uint32_t TEXT_LAYER_MASK = 1u << TEXT_LAYER;
static constexpr uint32_t GAMEPAD_FLAGS_CLEARED = 48;
static constexpr uint32_t ANCHOR_IMAGE_MOUSE_FLAGS = 17;
static constexpr uint32_t CHILD_IMAGE = 0, CHILD_ANCHOR_IMAGE = 1, CHILD_ANCHOR_BUTTON = 2;
static constexpr uint32_t TEXTURE_FLAGS = 48;
static constexpr uint32_t IMAGE_TEX_OP = 7, IMAGE_TEX_FLAGS = 410, BULLET_TEX_FLAGS = 18;
static constexpr uint32_t MATERIAL_FLAGS = 0x20003e0;
static constexpr unsigned ANCHOR_GROWTH_STEP = 32, RECORD_GROWTH_STEP = 64;
static constexpr unsigned COLOR_NAME_CHARS = 80;
static constexpr float INDENT_FONT_HEIGHTS = 3;
static constexpr float TOLERANCE = 0.01f;

// ---- Tags and parameters

namespace {

enum : uint32_t {
    TAG_OPEN = 0x40000000,
    TAG_CLOSE = 0x80000000,
    TAG_BRX = 1,
    TAG_BR = 0,
    TAG_IMG = 2,
    TAG_P = 3,
    TAG_QUOTE = 4,
    TAG_A = 5,
    TAG_B = 6,
    TAG_C = 7,
    TAG_FONT = 8,
    TAG_INDENT = 9,
    TAG_LI = 10,
    TAG_U = 11,
    TAG_S = 12,
};

// The order matters: the first listed token that begins the text wins.
const TokenTableEntry TAG_TOKENS[] = {
    {u"<brx", TAG_BRX},
    {u"<br", TAG_BR},
    {u"<img", TAG_IMG},
    {u"<p", TAG_P},
    {u"<quote", TAG_QUOTE},
    {u"<a", (int)(TAG_OPEN | TAG_A)},
    {u"</a", (int)(TAG_CLOSE | TAG_OPEN | TAG_A)},
    {u"<b", (int)(TAG_OPEN | TAG_B)},
    {u"</b", (int)(TAG_CLOSE | TAG_OPEN | TAG_B)},
    {u"<c", (int)(TAG_OPEN | TAG_C)},
    {u"</c", (int)(TAG_CLOSE | TAG_OPEN | TAG_C)},
    {u"<font", (int)(TAG_OPEN | TAG_FONT)},
    {u"</font", (int)(TAG_CLOSE | TAG_OPEN | TAG_FONT)},
    {u"<indent", (int)(TAG_OPEN | TAG_INDENT)},
    {u"</indent", (int)(TAG_CLOSE | TAG_OPEN | TAG_INDENT)},
    {u"<li", (int)(TAG_OPEN | TAG_LI)},
    {u"</li", (int)(TAG_CLOSE | TAG_OPEN | TAG_LI)},
    {u"<u", (int)(TAG_OPEN | TAG_U)},
    {u"</u", (int)(TAG_CLOSE | TAG_OPEN | TAG_U)},
    {u"<s", (int)(TAG_OPEN | TAG_S)},
    {u"</s", (int)(TAG_CLOSE | TAG_OPEN | TAG_S)},
};

enum : int {
    PARAM_HALIGN = 0,
    PARAM_ART_SIZE = 1,
    PARAM_CONSUME_V = 2,
    PARAM_FILE_ID = 3,
    PARAM_COLOR = 4,
    PARAM_SIZE = 5,
    PARAM_HOVER_COLOR = 6,
    PARAM_TEXT_FLOW = 7,
    PARAM_VIEW_POS = 8,
    PARAM_VIEW_SIZE = 9,
    PARAM_VALUE = 10,
    PARAM_TEXT = 11,
};

const TokenTableEntry PARAM_TOKENS[] = {
    {u"halign=", PARAM_HALIGN},       {u"artSize=", PARAM_ART_SIZE},   {u"consumeV=", PARAM_CONSUME_V},
    {u"fileId=", PARAM_FILE_ID},      {u"color=", PARAM_COLOR},        {u"size=", PARAM_SIZE},
    {u"hoverColor=", PARAM_HOVER_COLOR}, {u"textFlow=", PARAM_TEXT_FLOW}, {u"viewPos=", PARAM_VIEW_POS},
    {u"viewSize=", PARAM_VIEW_SIZE},  {u"=", PARAM_VALUE},             {u"text=", PARAM_TEXT},
};

enum : int { ALIGN_CENTER = 1, ALIGN_LEFT = 2, ALIGN_RIGHT = 3 };

const TokenTableEntry ALIGN_TOKENS[] = {{u"center", ALIGN_CENTER}, {u"left", ALIGN_LEFT}, {u"right", ALIGN_RIGHT}};

struct NamedColor {
    const char16_t* name;
    uint32_t color;
};

const NamedColor NAMED_COLORS[] = {
    {u"CinName", 0xffffd373},     {u"ItemBonus", 0xffa0f5f8},   {u"ItemCommon", 0xffffffff},
    {u"ItemAssign", 0xff6cc16d},  {u"ItemEnhance", 0xffa0f5f8}, {u"ItemCustom", 0xffa0a0a0},
    {u"ItemUncommon", 0xffb38aec}, {u"ItemRestrict", 0xfff67d4d}, {u"ItemRare", 0xffffd24f},
    {u"ItemSell", 0xffffff00},    {u"ItemUnique", 0xff00ff00},  {u"Label", 0xffffeab8},
    {u"ItemUniquePvp", 0xffed1c24}, {u"Quest", 0xff00ff00},     {u"ItemDull", 0xffa0a0a0},
    {u"SkillDull", 0xffa0a0a0},   {u"ItemBasic", 0xffffffff},   {u"Warning", 0xffed0002},
};

enum class ParamKind { ALIGNMENT, COORDINATES, UNSIGNED, COLOR, TEXT };

const ParamKind PARAM_KINDS[] = {
    ParamKind::ALIGNMENT, ParamKind::COORDINATES, ParamKind::UNSIGNED,    ParamKind::UNSIGNED,
    ParamKind::COLOR,     ParamKind::COORDINATES, ParamKind::COLOR,       ParamKind::UNSIGNED,
    ParamKind::COORDINATES, ParamKind::COORDINATES, ParamKind::UNSIGNED,  ParamKind::TEXT,
};

struct Tables {
    Tables() {
        TokenTableInit(&tags, (unsigned)std::size(TAG_TOKENS), TAG_TOKENS);
        TokenTableInit(&params, (unsigned)std::size(PARAM_TOKENS), PARAM_TOKENS);
        TokenTableInit(&aligns, (unsigned)std::size(ALIGN_TOKENS), ALIGN_TOKENS);
        TokenTableEntry colors[std::size(NAMED_COLORS)];
        for (unsigned i = 0; i < std::size(NAMED_COLORS); ++i)
            colors[i] = {NAMED_COLORS[i].name, (int)i};
        TokenTableInit(&colorNames, (unsigned)std::size(NAMED_COLORS), colors);
    }
    TokenTable tags, params, aligns, colorNames;
};

const Tables& GetTables() {
    static const Tables s_tables;
    return s_tables;
}

// The record behind an anchor button's user value.
struct AnchorParam {
    int32_t anchorId;
    char16_t text[CTL_TEXT_ML_TEXT_CHARS + 1];
};

struct AnchorPool {
    AnchorPool() { PoolInit(&pool); }
    ~AnchorPool() { PoolFreeAll(&pool); }
    Pool pool;
};

AnchorPool s_anchorPool;

struct Bullet {
    HGrMaterial material = nullptr;
    Vec2 artSize{}, viewPos{}, viewSize{}, offset{};
};

Bullet s_bullet;
bool s_bulletMissingLogged = false;

struct MlStyle {
    int32_t anchorId;
    uint32_t linkColor;
    uint32_t linkEffects;
    uint32_t linkHoverColor;
    uint32_t textColor;
    uint32_t textEffects;
    int32_t textStyle;
    uint32_t indent;
    uint32_t inAnchor;
    char16_t anchorText[CTL_TEXT_ML_TEXT_CHARS + 1];
};

struct TagParams {
    uint32_t code;
    uint32_t given;  // bit n: parameter n
    Vec2 artSize;
    int32_t halign;
    uint32_t consumeV;
    uint32_t fileId;
    uint32_t textFlow;
    uint32_t color;
    Vec2 size;
    uint32_t hoverColor;
    Vec2 viewPos;
    Vec2 viewSize;
    uint32_t value;
    char16_t text[CTL_TEXT_ML_TEXT_CHARS + 1];

    bool Has(int param) const { return given & 1u << param; }
};

// ---- Log

// The tag's text is the context; the message ends right after its first '>'.
void MarkupLog(const char16_t* format, ...) {
    char16_t message[LOG_MESSAGE_CHARS];
    va_list args;
    va_start(args, format);
    StrVPrintf(message, LOG_MESSAGE_CHARS, format, args);
    va_end(args);
    for (char16_t* p = message; *p; ++p) {
        if (*p == u'>') {
            p[1] = 0;
            break;
        }
    }
    LogWriteW(LOG_TYPE_ERROR, u"%s", message);
}

bool IsSpace(char16_t c) {
    return c && c <= u' ';
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// ---- Parameter values

// Reads an unsigned or colour value at *text and moves past it. separators: a ',' or '.'
// inside a decimal number is warned about (a decoded number with digit grouping).
bool ConvertParamUnsigned(const char16_t* context, const char16_t** text, uint32_t* value, bool separators) {
    const char16_t* p = *text;
    if (*p == u'#') {
        uint32_t rgb = 0;
        for (unsigned i = 1; i <= 6; ++i) {
            const int digit = HexDigit(p[i]);
            if (digit < 0) {
                MarkupLog(u"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that "
                          u"should be a set of six hex digits. Both upper and lower case letters are accepted. "
                          u"Example of a correct number: \"#32F00d\". Context: \"%s\".",
                          context);
                return false;
            }
            rgb = rgb << 4 | (uint32_t)digit;
        }
        *value = 0xff000000 | rgb;
        *text = p + 7;
        return true;
    }
    if (*p == u'@' || *p == u'$') {
        char16_t name[COLOR_NAME_CHARS + 1];
        unsigned length = 0;
        const char16_t* at = p + 1;
        while (*at && !IsSpace(*at) && *at != u' ' && *at != u'>' && length < COLOR_NAME_CHARS)
            name[length++] = *at++;
        name[length] = 0;
        if (!length || (*at && !IsSpace(*at) && *at != u'>'))
            return false;
        if (*p == u'@') {
            int index;
            if (!TokenTableFind(&GetTables().colorNames, name, &index))
                return false;
            *value = NAMED_COLORS[index].color;
        } else {
            const int32_t style = FrameGetTextStyleByTag(name);
            if (style < 0)
                return false;
            *value = (uint32_t)style;
        }
        *text = at;
        return true;
    }
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        uint32_t hex = 0;
        const char16_t* at = p + 2;
        for (unsigned i = 0; i < 8 && HexDigit(*at) >= 0; ++i)
            hex = hex << 4 | (uint32_t)HexDigit(*at++);
        *value = hex;
        *text = at;
        return true;
    }
    if (*p < u'0' || *p > u'9')
        return false;
    uint32_t number = 0;
    while (*p >= u'0' && *p <= u'9')
        number = number * 10 + (uint32_t)(*p++ - u'0');
    if (separators && (*p == u',' || *p == u'.'))
        MarkupLog(u"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text "
                  u"for an unsigned integer. If this is because of a numerical substitution being made during text "
                  u"decoding, please use \"[nosep]\" to remove these digit serperators. Context: \"%s\".",
                  context);
    *value = number;
    *text = p;
    return true;
}

const char16_t* SkipSpace(const char16_t* p) {
    while (IsSpace(*p))
        ++p;
    return p;
}

bool ConvertParamCoordinateFloat(const char16_t* context, const char16_t** text, Vec2* out) {
    constexpr unsigned DIMENSIONS = 2;
    const char16_t* p = *text;
    if (*p != u'(') {
        MarkupLog(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. "
                  u"Example: \"(200, 100)\" Context: \"%s\".",
                  context);
        return false;
    }
    ++p;
    float values[DIMENSIONS];
    for (unsigned i = 0; i < DIMENSIONS; ++i) {
        p = SkipSpace(p);
        if (i) {
            if (*p != u',') {
                if (*p == u')' || *p == u'>' || !*p)
                    MarkupLog(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only "
                              u"%u dimension(s) could be parsed out. Context: \"%s\".",
                              DIMENSIONS, i, context);
                else
                    MarkupLog(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, "
                              u"but could not be found. Context: \"%s\".",
                              context);
                return false;
            }
            p = SkipSpace(p + 1);
        }
        uint32_t value;
        if (!ConvertParamUnsigned(context, &p, &value, false)) {
            MarkupLog(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                      u"dimension(s) could be parsed out. Context: \"%s\".",
                      DIMENSIONS, i, context);
            return false;
        }
        values[i] = (float)value;
    }
    p = SkipSpace(p);
    if (*p == u')') {
        ++p;
    } else if (*p != u'>' && *p) {
        MarkupLog(u"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the "
                  u"coordinate's end was not found after %u dimensions were parsed out. Context: \"%s\".",
                  DIMENSIONS, DIMENSIONS, context);
        return false;
    }
    *out = {values[0], values[1]};
    *text = p;
    return true;
}

void SkipToBreak(const char16_t** text) {
    const char16_t* p = *text;
    while (*p && !IsSpace(*p) && *p != u'>')
        ++p;
    *text = p;
}

bool ConvertParamValue(const char16_t* context, int param, const char16_t** text, TagParams* out) {
    const char16_t* p = *text;
    bool ok = false;
    switch (PARAM_KINDS[param]) {
    case ParamKind::ALIGNMENT: {
        int align;
        ok = TokenTableMatchPrefix(&GetTables().aligns, &p, &align);
        if (ok)
            out->halign = align;
        else
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".",
                      context);
        break;
    }
    case ParamKind::COORDINATES: {
        Vec2 pair;
        ok = ConvertParamCoordinateFloat(context, &p, &pair);
        if (ok)
            (param == PARAM_ART_SIZE ? out->artSize
             : param == PARAM_SIZE   ? out->size
             : param == PARAM_VIEW_POS ? out->viewPos
                                       : out->viewSize) = pair;
        else
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%s\".",
                      context);
        break;
    }
    case ParamKind::UNSIGNED:
    case ParamKind::COLOR: {
        uint32_t value;
        ok = ConvertParamUnsigned(context, &p, &value, true);
        if (ok) {
            (param == PARAM_CONSUME_V   ? out->consumeV
             : param == PARAM_FILE_ID   ? out->fileId
             : param == PARAM_TEXT_FLOW ? out->textFlow
             : param == PARAM_COLOR     ? out->color
             : param == PARAM_HOVER_COLOR ? out->hoverColor
                                          : out->value) = value;
        } else if (PARAM_KINDS[param] == ParamKind::COLOR) {
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\".", context);
        } else {
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".",
                      context);
        }
        break;
    }
    case ParamKind::TEXT: {
        unsigned length = 0;
        while (*p && *p != u'>' && length < CTL_TEXT_ML_TEXT_CHARS)
            out->text[length++] = *p++;
        out->text[length] = 0;
        ok = *p != 0;
        if (!ok)
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid text param. Context: \"%s\".", context);
        break;
    }
    }
    if (ok)
        *text = p;
    return ok;
}

// From after the tag name to its '>', which is consumed; false when the text ends first.
bool ConvertParamSeries(const char16_t* context, const char16_t** text, TagParams* out) {
    const char16_t* p = *text;
    for (;;) {
        p = SkipSpace(p);
        if (!*p || *p == u'>')
            break;
        int param;
        if (!TokenTableMatchPrefix(&GetTables().params, &p, &param)) {
            MarkupLog(u"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%s\".",
                      context);
            SkipToBreak(&p);
            continue;
        }
        if (out->Has(param)) {
            MarkupLog(u"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full "
                      u"Context: \"%s\".",
                      context);
            SkipToBreak(&p);
            continue;
        }
        if (!ConvertParamValue(context, param, &p, out)) {
            SkipToBreak(&p);
            continue;
        }
        out->given |= 1u << param;
    }
    *text = p;
    if (*p != u'>')
        return false;
    *text = p + 1;
    return true;
}

// ---- The mark-up engine

// What a run lays out goes to these routines.
class CMarkupSink {
public:
    virtual ~CMarkupSink() = default;
    // Lays out text[0, count) from the pen (cursor x, relative to rect's left; rect's top is
    // the pen line's top) within rect and returns the characters taken, with the cursor as
    // FrameLayoutText leaves it and bounds the union of the lines. False: skipped whole,
    // taking no space.
    virtual bool Snippet(const MlStyle& style, uint32_t layoutFlags, const char16_t* text, uint32_t count,
                         const float rect[4], float cursor[2], uint32_t* taken, float bounds[4]) = 0;
    // Only the layout makes image frames, so only it needs the materials.
    virtual bool WantsImages() const { return false; }
    virtual void Image(const MlStyle&, HGrMaterial, Vec2 /*position*/, Vec2 /*size*/, Vec2 /*artSize*/,
                       Vec2 /*viewPos*/, Vec2 /*viewSize*/) {}
};

struct Float {
    float bottom;
    uint32_t textFlow;
};

class CMarkup {
public:
    CMarkup(uint32_t frameId, const MlStyle& base, uint32_t layoutFlags, const float rect[4],
            const TArray<HGrMaterial>& images, CMarkupSink* sink)
        : m_base(base), m_layoutFlags(layoutFlags), m_images(images), m_sink(sink) {
        for (unsigned i = 0; i < 4; ++i)
            m_rect[i] = rect[i];
        m_fontHeight = FrameGetFontHeight(frameId);
        m_upp = FrameGetUnitsPerPixel();
        m_style = base;
        m_lineHeight = LineHeight();
        m_left = rect[0];
        m_right = rect[2];
        m_bounds[0] = m_bounds[1] = INFINITY;
        m_bounds[2] = m_bounds[3] = -INFINITY;
    }

    void Run(const char16_t* text);
    // width and height of everything laid out, {0, 0} for nothing.
    Vec2 Size() const {
        if (m_bounds[0] > m_bounds[2] || m_bounds[1] > m_bounds[3])
            return {0, 0};
        return {m_bounds[2] - m_bounds[0], m_bounds[3] - m_bounds[1]};
    }

private:
    float LineHeight() const {
        return m_style.textStyle != FRAME_TEXT_STYLE_DEFAULT ? FrameGetTextStyleHeight(m_style.textStyle)
                                                             : m_fontHeight;
    }
    float Pitch() const { return m_lineHeight + 2 * m_upp; }
    float LineTop() const { return m_rect[3] - m_penY; }
    void NewLine(float down) {
        m_penX = 0;
        m_penY += down;
    }
    void Grow(const float box[4]) {
        m_bounds[0] = std::min(m_bounds[0], box[0]);
        m_bounds[1] = std::min(m_bounds[1], box[1]);
        m_bounds[2] = std::max(m_bounds[2], box[2]);
        m_bounds[3] = std::max(m_bounds[3], box[3]);
    }
    void GrowLineBox() {
        const float box[4] = {m_left, LineTop() - m_lineHeight, m_left + m_penX, LineTop()};
        Grow(box);
    }
    bool BelowBottom() const { return LineTop() <= m_rect[1] + TOLERANCE; }
    void Restyle();
    void ApplyTag(const TagParams& tag, MlStyle* style) const;
    bool ReleaseFloats();
    void Text(const char16_t** text, uint32_t count);
    void Tag(const char16_t* context, const TagParams& tag);
    void Image(const char16_t* context, const TagParams& tag);
    void PlaceBullet(const TagParams& tag, float leftBefore);

    const MlStyle& m_base;
    uint32_t m_layoutFlags;
    const TArray<HGrMaterial>& m_images;
    CMarkupSink* m_sink;
    float m_rect[4];
    float m_fontHeight, m_upp;
    MlStyle m_style;
    float m_lineHeight;
    float m_left, m_right;
    float m_penX = 0;  // from the left edge
    float m_penY = 0;  // below the rect's top
    float m_bounds[4];
    TArray<TagParams> m_stack{RECORD_GROWTH_STEP};
    TArray<Float> m_floats;
    bool m_stopped = false;
};

void CMarkup::ApplyTag(const TagParams& tag, MlStyle* style) const {
    switch (tag.code & ~TAG_OPEN) {
    case TAG_A:
        style->inAnchor = 1;
        style->anchorId = tag.Has(PARAM_VALUE) ? (int32_t)tag.value : -1;
        if (tag.Has(PARAM_COLOR)) {
            style->linkColor = tag.color;
            uint32_t hover = tag.color & 0xff000000;
            for (unsigned shift = 0; shift < 24; shift += 8)
                hover |= std::min(((tag.color >> shift) & 0xff) + 30, 255u) << shift;
            style->linkHoverColor = hover;
        }
        if (tag.Has(PARAM_HOVER_COLOR))
            style->linkHoverColor = tag.hoverColor;
        StrCopy(style->anchorText, tag.Has(PARAM_TEXT) ? tag.text : u"", CTL_TEXT_ML_TEXT_CHARS + 1);
        break;
    case TAG_B:
        style->textEffects |= GR_FONT_BOLD;
        break;
    case TAG_C:
        style->textColor = tag.Has(PARAM_VALUE) ? tag.value : 0xffffffff;
        break;
    case TAG_FONT:
        style->textStyle = tag.Has(PARAM_VALUE) ? (int32_t)tag.value : FRAME_TEXT_STYLE_DEFAULT;
        break;
    case TAG_U:
        style->textEffects |= GR_FONT_UNDERLINE;
        break;
    case TAG_S:
        style->textEffects |= GR_FONT_STRIKE;
        break;
    case TAG_INDENT:
    case TAG_LI:
        ++style->indent;
        break;
    default:
        break;
    }
}

void CMarkup::Restyle() {
    const uint32_t oldIndent = m_style.indent;
    m_style = m_base;
    for (unsigned i = 0; i < m_stack.Count(); ++i)
        ApplyTag(m_stack[i], &m_style);
    const float indentWidth = INDENT_FONT_HEIGHTS * m_fontHeight;
    m_left += ((float)m_style.indent - (float)oldIndent) * indentWidth;
    m_lineHeight = LineHeight();
}

// Floats whose bottom the pen line has reached go; true when one went.
bool CMarkup::ReleaseFloats() {
    bool released = false;
    for (unsigned i = m_floats.Count(); i-- > 0;) {
        if (LineTop() > m_floats[i].bottom + TOLERANCE)
            continue;
        if (m_floats[i].textFlow) {
            m_left = m_rect[0] + (float)m_style.indent * INDENT_FONT_HEIGHTS * m_fontHeight;
            m_right = m_rect[2];
        }
        m_floats.DeleteOrdered(i);
        released = true;
    }
    return released;
}

void CMarkup::Text(const char16_t** text, uint32_t count) {
    const char16_t* p = *text;
    while (count && !m_stopped) {
        const bool released = ReleaseFloats();
        if (BelowBottom()) {
            m_stopped = true;
            break;
        }
        float bottom = m_rect[1];
        for (unsigned i = 0; i < m_floats.Count(); ++i)
            bottom = std::max(bottom, m_floats[i].bottom);
        // Whole pitches below the pen, so that a line that starts above the bottom is laid out whole.
        const float lines = std::max(1.0f, ceilf((LineTop() - bottom) / Pitch() - TOLERANCE));
        const float area[4] = {m_left, LineTop() - lines * Pitch(), m_right, LineTop()};
        float cursor[2] = {m_penX, 0};
        float bounds[4];
        uint32_t taken = 0;
        if (!m_sink->Snippet(m_style, m_layoutFlags, p, count, area, cursor, &taken, bounds)) {
            p += count;
            break;
        }
        taken = std::min(taken, count);
        if (!taken && m_penX == 0 && !released) {
            m_stopped = true;
            break;
        }
        if (bounds[0] <= bounds[2] && bounds[1] <= bounds[3])
            Grow(bounds);
        if (taken) {
            m_penX = cursor[0];
            m_penY -= cursor[1];
        }
        GrowLineBox();
        p += taken;
        count -= taken;
        if (count || !taken || p[-1] == 10)
            NewLine(Pitch());
    }
    *text = p;
}

void CMarkup::PlaceBullet(const TagParams& tag, float leftBefore) {
    if (!s_bullet.material) {
        // The interface sets the bullet at start-up; without one the items go without.
        if (!s_bulletMissingLogged)
            LogWrite(LOG_TYPE_ERROR, "CtlTextMl: a list item was laid out while no bullet is set; no bullet drawn.");
        s_bulletMissingLogged = true;
        return;
    }
    const Vec2 size = tag.Has(PARAM_SIZE) ? tag.size : s_bullet.viewSize;
    const Vec2 position = {leftBefore + INDENT_FONT_HEIGHTS * m_fontHeight - 0.5f * m_fontHeight - size.x +
                               s_bullet.offset.x,
                           LineTop() - size.y + s_bullet.offset.y};
    const float box[4] = {position.x, position.y, position.x + size.x, position.y + size.y};
    Grow(box);
    m_sink->Image(m_style, s_bullet.material, position, size, s_bullet.artSize, s_bullet.viewPos,
                  s_bullet.viewSize);
}

void CMarkup::Image(const char16_t* context, const TagParams& tag) {
    if (!tag.Has(PARAM_SIZE)) {
        MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. "
                  u"Example: \"size=(32,32)\" Context: \"%s\".",
                  context);
        return;
    }
    if (tag.Has(PARAM_VIEW_SIZE) && !tag.Has(PARAM_ART_SIZE))
        MarkupLog(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also "
                  u"specifying the artwork size. Context: \"%s\".",
                  context);
    const Vec2 size = tag.size;
    const Vec2 artSize = tag.Has(PARAM_ART_SIZE) ? tag.artSize : size;
    const Vec2 viewSize = tag.Has(PARAM_VIEW_SIZE) ? tag.viewSize : size;
    const Vec2 viewPos = tag.Has(PARAM_VIEW_POS) ? tag.viewPos : Vec2{0, 0};
    if (size.x <= 0 || size.y <= 0 || artSize.x <= 0 || artSize.y <= 0 || viewSize.x <= 0 || viewSize.y <= 0) {
        MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. "
                  u"Context: \"%s\".",
                  context);
        return;
    }
    HGrMaterial material = nullptr;
    bool ownMaterial = false;
    if (tag.Has(PARAM_VALUE)) {
        if (tag.Has(PARAM_FILE_ID))
            MarkupLog(u"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index "
                      u"and a file ID. Only one will be used. Context: \"%s\".",
                      context);
        const uint32_t count = m_images.Count();
        if (tag.value >= count) {
            MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image "
                      u"filenames have been specified (max image index = %u). Context: \"%s\".",
                      tag.value, count, count ? count - 1 : 0, context);
            return;
        }
        material = m_images[tag.value];
    } else if (tag.Has(PARAM_FILE_ID)) {
        if (!FileArchiveHasFile(nullptr, tag.fileId, 0)) {
            MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist "
                      u"in this client's archive. Context: \"%s\".",
                      tag.fileId, context);
            return;
        }
        if (m_sink->WantsImages()) {
            char16_t path[FILE_ID_MAX_PATH];
            MakeArchiveFilePath(path, tag.fileId);
            HGrTexture texture = GrTextureCreateFromFile(path, TEXTURE_FLAGS);
            if (!texture) {
                MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not "
                          u"exist in this client's archive. Context: \"%s\".",
                          tag.fileId, context);
                return;
            }
            const uint32_t op = IMAGE_TEX_OP, flags = IMAGE_TEX_FLAGS;
            material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
            HandleClose(texture);
            ownMaterial = true;
        }
    } else {
        MarkupLog(u"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be "
                  u"specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%s\".",
                  context);
        return;
    }

    if (m_penX > 0) {
        NewLine(Pitch());
        ReleaseFloats();
    }
    const float top = LineTop();
    const int32_t align = tag.Has(PARAM_HALIGN) ? tag.halign : ALIGN_LEFT;
    float x = m_left;
    if (align == ALIGN_RIGHT)
        x = m_right - size.x;
    else if (align == ALIGN_CENTER)
        x = (m_left + m_right) / 2 - size.x / 2;
    const Vec2 position = {x, top - size.y};
    const float box[4] = {position.x, position.y, position.x + size.x, top};
    Grow(box);
    m_sink->Image(m_style, material, position, size, artSize, viewPos, viewSize);
    if (ownMaterial)
        HandleCloseOptional(material);

    const uint32_t consumeV = tag.Has(PARAM_CONSUME_V) ? tag.consumeV : 0;
    if (align == ALIGN_CENTER || consumeV) {
        m_penX = 0;
        m_penY = m_rect[3] - position.y;
        return;
    }
    if (align == ALIGN_LEFT)
        m_left = position.x + size.x;
    else
        m_right = position.x;
    m_penX = 0;
    m_floats.Add({position.y, tag.Has(PARAM_TEXT_FLOW) ? tag.textFlow : 1});
}

void CMarkup::Tag(const char16_t* context, const TagParams& tag) {
    // Bullets and images go by the edges of the line the pen is on.
    ReleaseFloats();
    if (tag.code & TAG_CLOSE) {
        const uint32_t open = tag.code & ~TAG_CLOSE;
        for (unsigned i = m_stack.Count(); i-- > 0;) {
            if (m_stack[i].code == open) {
                m_stack.DeleteOrdered(i);
                Restyle();
                break;
            }
        }
        return;
    }
    if (tag.code & TAG_OPEN) {
        if ((tag.code & ~TAG_OPEN) == TAG_LI && m_penX > 0) {
            NewLine(Pitch());
            ReleaseFloats();
        }
        const float leftBefore = m_left;
        m_stack.Add(tag);
        Restyle();
        if ((tag.code & ~TAG_OPEN) == TAG_LI)
            PlaceBullet(tag, leftBefore);
        return;
    }
    switch (tag.code) {
    case TAG_BR:
        NewLine(Pitch());
        break;
    case TAG_BRX:
        NewLine(FrameRoundUpToPixel(1.5f * m_lineHeight));
        break;
    case TAG_P:
        NewLine(2 * m_lineHeight);
        break;
    case TAG_IMG:
        Image(context, tag);
        break;
    default:
        break;
    }
}

void CMarkup::Run(const char16_t* text) {
    const char16_t* p = text;
    uint32_t literal = 0;
    bool literalToEnd = false;
    while (*p && !m_stopped) {
        if (literal || literalToEnd || *p != u'<') {
            uint32_t count = 0;
            if (literal || literalToEnd) {
                const uint32_t remaining = StrLen(p);
                count = literalToEnd ? remaining : std::min(literal, remaining);
            } else {
                while (p[count] && p[count] != u'<')
                    ++count;
            }
            const char16_t* start = p;
            Text(&p, count);
            if (literal)
                literal -= std::min(literal, (uint32_t)(p - start));
            continue;
        }
        const char16_t* context = p;
        int code;
        if (!TokenTableMatchPrefix(&GetTables().tags, &p, &code)) {
            MarkupLog(u"CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"%s\".", context);
            while (*p && *p != u'>')
                ++p;
            if (*p) {
                ++p;
                continue;
            }
            p = context;
            literalToEnd = true;
            continue;
        }
        TagParams tag = {};
        tag.code = (uint32_t)code;
        if (!ConvertParamSeries(context, &p, &tag)) {
            // An unclosed tag ends the mark-up: what follows is shown as it stands.
            MarkupLog(u"CtlTextMl::Markup() ERROR: A tag is not closed; the rest is shown as text. Context: \"%s\".",
                      context);
            p = context;
            literalToEnd = true;
            continue;
        }
        if (tag.code == TAG_QUOTE) {
            if (tag.Has(PARAM_VALUE))
                literal = tag.value;
            else
                literalToEnd = true;
        } else {
            Tag(context, tag);
        }
        GrowLineBox();
    }
}

// ---- The control

struct CtlTextMlState {
    CtlTextStore store;
    uint32_t decodeHook = 0;
    uint32_t frameId = 0;
    MlStyle base{};
    TArray<CtlTextMlAnchor> anchors{ANCHOR_GROWTH_STEP};
    TArray<AnchorParam*> anchorParams{RECORD_GROWTH_STEP};
    TArray<HGrMaterial> images{RECORD_GROWTH_STEP};
};

uint32_t SnippetLayoutFlags(uint32_t style) {
    return style & CTL_TEXT_ML_STYLE_SINGLE_LINE ? (uint32_t)FRAME_TEXT_SINGLE_LINE : 0u;
}

// Lays a snippet out for measuring (and, with models, drawing); anchors measure with their
// link effects, as their buttons draw them.
bool LayOut(uint32_t frameId, const MlStyle& style, uint32_t layoutFlags, const char16_t* text, uint32_t count,
            const float rect[4], float cursor[2], uint32_t* taken, float bounds[4], TArray<TextLineData>* lines,
            bool draw) {
    TextLayoutParams params = {TEXT_LAYOUT_BOUNDS | TEXT_LAYOUT_CHARS | TEXT_LAYOUT_CURSOR, bounds, taken, lines,
                               cursor};
    if (lines)
        params.flags |= TEXT_LAYOUT_LINE_DATA;
    const uint32_t effects = style.inAnchor ? style.linkEffects : style.textEffects;
    if (draw)
        FrameSetContentText(frameId, text, (int32_t)count, rect, layoutFlags, style.textStyle, effects,
                            style.textColor, &params, nullptr, TEXT_LAYER);
    else
        FrameBuildTextModels(frameId, text, (int32_t)count, rect, layoutFlags, style.textStyle, effects, 0,
                             &params, nullptr);
    return true;
}

// draw: the content build, which draws the text outside anchors (their buttons draw theirs).
class CMeasureSink : public CMarkupSink {
public:
    CMeasureSink(uint32_t frameId, bool extract, bool draw = false)
        : m_frameId(frameId), m_extract(extract), m_draw(draw) {}
    bool Snippet(const MlStyle& style, uint32_t flags, const char16_t* text, uint32_t count, const float rect[4],
                 float cursor[2], uint32_t* taken, float bounds[4]) override {
        if (style.inAnchor && m_extract)
            return false;
        return LayOut(m_frameId, style, flags, text, count, rect, cursor, taken, bounds, nullptr,
                      m_draw && !style.inAnchor);
    }

private:
    uint32_t m_frameId;
    bool m_extract;
    bool m_draw;
};

class CCollectSink : public CMarkupSink {
public:
    explicit CCollectSink(TArray<CtlTextMlAnchor>* anchors) : m_anchors(anchors) {}
    bool Snippet(const MlStyle& style, uint32_t, const char16_t* text, uint32_t count, const float*, float*,
                 uint32_t*, float*) override {
        if (!style.inAnchor)
            return false;
        CtlTextMlAnchor record = {style.anchorId, {}};
        StrCopy(record.text, text, std::min(count, CTL_TEXT_ML_TEXT_CHARS) + 1);
        m_anchors->Add(record);
        return false;
    }

private:
    TArray<CtlTextMlAnchor>* m_anchors;
};

class CLayoutSink : public CMarkupSink {
public:
    CLayoutSink(CtlTextMlState* state, uint32_t style) : m_state(state), m_style(style) {}
    bool Snippet(const MlStyle& style, uint32_t flags, const char16_t* text, uint32_t count, const float rect[4],
                 float cursor[2], uint32_t* taken, float bounds[4]) override {
        const uint32_t frameId = m_state->frameId;
        if (!style.inAnchor)
            return LayOut(frameId, style, flags, text, count, rect, cursor, taken, bounds, nullptr, false);
        if (m_style & CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS)
            return false;
        TArray<TextLineData> lines;
        LayOut(frameId, style, flags, text, count, rect, cursor, taken, bounds, &lines, false);
        for (unsigned i = 0; i < lines.Count(); ++i) {
            const TextLineData& line = lines[i];
            if (!line.drawn)
                continue;
            AnchorParam* param = (AnchorParam*)PoolAlloc(&s_anchorPool.pool, sizeof(AnchorParam),
                                                         "CtlTextMl::AnchorParam");
            param->anchorId = style.anchorId;
            StrCopy(param->text, style.anchorText, CTL_TEXT_ML_TEXT_CHARS + 1);
            m_state->anchorParams.Add(param);
            const uint32_t buttonStyle =
                m_style & CTL_TEXT_ML_STYLE_ANCHOR_ON_PRESS ? (uint32_t)CTL_TEXT_BTN_STYLE_NOTIFY_ON_PRESS : 0u;
            const uint32_t button = FrameCreate(frameId, buttonStyle, CHILD_ANCHOR_BUTTON, CtlTextBtnProc, 0, nullptr);
            FrameSetUserData(button, (uintptr_t)param);
            if (style.textStyle != FRAME_TEXT_STYLE_DEFAULT)
                FrameSetTextStyle(button, style.textStyle);
            CtlTextBtnSetText(button, line.text, line.drawn);
            FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_COLOR, (uintptr_t)&style.linkColor, 0);
            FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_HOVER_COLOR, (uintptr_t)&style.linkHoverColor, 0);
            FrameSendMessage(button, CTL_TEXT_BTN_MSG_SET_EFFECTS, (uintptr_t)&style.linkEffects, 0);
            FrameSetRect(button, {line.rect[0], line.rect[1]},
                         {line.rect[2] - line.rect[0], line.rect[3] - line.rect[1]});
        }
        return true;
    }
    bool WantsImages() const override { return true; }
    void Image(const MlStyle& style, HGrMaterial material, Vec2 position, Vec2 size, Vec2 artSize, Vec2 viewPos,
               Vec2 viewSize) override {
        const uint32_t frameId = m_state->frameId;
        const uint32_t image =
            FrameCreate(frameId, 0, style.inAnchor ? CHILD_ANCHOR_IMAGE : CHILD_IMAGE, CtlImgProc, 0, nullptr);
        if (style.inAnchor) {
            FrameSetMouseFlags(image, ANCHOR_IMAGE_MOUSE_FLAGS, 0);
            FrameSetUserData(image, (uintptr_t)(uint32_t)style.anchorId);
        }
        CtlImgSetTexture(image, material, size, {viewSize.x / artSize.x, viewSize.y / artSize.y},
                         {viewPos.x / artSize.x, viewPos.y / artSize.y});
        FrameSetRect(image, position, size);
    }

private:
    CtlTextMlState* m_state;
    uint32_t m_style;
};

MlStyle DefaultStyle() {
    MlStyle style = {};
    style.anchorId = -1;
    style.linkColor = 0xff64beeb;
    style.linkEffects = GR_FONT_UNDERLINE;
    style.linkHoverColor = 0xff78d2ff;
    style.textStyle = FRAME_TEXT_STYLE_DEFAULT;
    return style;
}

class CReportSink : public CMeasureSink {
public:
    CReportSink(uint32_t frameId, bool extract, ICtlTextMlPieceProc proc, uintptr_t user)
        : CMeasureSink(frameId, extract), m_proc(proc), m_user(user) {}
    bool Snippet(const MlStyle& style, uint32_t flags, const char16_t* text, uint32_t count, const float rect[4],
                 float cursor[2], uint32_t* taken, float bounds[4]) override {
        if (!CMeasureSink::Snippet(style, flags, text, count, rect, cursor, taken, bounds))
            return false;
        ICtlTextMlPiece piece = Piece(style, false);
        piece.text = text;
        piece.count = *taken;
        for (unsigned i = 0; i < 4; ++i)
            piece.rect[i] = bounds[i];
        piece.cursor[0] = cursor[0];
        piece.cursor[1] = cursor[1];
        m_proc(m_user, piece);
        return true;
    }
    bool WantsImages() const override { return true; }
    void Image(const MlStyle& style, HGrMaterial, Vec2 position, Vec2 size, Vec2, Vec2, Vec2) override {
        ICtlTextMlPiece piece = Piece(style, true);
        const float rect[4] = {position.x, position.y, position.x + size.x, position.y + size.y};
        for (unsigned i = 0; i < 4; ++i)
            piece.rect[i] = rect[i];
        m_proc(m_user, piece);
    }

private:
    static ICtlTextMlPiece Piece(const MlStyle& style, bool image) {
        ICtlTextMlPiece piece = {};
        piece.image = image;
        piece.color = style.inAnchor ? style.linkColor : style.textColor;
        piece.hoverColor = style.linkHoverColor;
        piece.effects = style.inAnchor ? style.linkEffects : style.textEffects;
        piece.textStyle = style.textStyle;
        piece.inAnchor = style.inAnchor != 0;
        piece.anchorId = style.anchorId;
        return piece;
    }

    ICtlTextMlPieceProc m_proc;
    uintptr_t m_user;
};

CtlTextMlState* State(const FrameMsgHdr& hdr) {
    return hdr.param ? (CtlTextMlState*)*hdr.param : nullptr;
}

void FreeAnchorParams(CtlTextMlState* state) {
    for (unsigned i = 0; i < state->anchorParams.Count(); ++i)
        PoolFree(&s_anchorPool.pool, state->anchorParams[i]);
    state->anchorParams.SetCount(0);
}

void CloseImages(CtlTextMlState* state) {
    for (unsigned i = 0; i < state->images.Count(); ++i)
        HandleCloseOptional(state->images[i]);
    state->images.SetCount(0);
}

void Relayout(uint32_t frameId) {
    FrameInvalidateLayout(frameId);
    FrameUpdateLayout(frameId);
    FrameInvalidate(frameId);
}

template <typename T>
void SetBaseValue(uint32_t frameId, T* stored, T value) {
    if (*stored == value)
        return;
    *stored = value;
    Relayout(frameId);
}

void Decoded(const FrameMsgHdr& hdr, CtlTextMlState* state, const FrameTextDecoded& decoded) {
    CtlTextStore& store = state->store;
    if (!store.Resolve(decoded.text))
        return;
    const uint32_t frameId = hdr.frameId;
    if (state->decodeHook) {
        TArray<char16_t> copy;
        ICtlTextCopyOut(&copy, store.Shown());
        FrameNotify(frameId, CTL_TEXT_ML_NOTIFY_DECODE_HOOK, 0, (uintptr_t)&copy);
        if (!FrameIsValid(frameId))
            return;
        // The parent may have left the array without its terminator.
        if (!copy.Count() || copy[copy.Count() - 1])
            copy.Add(u'\0');
        store.m_text.SetCount((unsigned)store.m_textResolvedOffset);
        store.m_text.Add(copy.Ptr(), StrLen(copy.Ptr()) + 1);
    }
    Relayout(frameId);
    FrameNotify(frameId, CTL_TEXT_ML_NOTIFY_DECODED, (uintptr_t)(uint32_t)decoded.index, 0);
    if (!FrameIsValid(frameId) || !FrameTestStyles(frameId, CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS) ||
        !store.Shown())
        return;
    state->anchors.SetCount(0);
    CCollectSink sink(&state->anchors);
    const FrameBox client = FrameGetClientRect(frameId);
    const float rect[4] = {0, 0, std::max(client.x1 - client.x0, 0.0f), FRAME_MEASURE_UNBOUNDED};
    CMarkup markup(frameId, state->base, 0, rect, state->images, &sink);
    markup.Run(store.Shown());
    const CtlTextMlAnchorList list = {state->anchors.Ptr(), state->anchors.Count()};
    FrameNotify(frameId, CTL_TEXT_ML_NOTIFY_ANCHORS, (uintptr_t)&list, 0);
}

uint32_t FindAnchorButton(uint32_t frameId, int32_t anchorId, uint32_t after) {
    for (uint32_t child = FrameGetRelative(frameId, after ? FRAME_RELATION_NEXT_SIBLING : FRAME_RELATION_FIRST_CHILD,
                                           after);
         child; child = FrameGetRelative(frameId, FRAME_RELATION_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) != CHILD_ANCHOR_BUTTON)
            continue;
        const AnchorParam* param = (const AnchorParam*)FrameGetUserData(child);
        if (param && param->anchorId == anchorId)
            return child;
    }
    return 0;
}

void GetAnchorText(uint32_t frameId, const CtlTextMlAnchorQuery& query, char16_t* buffer) {
    if (!query.charCount)
        return;
    buffer[0] = 0;
    uint32_t length = 0;
    for (uint32_t button = FindAnchorButton(frameId, query.anchorId, 0); button && length + 1 < query.charCount;
         button = FindAnchorButton(frameId, query.anchorId, button)) {
        CtlTextBtnGetText(button, buffer + length, query.charCount - length);
        length += StrLen(buffer + length);
    }
}

}  // namespace

uint32_t CtlTextMlProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        // The frame's only class: nothing below it.
        *((const FrameClassCreate*)wparam)->baseProc = nullptr;
        return 0;
    case FRAME_MSG_CREATE: {
        CTL_CHECK(!*hdr.param, "!*hdr.param");
        CtlTextMlState* state = new CtlTextMlState;
        *hdr.param = (uintptr_t)state;
        state->frameId = hdr.frameId;
        state->base = DefaultStyle();
        if (const char16_t* coded = (const char16_t*)*(const uintptr_t*)wparam)
            state->store.SetCoded(hdr.frameId, coded);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        FrameSetGamepadFlags(hdr.frameId, 0, GAMEPAD_FLAGS_CLEARED);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (CtlTextMlState* state = State(hdr)) {
            FreeAnchorParams(state);
            CloseImages(state);
            delete state;
        }
        *hdr.param = 0;
        return 0;
    default:
        break;
    }

    CtlTextMlState* state = State(hdr);
    if (!state)
        return 0;
    CtlTextStore& store = state->store;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (!(msg.layers & TEXT_LAYER_MASK) || !store.Shown())
            return 0;
        CMeasureSink sink(frameId, hdr.style & CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS, true);
        const float rect[4] = {0, 0, msg.width, msg.height};
        CMarkup markup(frameId, state->base, SnippetLayoutFlags(hdr.style), rect, state->images, &sink);
        markup.Run(store.Shown());
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FreeAnchorParams(state);
        FrameDestroyChildren(frameId);
        if (!store.Shown())
            return 0;
        CLayoutSink sink(state, hdr.style);
        const float rect[4] = {0, 0, msg.clientWidth, msg.clientHeight};
        CMarkup markup(frameId, state->base, SnippetLayoutFlags(hdr.style), rect, state->images, &sink);
        markup.Run(store.Shown());
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (!store.Shown()) {
            *msg.size = {0, 0};
            return 0;
        }
        CMeasureSink sink(frameId, hdr.style & CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS);
        const float rect[4] = {0, 0, msg.width, msg.height};
        CMarkup markup(frameId, state->base, SnippetLayoutFlags(hdr.style), rect, state->images, &sink);
        markup.Run(store.Shown());
        *msg.size = markup.Size();
        return 0;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == CHILD_ANCHOR_BUTTON && n.code == CTL_TEXT_BTN_NOTIFY_CLICKED) {
            const AnchorParam* param = (const AnchorParam*)FrameGetUserData(n.frameId);
            if (param)
                FrameNotify(frameId, CTL_TEXT_ML_NOTIFY_ANCHOR, (uintptr_t)(uint32_t)param->anchorId, n.param);
        } else if (n.childCode == CHILD_ANCHOR_IMAGE && n.code == CTL_IMG_NOTIFY_MOUSE_DOWN) {
            FrameNotify(frameId, CTL_TEXT_ML_NOTIFY_ANCHOR, FrameGetUserData(n.frameId), n.param);
        }
        return 0;
    }
    case FRAME_MSG_TEXT_DECODED:
        Decoded(hdr, state, *(const FrameTextDecoded*)wparam);
        return 0;
    case FRAME_MSG_LANGUAGE:
        if (store.m_textResolvedOffset > 0) {
            const int32_t index = wparam ? (int32_t)((const FrameLanguageMsg*)wparam)->flag : 0;
            store.m_text.SetCount((unsigned)store.m_textResolvedOffset);
            store.m_textResolvedOffset = -1;
            FrameDecodeText(frameId, store.m_text.Ptr(), index);
        }
        return 0;
    case FRAME_MSG_TEXT_STYLE:
        Relayout(frameId);
        return 0;
    case CTL_TEXT_ML_MSG_REDECODE:
        if (state->decodeHook)
            store.Redecode(frameId);
        return 0;
    case CTL_TEXT_ML_MSG_GET_ANCHOR_TEXT:
        CTL_CHECK(lparam, "decodedText");
        GetAnchorText(frameId, *(const CtlTextMlAnchorQuery*)wparam, (char16_t*)lparam);
        return 0;
    case CTL_TEXT_ML_MSG_GET_ANCHOR_PARAM_TEXT: {
        CTL_CHECK(lparam, "buffer");
        const CtlTextMlAnchorQuery& query = *(const CtlTextMlAnchorQuery*)wparam;
        if (!query.charCount)
            return 0;
        const uint32_t button = FindAnchorButton(frameId, query.anchorId, 0);
        const AnchorParam* param = button ? (const AnchorParam*)FrameGetUserData(button) : nullptr;
        StrCopy((char16_t*)lparam, param ? param->text : u"", query.charCount);
        return 0;
    }
    case CTL_TEXT_ML_MSG_GET_TEXT:
        ICtlTextCopyOut((TArray<char16_t>*)lparam, store.Shown());
        return 0;
    case CTL_TEXT_ML_MSG_GET_CODED_TEXT:
        ICtlTextCopyOut((TArray<char16_t>*)lparam, store.Coded());
        return 0;
    case CTL_TEXT_ML_MSG_SET_LINK_COLOR:
        SetBaseValue(frameId, &state->base.linkColor, *(const uint32_t*)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_LINK_EFFECTS:
        SetBaseValue(frameId, &state->base.linkEffects, (uint32_t)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_LINK_HOVER_COLOR:
        SetBaseValue(frameId, &state->base.linkHoverColor, *(const uint32_t*)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_TEXT_COLOR:
        SetBaseValue(frameId, &state->base.textColor, *(const uint32_t*)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_DECODE_HOOK:
        state->decodeHook = wparam ? 1 : 0;
        return 0;
    case CTL_TEXT_ML_MSG_SET_EFFECTS:
        SetBaseValue(frameId, &state->base.textEffects, (uint32_t)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_CODED_TEXT:
        CTL_CHECK(wparam, "codedText");
        CloseImages(state);
        store.SetCoded(frameId, (const char16_t*)wparam);
        return 0;
    case CTL_TEXT_ML_MSG_SET_CODED_TEXT_IMAGES: {
        const CtlTextMlImages& msg = *(const CtlTextMlImages*)wparam;
        CTL_CHECK(msg.codedText, "msg.codedText");
        CTL_CHECK(!(msg.imageCount && !msg.imageFilenames), "!(msg.imageCount && !msg.imageFilenames)");
        CloseImages(state);
        for (uint32_t i = 0; i < msg.imageCount; ++i) {
            CTL_CHECK(msg.imageFilenames[i], "filename");
            HGrTexture texture = GrTextureCreateFromFile(msg.imageFilenames[i], TEXTURE_FLAGS);
            CTL_CHECK(texture, "texture");
            const uint32_t op = IMAGE_TEX_OP, flags = IMAGE_TEX_FLAGS;
            HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
            HandleClose(texture);
            CTL_CHECK(material, "material");
            state->images.Add(material);
        }
        store.SetCoded(frameId, msg.codedText);
        return 0;
    }
    default:
        break;
    }
    return 0;
}

void CtlTextMlRedecode(uint32_t frameId) {
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_REDECODE, 0, 0);
}

void CtlTextMlGetAnchorText(uint32_t frameId, int32_t anchorId, char16_t* buffer, uint32_t charCount) {
    CtlTextMlAnchorQuery query = {anchorId, charCount};
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_GET_ANCHOR_TEXT, (uintptr_t)&query, (uintptr_t)buffer);
}

void CtlTextMlGetAnchorParamText(uint32_t frameId, int32_t anchorId, char16_t* buffer, uint32_t charCount) {
    CtlTextMlAnchorQuery query = {anchorId, charCount};
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_GET_ANCHOR_PARAM_TEXT, (uintptr_t)&query, (uintptr_t)buffer);
}

void CtlTextMlGetDecodedText(uint32_t frameId, TArray<char16_t>* decodedText) {
    CTL_CHECK(decodedText, "decodedText");
    ICtlTextCopyOut(decodedText, nullptr);
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_GET_TEXT, 0, (uintptr_t)decodedText);
}

void CtlTextMlGetCodedText(uint32_t frameId, TArray<char16_t>* codedText) {
    CTL_CHECK(codedText, "codedText");
    ICtlTextCopyOut(codedText, nullptr);
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_GET_CODED_TEXT, 0, (uintptr_t)codedText);
}

void CtlTextMlSetLinkHoverColor(uint32_t frameId, uint32_t color) {
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_SET_LINK_HOVER_COLOR, (uintptr_t)&color, 0);
}

void CtlTextMlSetDecodeHook(uint32_t frameId, uintptr_t value) {
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_SET_DECODE_HOOK, value, 0);
}

void CtlTextMlSetEffects(uint32_t frameId, uint32_t effects) {
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_SET_EFFECTS, effects, 0);
}

void CtlTextMlSetCodedText(uint32_t frameId, const char16_t* codedText) {
    CTL_CHECK(codedText, "codedText");
    FrameSendMessage(frameId, CTL_TEXT_ML_MSG_SET_CODED_TEXT, (uintptr_t)codedText, 0);
}

void CtlTextMlSetBullet(const char16_t* filename, Vec2 artSize, Vec2 viewPos, Vec2 viewSize, Vec2 offset) {
    HandleCloseOptional(s_bullet.material);
    s_bullet = Bullet();
    if (!filename)
        return;
    HGrTexture texture = GrTextureCreateFromFile(filename, TEXTURE_FLAGS);
    CTL_CHECK(texture, "texture");
    const uint32_t op = IMAGE_TEX_OP, flags = BULLET_TEX_FLAGS;
    s_bullet.material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HandleClose(texture);
    CTL_CHECK(s_bullet.material, "material");
    s_bullet.artSize = artSize;
    s_bullet.viewPos = viewPos;
    s_bullet.viewSize = viewSize;
    s_bullet.offset = offset;
}

Vec2 ICtlTextMlMarkup(uint32_t frameId, const char16_t* text, const float rect[4], uint32_t style,
                      const TArray<HGrMaterial>* images, ICtlTextMlPieceProc proc, uintptr_t user) {
    CTL_CHECK(text, "text");
    const TArray<HGrMaterial> none;
    const MlStyle base = DefaultStyle();
    CReportSink sink(frameId, style & CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS, proc, user);
    CMarkup markup(frameId, base, SnippetLayoutFlags(style), rect, images ? *images : none, &sink);
    markup.Run(text);
    return markup.Size();
}
