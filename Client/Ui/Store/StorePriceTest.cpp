// The price texts: the format of each currency, the sale and currency-0 records, the totals
// panel's lines, and the filter that keeps mark-up out of the store's edits.

#include "Client/Ui/Store/StorePrice.h"

#include "Client/Ui/Store/StoreFixture.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Text/Text.h"

#include <string>

namespace {

std::u16string Coded(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string();
}

std::u16string Wrapped(uint32_t textId, const char16_t* number) {
    return Coded(TextBuildCodedArgs(textId, {{TEXT_PARAM_STR1, number}}));
}

std::u16string ShownText(uint32_t frame) {
    TArray<char16_t> coded;
    CtlTextMlGetCodedText(frame, &coded);
    return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
}

class StorePriceTest : public StoreFixture {};

TEST_F(StorePriceTest, EachCurrencyHasItsWrapperAndSeparator) {
    struct Case {
        uint32_t currency;
        float value;
        uint32_t textId;
        const char16_t* number;
    };
    const Case cases[] = {{2, 9.5f, 34889, u"9,50"},  {1, 9.5f, 33142, u"9.50"}, {3, 9.5f, 34891, u"9.50"},
                          {0, 12.345f, 33142, u"12.35"}, {7, 0, 33142, u"0.00"},    {2, 1234.5f, 34889, u"1234,50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        std::u16string got = Coded(StoreFormatPrice(c.currency, c.value));
        EXPECT_EQ(got, Wrapped(c.textId, c.number));
    }
}

TEST_F(StorePriceTest, ASalePriceShowsTheRegularOneStruckAndCurrencyZeroShowsTwoPrices) {
    StorePriceRecord record = {{1, 2, 3, 4}, 1, 0};
    EXPECT_EQ(Coded(StoreFormatPriceRecord(record)), Wrapped(33142, u"2.00"));
    record.regularPrice = 4;
    std::u16string regular = Wrapped(33142, u"4.00"), sale = Wrapped(33142, u"2.00");
    std::u16string expected =
        Coded(TextBuildCodedArgs(78936, {{TEXT_PARAM_CODED1, regular.c_str()}, {TEXT_PARAM_CODED2, sale.c_str()}}));
    EXPECT_EQ(Coded(StoreFormatPriceRecord(record)), expected);
    // Currency 0: currencies 2 and 3 joined by text 2, never the regular price.
    record.currency = 0;
    std::u16string second = Wrapped(34889, u"3,00"), third = Wrapped(34891, u"4.00");
    std::u16string joined = Coded(TextAppendCoded(second.c_str(), 2));
    std::u16string both = Coded(TextConcatCoded(joined.c_str(), third.c_str()));
    EXPECT_EQ(Coded(StoreFormatPriceRecord(record)), both);
}

TEST_F(StorePriceTest, ThePriceTextShowsItsRecordFromCreationAndOnEachChange) {
    StorePriceRecord record = {{0, 9.5f, 0, 0}, 1, 0};
    uint32_t empty = FrameCreate(m_parent, 0, 5, StorePriceText, 0, nullptr);
    EXPECT_EQ(ShownText(empty), u"");
    uint32_t price = FrameCreate(m_parent, 0, 6, StorePriceText, (uintptr_t)&record, nullptr);
    EXPECT_EQ(ShownText(price), Wrapped(33142, u"9.50"));
    record = {{0, 0, 9.5f, 0}, 2, 0};
    FrameSendMessage(price, STORE_PRICE_MSG_SET, (uintptr_t)&record, 0);
    EXPECT_EQ(ShownText(price), Wrapped(34889, u"9,50"));
}

TEST_F(StorePriceTest, TheTotalsShowTheMiddleLinesOnlyWithAnAmountAndHiddenLinesKeepTheirPlace) {
    uint32_t totals = FrameCreate(m_parent, 0, 7, StoreTotals, 0, nullptr);
    StoreCheckoutReply all = {0, 0, 1, 0, {1, 2, 3, 4, 5}};
    FrameSendMessage(totals, STORE_TOTALS_MSG_SET, (uintptr_t)&all, 0);
    Vec2 full = FrameMeasure(totals, {1000, 1000});
    for (unsigned line = 0; line < STORE_TOTALS_LINES; ++line)
        EXPECT_TRUE(FrameIsShown(FrameGetChild(totals, StoreTotalsAmountChild(line)))) << line;
    // Line 2 shows amount[1] in amount control 1, line 3 amount[2] in control 0.
    EXPECT_EQ(ShownText(FrameGetChild(totals, 1)), Wrapped(33142, u"2.00"));
    EXPECT_EQ(ShownText(FrameGetChild(totals, 0)), Wrapped(33142, u"3.00"));
    EXPECT_EQ(ShownText(FrameGetChild(totals, 2)), Wrapped(33142, u"1.00"));

    StoreCheckoutReply ends = {0, 0, 2, 0, {1.5f, 0, 0, 0, 7}};
    FrameSendMessage(totals, STORE_TOTALS_MSG_SET, (uintptr_t)&ends, 0);
    const bool shown[STORE_TOTALS_LINES] = {true, false, false, false, true};
    for (unsigned line = 0; line < STORE_TOTALS_LINES; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(StoreTotalsLineShown(ends, line), shown[line]);
        EXPECT_EQ(FrameIsShown(FrameGetChild(totals, StoreTotalsAmountChild(line))), shown[line]);
        EXPECT_EQ(FrameIsShown(FrameGetChild(totals, StoreTotalsLabelChild(line))), shown[line]);
    }
    EXPECT_EQ(ShownText(FrameGetChild(totals, 2)), Wrapped(34889, u"1,50"));
    EXPECT_EQ(ShownText(FrameGetChild(totals, 4)), Wrapped(34889, u"7,00"));
    Vec2 fewer = FrameMeasure(totals, {1000, 1000});
    EXPECT_FLOAT_EQ(fewer.y, full.y);
    // A currency outside the protocol never indexes past the prices.
    StoreCheckoutReply odd = {0, 0, 9, 0, {1, 0, 0, 0, 1}};
    FrameSendMessage(totals, STORE_TOTALS_MSG_SET, (uintptr_t)&odd, 0);
}

TEST_F(StorePriceTest, TheFilterSwallowsTheAngleBracketsOnly) {
    uint32_t edit = FrameCreate(m_parent, 0, 8, CtlEditProc, 0, nullptr);
    FrameSubclass(edit, StoreNoMarkupFilter, 0);
    CtlEditSetMaxChars(edit, 32);
    for (char16_t c : std::u16string(u"<b>9</b>x")) {
        FrameCharMsg msg = {c, 0, 0};
        IFrameSendMessage(IFrameGet(edit), FRAME_MSG_CHAR, (uintptr_t)&msg, 0);
    }
    char16_t text[32] = {};
    CtlEditGetText(edit, 32, text);
    EXPECT_EQ(std::u16string(text), u"b9/bx");
}

}  // namespace
