#include "Engine/Controls/CtlTextMl.h"

#include "Base/Rtl/StrFormat.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Gr/Fnt/FntConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Piece {
    bool image;
    std::u16string text;
    uint32_t color, hoverColor, effects;
    bool inAnchor;
    int32_t anchorId;
    float rect[4];
};

std::u16string Str(const char16_t* text) {
    return text ? std::u16string(text) : u"";
}

class CtlTextMlMarkup : public ControlFixture {
protected:
    static constexpr float WIDTH = 400;

    // The engine over a rect of the width from y = 1000 down to 0.
    std::vector<Piece> Run(const char16_t* text, float width = WIDTH, uint32_t style = 0, unsigned images = 0) {
        TArray<HGrMaterial> materials;
        for (unsigned i = 0; i < images; ++i)
            materials.Add(nullptr);
        std::vector<Piece> pieces;
        const float rect[4] = {0, 0, width, TOP};
        m_size = ICtlTextMlMarkup(
            m_parent, text, rect, style, &materials,
            [](uintptr_t user, const ICtlTextMlPiece& p) {
                Piece piece = {p.image, p.image ? u"" : std::u16string(p.text, p.count), p.color, p.hoverColor,
                               p.effects, p.inAnchor, p.anchorId, {p.rect[0], p.rect[1], p.rect[2], p.rect[3]}};
                ((std::vector<Piece>*)user)->push_back(piece);
            },
            (uintptr_t)&pieces);
        return pieces;
    }
    Vec2 Size(const char16_t* text, float width = WIDTH, uint32_t style = 0) {
        Run(text, width, style);
        return m_size;
    }
    static std::u16string Joined(const std::vector<Piece>& pieces) {
        std::u16string text;
        for (const Piece& piece : pieces)
            text += piece.text;
        return text;
    }
    static const Piece* Find(const std::vector<Piece>& pieces, const std::u16string& text) {
        for (const Piece& piece : pieces)
            if (!piece.image && piece.text == text)
                return &piece;
        return nullptr;
    }
    static std::vector<Piece> Images(const std::vector<Piece>& pieces) {
        std::vector<Piece> images;
        for (const Piece& piece : pieces)
            if (piece.image)
                images.push_back(piece);
        return images;
    }
    // Whether every fragment appears in one of the log lines since the last call, and how
    // many lines there were.
    std::vector<std::u16string> Logged() { return LogLines(); }
    static bool Contains(const std::vector<std::u16string>& lines, const std::u16string& fragment) {
        for (const std::u16string& line : lines)
            if (line.find(fragment) != std::u16string::npos)
                return true;
        return false;
    }

    static constexpr float TOP = 1000;
    Vec2 m_size = {};
};

}  // namespace

TEST_F(CtlTextMlMarkup, ColoursByNameHexAndNumberAndTheirErrors) {
    struct Case {
        const char16_t* markup;
        uint32_t color;
        std::vector<std::u16string> logged;
    };
    const Case cases[] = {
        {u"<c=@ItemRare>rare</c>", 0xffffd24f, {}},
        {u"<c=@itemrare>rare</c>", 0xffffd24f, {}},
        {u"<C=@ITEMRARE>rare</C>", 0xffffd24f, {}},
        {u"<c=@Warning>rare</c>", 0xffed0002, {}},
        {u"<c=#32F00d>rare</c>", 0xff32f00d, {}},
        {u"<c=0x80102030>rare</c>", 0x80102030, {}},
        {u"<c=#12345>rare</c>", 0xffffffff,
         {u"ConvertParamUnsigned() ERROR: A non-hex character", u"ConvertParamSeries() ERROR: Invalid unsigned integer"}},
        {u"<c=@NoSuchColour>rare</c>", 0xffffffff, {u"Invalid unsigned integer"}},
        {u"<c>rare</c>", 0xffffffff, {}},
        {u"<c=@Quest><c=@ItemRare></c>rare</c>", 0xff00ff00, {}},  // the inner span closed again
        {u"rare", 0, {}},                                          // alpha 0: the frame's style
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup);
        const Piece* rare = Find(pieces, u"rare");
        ASSERT_NE(rare, nullptr) << testing::PrintToString(std::u16string(c.markup));
        EXPECT_EQ(rare->color, c.color) << testing::PrintToString(std::u16string(c.markup));
        const std::vector<std::u16string> lines = Logged();
        EXPECT_EQ(lines.size(), c.logged.size()) << testing::PrintToString(std::u16string(c.markup));
        for (const std::u16string& fragment : c.logged)
            EXPECT_TRUE(Contains(lines, fragment)) << testing::PrintToString(fragment);
        // The message ends right after the context's first '>'.
        for (const std::u16string& line : lines)
            EXPECT_EQ(line.back(), u'>') << testing::PrintToString(line);
    }
}

TEST_F(CtlTextMlMarkup, SpansNestAndCloseTheTopmostOfTheirKind) {
    struct Case {
        const char16_t* markup;
        std::vector<std::pair<std::u16string, uint32_t>> effects;
    };
    const uint32_t B = GR_FONT_BOLD, U = GR_FONT_UNDERLINE, S = GR_FONT_STRIKE;
    const Case cases[] = {
        {u"<b><u>x</b>y</u>z", {{u"x", B | U}, {u"y", U}, {u"z", 0}}},
        {u"</b>x<b>y", {{u"x", 0}, {u"y", B}}},
        {u"<s>x</s>y", {{u"x", S}, {u"y", 0}}},
        {u"<b>x<b>y</b>z</b>w", {{u"x", B}, {u"y", B}, {u"z", B}, {u"w", 0}}},
        {u"<u><s>x</u>y</s>", {{u"x", U | S}, {u"y", S}}},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup);
        ASSERT_EQ(pieces.size(), c.effects.size()) << testing::PrintToString(std::u16string(c.markup));
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].text, c.effects[i].first);
            EXPECT_EQ(pieces[i].effects, c.effects[i].second) << testing::PrintToString(pieces[i].text);
        }
    }
    EXPECT_TRUE(Logged().empty());
}

TEST_F(CtlTextMlMarkup, AnchorsCarryTheirIdAndLinkColours) {
    struct Case {
        const char16_t* markup;
        int32_t anchorId;
        uint32_t color, hoverColor;
    };
    const Case cases[] = {
        {u"<a=7 color=#102030>go</a>", 7, 0xff102030, 0xff2e3e4e},
        {u"<a>go</a>", -1, 0xff64beeb, 0xff78d2ff},
        {u"<a=3 color=#f0e0ff>go</a>", 3, 0xfff0e0ff, 0xfffffeff},  // each channel stops at 255
        {u"<a=3 hoverColor=#010203 color=#102030>go</a>", 3, 0xff102030, 0xff010203},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_TRUE(pieces[0].inAnchor);
        EXPECT_EQ(pieces[0].anchorId, c.anchorId);
        EXPECT_EQ(pieces[0].color, c.color);
        EXPECT_EQ(pieces[0].hoverColor, c.hoverColor);
        EXPECT_EQ(pieces[0].effects, (uint32_t)GR_FONT_UNDERLINE);
    }
    const std::vector<Piece> after = Run(u"<a=1>in</a>out");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FALSE(after[1].inAnchor);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(CtlTextMlMarkup, QuotesAreLiteralForTheirLength) {
    struct Case {
        const char16_t* markup;
        std::u16string shown;
        bool bold;  // some of it
    };
    const Case cases[] = {
        {u"<quote=5><b>x</b>", u"<b>x</b>", false},  // the remaining "/b>" holds no tag
        {u"<quote=3><b>x</b>y", u"<b>xy", false},  // the closing tag finds no open span
        {u"<b><quote=4></b>x</b>y", u"</b>xy", true},
        {u"<quote=50>ab<c>", u"ab<c>", false},  // beyond the text: what remains
        {u"<quote><b>a</b>", u"<b>a</b>", false},
        {u"<quote=0><b>a", u"a", true},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup);
        EXPECT_EQ(Joined(pieces), c.shown) << testing::PrintToString(std::u16string(c.markup));
        bool bold = false;
        for (const Piece& piece : pieces)
            bold = bold || piece.effects & GR_FONT_BOLD;
        EXPECT_EQ(bold, c.bold) << testing::PrintToString(std::u16string(c.markup));
    }
    EXPECT_TRUE(Logged().empty());
}

TEST_F(CtlTextMlMarkup, BreaksMoveTheTextDownByTheirHeights) {
    const float lineHeight = FontHeight();
    const float one = Size(u"a").y;
    ASSERT_GT(one, 0);
    struct Case {
        const char16_t* markup;
        float extra;
    };
    const Case cases[] = {
        {u"a<br>b", lineHeight + 2},
        {u"a<BR>b", lineHeight + 2},
        {u"a<brx>b", std::ceil(1.5f * lineHeight)},
        {u"a<p>b", 2 * lineHeight},
        {u"a<br><br>b", 2 * (lineHeight + 2)},
        {u"a\nb", lineHeight + 2},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Size(c.markup).y - one, c.extra) << testing::PrintToString(std::u16string(c.markup));
    // The text after a break starts at the left edge.
    const std::vector<Piece> pieces = Run(u"aaaa<br>b");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].rect[0], 0);
    EXPECT_LT(pieces[1].rect[3], pieces[0].rect[1]);
    EXPECT_EQ(Size(u"").y, 0);
}

TEST_F(CtlTextMlMarkup, IndentsMoveTheLeftEdgeByThreeFontHeights) {
    const float indent = 3 * FontHeight();
    const std::vector<Piece> pieces = Run(u"<indent>a<br>b<indent><br>c</indent><br>d</indent><br>e");
    ASSERT_EQ(pieces.size(), 5u);
    const float lefts[] = {indent, indent, 2 * indent, indent, 0};
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_FLOAT_EQ(pieces[i].rect[0], lefts[i]) << testing::PrintToString(pieces[i].text);
}

TEST_F(CtlTextMlMarkup, ImageErrorsLeaveTheImageOut) {
    struct Case {
        const char16_t* markup;
        bool placed;
        std::vector<std::u16string> logged;
    };
    const Case cases[] = {
        {u"<img=1 size=(32,32)>", true, {}},
        {u"<img=2 size=(32,32)>", false,
         {u"The image index of an image tag is 2, but only 2 image filenames have been specified (max image index = 1)"}},
        {u"<img fileId=1337>", false, {u"The placement size of an image tag must be specified"}},
        {u"<img fileId=1337 size=(0,16)>", false, {u"All size parameters must have dimensions greater than zero"}},
        {u"<img=0 size=(8,8) artSize=(0,8)>", false, {u"greater than zero"}},
        {u"<img size=(8,8)>", false, {u"Either the image index or file ID of an image tag must be specified"}},
        {u"<img fileId=1337 size=(8,8)>", false, {u"file ID 1337 does not exist in this client's archive"}},
        {u"<img=0 fileId=5 size=(8,8)>", true, {u"both an image index and a file ID"}},
        {u"<img=0 size=(8,8) viewSize=(4,4)>", true, {u"view size without also specifying the artwork size"}},
        {u"<img=0 size=( 8 , 8 )>", true, {}},
        {u"<img=0 size=(0x10,020)>", true, {}},
        {u"<img=0 size=(8 8)>", false,
         {u"A dimension delimeter was expected", u"Invalid coordinate format", u"Invalid parameter name", u"placement size"}},
        {u"<img=0 size=8>", false, {u"Coordinates must begin with a left parenthesis", u"Invalid coordinate format", u"placement size"}},
        {u"<img=0 size=(8)>", false, {u"2 dimensions were expected, but only 1 dimension(s)", u"Invalid coordinate format", u"placement size"}},
        {u"<img=0 size=(8,8x>", false, {u"the coordinate's end was not found after 2 dimensions", u"Invalid coordinate format", u"placement size"}},
        {u"<img=0 size=(8,8) size=(9,9)>", true, {u"Redundant tag parameter found and ignored"}},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> images = Images(Run(c.markup, WIDTH, 0, 2));
        EXPECT_EQ(images.size(), c.placed ? 1u : 0u) << testing::PrintToString(std::u16string(c.markup));
        const std::vector<std::u16string> lines = Logged();
        EXPECT_EQ(lines.size(), c.logged.size()) << testing::PrintToString(std::u16string(c.markup));
        for (const std::u16string& fragment : c.logged)
            EXPECT_TRUE(Contains(lines, fragment)) << testing::PrintToString(fragment);
    }
}

TEST_F(CtlTextMlMarkup, ImagesFloatBesideTheTextByTheirAlignment) {
    const float pitch = FontHeight() + 2;
    // Two lines beside the image, then the text comes back to the left edge.
    const float height = 2 * pitch;
    struct Case {
        const char16_t* markup;
        float imageX;
        float textLeft, textRight;  // of the first piece
        bool below;                 // the text starts below the image
    };
    char16_t left[96], right[96], center[96], consume[96], noFlow[96];
    StrPrintf(left, 96, u"<img=0 size=(50,%u)>words", (unsigned)height);
    StrPrintf(right, 96, u"<img=0 size=(50,%u) halign=right>words", (unsigned)height);
    StrPrintf(center, 96, u"<img=0 size=(50,%u) halign=center>words", (unsigned)height);
    StrPrintf(consume, 96, u"<img=0 size=(50,%u) consumeV=1>words", (unsigned)height);
    const Case cases[] = {
        {left, 0, 50, WIDTH, false},
        {right, WIDTH - 50, 0, WIDTH - 50, false},
        {center, WIDTH / 2 - 25, 0, WIDTH, true},
        {consume, 0, 0, WIDTH, true},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup, WIDTH, 0, 1);
        ASSERT_EQ(pieces.size(), 2u) << testing::PrintToString(std::u16string(c.markup));
        const Piece& image = pieces[0];
        EXPECT_TRUE(image.image);
        EXPECT_FLOAT_EQ(image.rect[0], c.imageX);
        EXPECT_FLOAT_EQ(image.rect[3], TOP);
        EXPECT_FLOAT_EQ(image.rect[1], TOP - height);
        const Piece& text = pieces[1];
        EXPECT_GE(text.rect[0], c.textLeft);
        EXPECT_LE(text.rect[2], c.textRight);
        if (c.below)
            EXPECT_LE(text.rect[3], TOP - height + 0.01f) << testing::PrintToString(std::u16string(c.markup));
        else
            EXPECT_GT(text.rect[3], TOP - height);
    }

    // A text longer than the float wraps below it from the full left edge; without textFlow
    // the narrowed edge stays.
    const std::u16string words = u"word word word word word word word word word word word word";
    StrPrintf(noFlow, 96, u"<img=0 size=(50,%u) textFlow=0>", (unsigned)height);
    for (const char16_t* image : {left, noFlow}) {
        std::u16string markup = image;
        markup = markup.substr(0, markup.find(u'>') + 1) + words;
        const std::vector<Piece> pieces = Run(markup.c_str(), 150, 0, 1);
        ASSERT_GE(pieces.size(), 3u) << testing::PrintToString(markup);
        EXPECT_FLOAT_EQ(pieces[1].rect[0], 50);
        EXPECT_FLOAT_EQ(pieces.back().rect[0], image == left ? 0 : 50) << testing::PrintToString(markup);
        EXPECT_LE(pieces.back().rect[3], TOP - height + 0.01f);
        EXPECT_EQ(Joined(pieces), words);
    }
    EXPECT_TRUE(Logged().empty());
}

TEST_F(CtlTextMlMarkup, BadTagsAndParametersAreLoggedAndSkipped) {
    struct Case {
        const char16_t* markup;
        std::u16string shown;
        std::vector<std::u16string> logged;
    };
    const Case cases[] = {
        {u"<x>a", u"a", {u"Markup() ERROR: Invalid tag name detected. Context: \"<x>"}},
        {u"<b foo=1>a", u"a", {u"Invalid parameter name detected. Context: \"<b foo=1>"}},
        {u"<a=1 =2>a</a>", u"a", {u"Redundant tag parameter"}},
        {u"<img=0 size=(8,8) halign=middle>a", u"a", {u"Unknown alignment name"}},
        {u"<a color=#zz0000>a</a>", u"a", {u"non-hex character", u"Invalid color detected"}},
        {u"<c=12,000>a</c>", u"a", {u"unexpected digit separator", u"Invalid parameter name"}},
        {u"<a text=>a</a>", u"a", {}},
        // Mends: an unclosed tag ends the mark-up and the rest is shown as it stands.
        {u"<b>bold <u never closed", u"bold <u never closed",
         {u"Invalid parameter name detected. Context: \"<u never", u"Invalid parameter name", u"A tag is not closed"}},
        {u"x <y", u"x <y", {u"Invalid tag name"}},
        {u"<a text=endless", u"<a text=endless", {u"Invalid text param", u"A tag is not closed"}},
    };
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = Run(c.markup, WIDTH, 0, 1);
        std::u16string shown;
        for (const Piece& piece : pieces)
            shown += piece.text;
        EXPECT_EQ(shown, c.shown) << testing::PrintToString(std::u16string(c.markup));
        const std::vector<std::u16string> lines = Logged();
        EXPECT_EQ(lines.size(), c.logged.size()) << testing::PrintToString(std::u16string(c.markup));
        for (const std::u16string& fragment : c.logged)
            EXPECT_TRUE(Contains(lines, fragment)) << testing::PrintToString(fragment);
    }
    // The unclosed tag keeps the spans that were open before it.
    const std::vector<Piece> pieces = Run(u"<b>bold <u never");
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back().effects, (uint32_t)GR_FONT_BOLD);
}

TEST_F(CtlTextMlMarkup, ListItemsWithoutABulletAreIndentedAndLoggedOnce) {
    const float indent = 3 * FontHeight();
    for (int run = 0; run < 2; ++run) {
        const std::vector<Piece> pieces = Run(u"<li>one</li><li>two</li>");
        EXPECT_TRUE(Images(pieces).empty());
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_FLOAT_EQ(pieces[0].rect[0], indent);
        EXPECT_FLOAT_EQ(pieces[1].rect[0], indent);
        EXPECT_LT(pieces[1].rect[3], pieces[0].rect[1] + 0.01f);  // each item on a line of its own
        EXPECT_EQ(Logged().size(), run == 0 ? 1u : 0u);
    }
}

TEST_F(CtlTextMlMarkup, ExtractedAnchorsTakeNoSpace) {
    EXPECT_FLOAT_EQ(Size(u"x<a=1>a long anchor</a>", WIDTH, CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS).x, Size(u"x").x);
    EXPECT_GT(Size(u"x<a=1>a long anchor</a>").x, Size(u"x").x);
    EXPECT_TRUE(Run(u"<a=1>a</a>", WIDTH, CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS).empty());
}

TEST_F(CtlTextMlMarkup, TextBelowTheRectIsLeftOut) {
    const float pitch = FontHeight() + 2;
    std::u16string many;
    for (int i = 0; i < 100; ++i)
        many += u"line<br>";
    TArray<HGrMaterial> none;
    unsigned count = 0;
    const float rect[4] = {0, 0, WIDTH, 3 * pitch};
    ICtlTextMlMarkup(
        m_parent, many.c_str(), rect, 0, &none, [](uintptr_t user, const ICtlTextMlPiece&) { ++*(unsigned*)user; },
        (uintptr_t)&count);
    EXPECT_EQ(count, 3u);
}

// ---- The control

namespace {

class CtlTextMlControl : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        FrameSetRect(m_parent, {0, 0}, {400, 300});
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_CHILD_NOTIFY)
                return false;
            const FrameNotification& n = *(const FrameNotification*)wparam;
            if (n.code == CTL_TEXT_ML_NOTIFY_ANCHORS) {
                const CtlTextMlAnchorList& list = *(const CtlTextMlAnchorList*)n.data;
                for (uint32_t i = 0; i < list.count; ++i)
                    m_anchors.push_back({list.records[i].anchorId, list.records[i].text});
            } else if (n.code == CTL_TEXT_ML_NOTIFY_ANCHOR) {
                m_clicked.push_back((int32_t)n.data);
            } else if (n.code == CTL_TEXT_ML_NOTIFY_DECODE_HOOK && m_hookText) {
                ICtlTextCopyOut((TArray<char16_t>*)n.param, m_hookText);
            }
            return false;
        };
    }

    // A control whose coded text decodes into the mark-up, laid out at 400 x 200.
    uint32_t Make(uint32_t style, const char16_t* markup, bool hook = false) {
        const uint32_t ml = FrameCreate(m_parent, style, 0, CtlTextMlProc, 0, nullptr);
        FrameSetRect(ml, {0, 0}, {400, 200});
        if (hook)
            CtlTextMlSetDecodeHook(ml, 1);
        CtlTextMlSetCodedText(ml, TextBuildCoded(0));
        Deliver(ml, markup);
        return ml;
    }
    // The decode's answer, as the text system gives it.
    static void Deliver(uint32_t ml, const char16_t* decoded) {
        FrameTextDecoded msg = {0, decoded};
        IFrameSendMessage(IFrameGet(ml), FRAME_MSG_TEXT_DECODED, (uintptr_t)&msg, 0);
        FrameLayoutPass();
    }
    static std::vector<uint32_t> Children(uint32_t ml, uint32_t code) {
        std::vector<uint32_t> children;
        for (uint32_t child = FrameGetRelative(ml, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(ml, FRAME_RELATION_NEXT_SIBLING, child))
            if (FrameGetChildCode(child) == code)
                children.push_back(child);
        return children;
    }
    static std::u16string ButtonText(uint32_t button) {
        char16_t text[64];
        CtlTextBtnGetText(button, text, 64);
        return text;
    }

    std::vector<std::pair<int32_t, std::u16string>> m_anchors;
    std::vector<int32_t> m_clicked;
    const char16_t* m_hookText = nullptr;
};

}  // namespace

TEST_F(CtlTextMlControl, AnAnchorBecomesATextButtonThatReportsItsId) {
    const uint32_t ml = Make(0, u"Then <a=7 color=#102030 text=param>go</a> now.");
    const std::vector<uint32_t> buttons = Children(ml, 2);
    ASSERT_EQ(buttons.size(), 1u);
    const uint32_t button = buttons[0];
    EXPECT_EQ(ButtonText(button), u"go");
    uint32_t color = 0, hover = 0;
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_GET_COLOR, (uintptr_t)&color, 0);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_GET_HOVER_COLOR, (uintptr_t)&hover, 0);
    EXPECT_EQ(color, 0xff102030u);
    EXPECT_EQ(hover, 0xff2e3e4eu);
    FrameSendMessage(button, CTL_TEXT_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(m_clicked, std::vector<int32_t>{7});

    char16_t text[16];
    CtlTextMlGetAnchorText(ml, 7, text, 16);
    EXPECT_EQ(Str(text), u"go");
    CtlTextMlGetAnchorParamText(ml, 7, text, 16);
    EXPECT_EQ(Str(text), u"param");
    CtlTextMlGetAnchorText(ml, 8, text, 16);
    EXPECT_EQ(Str(text), u"");
    CtlTextMlGetAnchorText(ml, 7, text, 2);
    EXPECT_EQ(Str(text), u"g");
    EXPECT_DEATH(CtlTextMlGetAnchorText(ml, 7, nullptr, 16), "decodedText");

    EXPECT_TRUE(m_anchors.empty());
}

TEST_F(CtlTextMlControl, ANewBaseLinkColourRebuildsTheButtons) {
    const uint32_t ml = Make(0, u"<a=2>plain</a> <a=3 color=#102030>own</a>");
    std::vector<uint32_t> buttons = Children(ml, 2);
    ASSERT_EQ(buttons.size(), 2u);
    // The same value changes nothing: the buttons stay.
    CtlTextMlSetLinkHoverColor(ml, 0xff78d2ff);
    FrameLayoutPass();
    EXPECT_EQ(Children(ml, 2), buttons);

    CtlTextMlSetLinkHoverColor(ml, 0xff010101);
    const uint32_t red = 0xffff0000;
    FrameSendMessage(ml, CTL_TEXT_ML_MSG_SET_LINK_COLOR, (uintptr_t)&red, 0);
    FrameLayoutPass();
    buttons = Children(ml, 2);
    ASSERT_EQ(buttons.size(), 2u);
    uint32_t color = 0, hover = 0;
    FrameSendMessage(buttons[0], CTL_TEXT_BTN_MSG_GET_COLOR, (uintptr_t)&color, 0);
    FrameSendMessage(buttons[0], CTL_TEXT_BTN_MSG_GET_HOVER_COLOR, (uintptr_t)&hover, 0);
    EXPECT_EQ(color, red);
    EXPECT_EQ(hover, 0xff010101u);
    // An anchor's own colour still wins.
    FrameSendMessage(buttons[1], CTL_TEXT_BTN_MSG_GET_HOVER_COLOR, (uintptr_t)&hover, 0);
    EXPECT_EQ(hover, 0xff2e3e4eu);
}

TEST_F(CtlTextMlControl, AnAnchorWrappedOverLinesBecomesOneButtonPerLine) {
    const uint32_t ml = Make(0, u"<a=4>one two three four five six seven eight nine ten eleven twelve thirteen "
                                u"fourteen fifteen sixteen seventeen eighteen nineteen twenty</a>");
    const std::vector<uint32_t> buttons = Children(ml, 2);
    ASSERT_GT(buttons.size(), 1u);
    char16_t text[512];
    CtlTextMlGetAnchorText(ml, 4, text, 512);
    std::u16string joined;
    for (uint32_t button : buttons)
        joined += ButtonText(button);
    EXPECT_EQ(Str(text), joined);
    EXPECT_EQ(joined.substr(0, 7), u"one two");
}

TEST_F(CtlTextMlControl, ExtractedAnchorsAreReportedAfterDecoding) {
    const uint32_t ml =
        Make(CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS, u"See <a=1>one</a> and <a=2><b>two</b> more</a>, <a>none</a>.");
    const std::vector<std::pair<int32_t, std::u16string>> expected = {
        {1, u"one"}, {2, u"two"}, {2, u" more"}, {-1, u"none"}};
    EXPECT_EQ(m_anchors, expected);
    EXPECT_TRUE(Children(ml, 2).empty());
    EXPECT_EQ(Notified(ml), (std::vector<uint32_t>{10, 7}));
}

TEST_F(CtlTextMlControl, TheDecodeHookMayChangeTheText) {
    m_hookText = u"changed <b>text</b>";
    const uint32_t ml = Make(0, u"original", true);
    TArray<char16_t> text;
    CtlTextMlGetDecodedText(ml, &text);
    EXPECT_EQ(Str(text.Ptr()), u"changed <b>text</b>");
    EXPECT_EQ(Notified(ml), (std::vector<uint32_t>{9, 10}));
    CtlTextMlGetCodedText(ml, &text);
    EXPECT_EQ(Str(text.Ptr()), Str(TextBuildCoded(0)));

    // Without the hook a redecode asks nothing.
    const uint32_t plain = Make(0, u"plain");
    CtlTextMlRedecode(plain);
    CtlTextMlGetDecodedText(plain, &text);
    EXPECT_EQ(Str(text.Ptr()), u"plain");
    CtlTextMlRedecode(ml);
    CtlTextMlGetDecodedText(ml, &text);
    EXPECT_EQ(Str(text.Ptr()), u"");

    // A new language drops the decoded text and asks again.
    SwitchLanguage();
    CtlTextMlGetDecodedText(plain, &text);
    EXPECT_EQ(Str(text.Ptr()), u"");
    Deliver(plain, u"again");
    CtlTextMlGetDecodedText(plain, &text);
    EXPECT_EQ(Str(text.Ptr()), u"again");
}

TEST_F(CtlTextMlControl, MeasuresItsMarkupAndNothingBeforeDecoding) {
    const uint32_t ml = FrameCreate(m_parent, 0, 0, CtlTextMlProc, (uintptr_t)TextBuildCoded(1), nullptr);
    EXPECT_EQ(Measured(ml).x, 0);
    EXPECT_EQ(Measured(ml).y, 0);
    Deliver(ml, u"a<br>b");
    EXPECT_FLOAT_EQ(Measured(ml).y, 2 * FontHeight() + 2);
    EXPECT_GT(Measured(ml).x, 0);
}
