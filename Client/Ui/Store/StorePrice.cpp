#include "Client/Ui/Store/StorePrice.h"

#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <stdio.h>

namespace {

constexpr uint32_t TEXT_PRICE_POINT = 33142, TEXT_PRICE_COMMA = 34889, TEXT_PRICE_CURRENCY_3 = 34891;
constexpr uint32_t TEXT_PRICE_ON_SALE = 78936, TEXT_PRICE_JOINER = 2;
constexpr uint32_t CURRENCY_COMMA = 2, CURRENCY_3 = 3;

// Lines from the top: {label child, amount child, amount index}.
struct TotalsLine {
    uint32_t label;
    uint32_t amount;
    unsigned index;
};
const TotalsLine LINES[STORE_TOTALS_LINES] = {{7, 2, 0}, {6, 1, 1}, {5, 0, 2}, {8, 3, 3}, {9, 4, 4}};
const uint32_t LABEL_TEXTS[STORE_TOTALS_LINES] = {34893, 34885, 34880, 34883, 34881};  // children 5-9

}  // namespace

uint32_t StorePriceTextId(uint32_t currency) {
    switch (currency) {
    case CURRENCY_COMMA: return TEXT_PRICE_COMMA;
    case CURRENCY_3: return TEXT_PRICE_CURRENCY_3;
    default: return TEXT_PRICE_POINT;
    }
}

const char16_t* StoreFormatPrice(uint32_t currency, float value) {
    char printed[128];
    snprintf(printed, sizeof(printed), "%.2f", (double)value);
    char16_t wide[128];
    unsigned i = 0;
    for (; printed[i] && i + 1 < 128; ++i)
        wide[i] = currency == CURRENCY_COMMA && printed[i] == '.' ? u',' : (char16_t)(unsigned char)printed[i];
    wide[i] = 0;
    return TextBuildCodedArgs(StorePriceTextId(currency), {{TEXT_PARAM_STR1, wide}});
}

const char16_t* StoreFormatPriceRecord(const StorePriceRecord& record) {
    uint32_t currency = record.currency;
    if (currency == 0) {
        const char16_t* text = TextAppendCoded(StoreFormatPrice(CURRENCY_COMMA, record.price[CURRENCY_COMMA]),
                                               TEXT_PRICE_JOINER);
        return TextConcatCoded(text, StoreFormatPrice(CURRENCY_3, record.price[CURRENCY_3]));
    }
    // A currency outside the replies' range is refused before it reaches a record; the
    // index is still kept inside the array.
    const char16_t* text = StoreFormatPrice(currency, record.price[currency % NET_SHOP_CURRENCIES]);
    if (record.regularPrice > 0)
        return TextBuildCodedArgs(TEXT_PRICE_ON_SALE, {{TEXT_PARAM_CODED1, StoreFormatPrice(currency, record.regularPrice)},
                                                       {TEXT_PARAM_CODED2, text}});
    return text;
}

uint32_t StorePriceText(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        *create.baseProc = CtlTextMlProc;
        *create.baseParam = 0;  // the record is not a text: the base starts empty
        return 0;
    }
    case FRAME_MSG_CREATE:
        if (const StorePriceRecord* record = *(const StorePriceRecord* const*)wparam)
            CtlTextMlSetCodedText(hdr.frameId, StoreFormatPriceRecord(*record));
        return 0;
    case STORE_PRICE_MSG_SET:
        if (wparam)
            CtlTextMlSetCodedText(hdr.frameId, StoreFormatPriceRecord(*(const StorePriceRecord*)wparam));
        return 0;
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

uint32_t StoreTotalsAmountChild(unsigned line) {
    return line < STORE_TOTALS_LINES ? LINES[line].amount : 0;
}

uint32_t StoreTotalsLabelChild(unsigned line) {
    return line < STORE_TOTALS_LINES ? LINES[line].label : 0;
}

bool StoreTotalsLineShown(const StoreCheckoutReply& reply, unsigned line) {
    if (line == 0 || line + 1 == STORE_TOTALS_LINES)
        return true;
    return line < STORE_TOTALS_LINES && reply.amount[LINES[line].index] > 0;
}

namespace {

void TotalsSet(uint32_t frame, const StoreCheckoutReply& reply) {
    // One record reused for every line; a hidden line's amount reads 0.
    StorePriceRecord record = {};
    record.currency = reply.currency < NET_SHOP_CURRENCIES ? reply.currency : 0;
    for (unsigned line = 0; line < STORE_TOTALS_LINES; ++line) {
        bool shown = StoreTotalsLineShown(reply, line);
        record.price[record.currency] = shown ? reply.amount[LINES[line].index] : 0;
        uint32_t amount = FrameGetChild(frame, LINES[line].amount), label = FrameGetChild(frame, LINES[line].label);
        FrameSendMessage(amount, STORE_PRICE_MSG_SET, (uintptr_t)&record, 0);
        FrameShow(amount, shown);
        FrameShow(label, shown);
    }
    FrameInvalidateLayout(frame);
}

Vec2 Desired(uint32_t child) {
    return child ? FrameGetDesiredSize(child) : Vec2{0, 0};
}

}  // namespace

uint32_t StoreTotals(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t frame = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        for (uint32_t code = 0; code < STORE_TOTALS_LINES; ++code)
            FrameCreate(frame, 0, code, StorePriceText, 0, nullptr);
        for (uint32_t i = 0; i < STORE_TOTALS_LINES; ++i)
            FrameCreate(frame, 0, STORE_TOTALS_LINES + i, CtlTextProc, (uintptr_t)TextBuildCoded(LABEL_TEXTS[i]),
                        nullptr);
        return 0;
    case STORE_TOTALS_MSG_SET:
        if (wparam)
            TotalsSet(frame, *(const StoreCheckoutReply*)wparam);
        return 0;
    case FRAME_MSG_MEASURE: {
        // Hidden lines keep their place.
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float h = FrameGetFontHeight(frame) / 2, width = 0, height = h;
        for (const TotalsLine& line : LINES) {
            Vec2 label = Desired(FrameGetChild(frame, line.label)), amount = Desired(FrameGetChild(frame, line.amount));
            width = std::max(width, label.x + amount.x);
            height += std::max(label.y, amount.y) + h;
        }
        *msg.size = {width + 3 * h, height};
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        float h = FrameGetFontHeight(frame) / 2, top = h;
        for (const TotalsLine& line : LINES) {
            uint32_t label = FrameGetChild(frame, line.label), amount = FrameGetChild(frame, line.amount);
            Vec2 labelSize = Desired(label), amountSize = Desired(amount);
            float rowHeight = std::max(labelSize.y, amountSize.y);
            // The frames' y grows upwards: the rows go down from the top edge.
            float y = msg.clientHeight - top - rowHeight;
            if (label)
                FrameSetRect(label, {h, y}, {labelSize.x, rowHeight});
            if (amount)
                FrameSetRect(amount, {std::max(h, msg.clientWidth - h - amountSize.x), y}, {amountSize.x, rowHeight});
            top += rowHeight + h;
        }
        return 0;
    }
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}

uint32_t StoreNoMarkupFilter(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHAR && wparam) {
        uint32_t c = ((const FrameCharMsg*)wparam)->character;
        if (c == '<' || c == '>')
            return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
