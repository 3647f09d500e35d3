#include "Client/Ui/Game/GmGold.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Item/Cli/ItCliApi.h"

#include <stdio.h>

GmGoldSplit GmGoldSplitAmount(uint32_t amount, uint32_t style) {
    if (style & GOLD_STYLE_LABEL)
        return {0, amount, false};
    uint32_t platinum = amount / GOLD_PER_PLATINUM;
    return {platinum, amount % GOLD_PER_PLATINUM, platinum != 0 || (style & GOLD_STYLE_SHOW_PLATINUM) != 0};
}

uint32_t GmGoldAffordColor(uint32_t available, uint32_t amount) {
    return available < amount ? GOLD_COLOR_NOT_AFFORDABLE : GOLD_COLOR_NORMAL;
}

uint32_t GmGoldMaxDeposit(uint32_t characterGold, uint32_t storageGold) {
    if (storageGold >= GOLD_STORAGE_MAX)
        return 0;
    uint32_t room = GOLD_STORAGE_MAX - storageGold;
    return characterGold < room ? characterGold : room;
}

uint32_t GmGoldMaxWithdraw(uint32_t characterGold, uint32_t storageGold) {
    if (characterGold >= GOLD_CHARACTER_MAX)
        return 0;
    uint32_t room = GOLD_CHARACTER_MAX - characterGold;
    return storageGold < room ? storageGold : room;
}

uint32_t GmGoldGetMaxDeposit() { return GmGoldMaxDeposit(ItemCliGetGold(), ItemCliGetGoldStorage()); }

uint32_t GmGoldGetMaxWithdraw() { return GmGoldMaxWithdraw(ItemCliGetGold(), ItemCliGetGoldStorage()); }

uint32_t GmGoldEditClamp(const GmGoldEditState& edit, uint32_t x) {
    uint32_t v = x < edit.maximum ? x : edit.maximum;
    return v > edit.minimum ? v : edit.minimum;
}

bool GmGoldEditSetValue(GmGoldEditState* edit, uint32_t value) {
    uint32_t old = edit->value;
    edit->value = GmGoldEditClamp(*edit, value);
    GmGoldEditRefresh(edit, false);
    return edit->value != old;
}

bool GmGoldEditSetMax(GmGoldEditState* edit, uint32_t maximum) {
    edit->maximum = maximum;
    return GmGoldEditSetValue(edit, edit->value);
}

bool GmGoldEditSetMin(GmGoldEditState* edit, uint32_t minimum) {
    edit->minimum = minimum;
    return GmGoldEditSetValue(edit, edit->value);
}

void GmGoldEditRecomputeMax(GmGoldEditState* edit, uint32_t characterGold, uint32_t storageGold,
                            GmGoldEditNotify notify, void* user) {
    uint32_t maximum;
    if (edit->style & GOLD_EDIT_STYLE_DEPOSIT)
        maximum = GmGoldMaxDeposit(characterGold, storageGold);
    else if (edit->style & GOLD_EDIT_STYLE_WITHDRAW)
        maximum = GmGoldMaxWithdraw(characterGold, storageGold);
    else if (edit->style & GOLD_EDIT_STYLE_CHARACTER)
        maximum = characterGold;
    else
        return;
    if (maximum == edit->maximum)
        return;
    bool changed = GmGoldEditSetMax(edit, maximum);
    if (!notify)
        return;
    if (changed)
        notify(user, GOLD_EDIT_NOTIFY_VALUE, edit->value);
    notify(user, GOLD_EDIT_NOTIFY_MAX, maximum);
    if (maximum < edit->minimum)
        notify(user, GOLD_EDIT_NOTIFY_BELOW_MIN, maximum);
}

static void Print(char16_t* out, unsigned chars, uint32_t number) {
    char narrow[16];
    int written = snprintf(narrow, sizeof(narrow), "%u", number);
    // The buffers hold any 32-bit split, so a print that does not fit is the program's mistake.
    ASSERT(written > 0 && (unsigned)written < chars);
    for (int i = 0; i <= written; ++i)
        out[i] = (char16_t)narrow[i];
}

unsigned GmGoldEditRefresh(GmGoldEditState* edit, bool force) {
    const uint32_t numbers[2] = {edit->value % GOLD_PER_PLATINUM, edit->value / GOLD_PER_PLATINUM};
    const unsigned chars[2] = {GM_GOLD_GOLD_CHARS, GM_GOLD_PLATINUM_CHARS};
    unsigned rewritten = 0;
    for (unsigned f = 0; f < 2; ++f) {
        if (!force && edit->shown[f] == numbers[f])
            continue;
        edit->shown[f] = numbers[f];
        Print(edit->text[f], chars[f], numbers[f]);
        rewritten |= 1u << f;
    }
    return rewritten;
}

// A typed field as a base-10 count; anything past the digits ends it, more than fits a
// 32-bit count saturates (the limits refuse it then).
static uint64_t ParseCount(const char16_t* text) {
    uint64_t n = 0;
    for (; text && *text >= u'0' && *text <= u'9'; ++text) {
        n = n * 10 + (uint64_t)(*text - u'0');
        if (n > UINT32_MAX)
            return (uint64_t)UINT32_MAX + 1;
    }
    return n;
}

bool GmGoldEditType(GmGoldEditState* edit, GmGoldField field, const char16_t* text, bool* refused) {
    uint64_t n = ParseCount(text);
    uint64_t candidate = field == GM_GOLD_FIELD_PLATINUM
                             ? n * GOLD_PER_PLATINUM + edit->value % GOLD_PER_PLATINUM
                             : n + (uint64_t)(edit->value / GOLD_PER_PLATINUM) * GOLD_PER_PLATINUM;
    const bool outside = candidate < edit->minimum || candidate > edit->maximum;
    if (refused)
        *refused = outside;
    if (outside) {
        GmGoldEditRefresh(edit, true);
        return false;
    }
    return GmGoldEditSetValue(edit, (uint32_t)candidate);
}

bool GmGoldEditSpin(GmGoldEditState* edit, GmGoldField field, bool up) {
    uint32_t step = field == GM_GOLD_FIELD_PLATINUM ? GOLD_PER_PLATINUM : 1;
    uint32_t next;
    if (up)
        next = edit->value > UINT32_MAX - step ? edit->maximum : edit->value + step;
    else if (edit->value < step)
        return false;
    else
        next = edit->value - step;
    return GmGoldEditSetValue(edit, next);
}
