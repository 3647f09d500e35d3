#include "Client/Const/Tool/ConstStore.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstStore.inc"

static_assert(arrsize(s_store) == STORE_ITEMS);

// Filled before main by the initialiser below and never written again.
static const ConstStoreItem* s_sorted[STORE_ITEMS];
// One entry per category present (at most one per row), then {none, none}.
static ConstStoreCategory s_category[STORE_ITEMS + 1];
static unsigned s_categories;

static void SortSwap(unsigned a, unsigned b) {
    const ConstStoreItem* item = s_sorted[a];
    s_sorted[a] = s_sorted[b];
    s_sorted[b] = item;
}

// The store lists the items of a category in the order this sort leaves them, so it is kept
// as it is rather than replaced by a library sort. When the scans cross, the elements
// between the two stops equal the pivot and are done: the parts left to sort lie below the
// right stop and from the left stop on.
static void SortByCategory() {
    struct Range {
        unsigned lo, hi;
    };
    // Each pushed range is the larger part of its parent, so the stack holds at most
    // log2(STORE_ITEMS) of them.
    Range stack[32];
    unsigned depth = 0;
    unsigned lo = 0, hi = STORE_ITEMS - 1;
    for (;;) {
        if (hi > lo) {
            SortSwap(lo, lo + (hi - lo + 1) / 2);
            unsigned pivot = s_sorted[lo]->category;
            unsigned left = lo, right = hi + 1;
            for (;;) {
                do
                    ++left;
                while (left <= hi && s_sorted[left]->category <= pivot);
                do
                    --right;
                while (right > lo && s_sorted[right]->category >= pivot);
                if (right < left)
                    break;
                SortSwap(left, right);
            }
            SortSwap(lo, right);
            // Below: lo to right - 1; above: left to hi.
            unsigned below = right - lo, above = hi + 1 - left;
            if (below >= above) {
                if (below > 1) {
                    ASSERT(depth < arrsize(stack));
                    stack[depth++] = {lo, right - 1};
                }
                if (above > 1) {
                    lo = left;
                    continue;
                }
            } else {
                if (above > 1) {
                    ASSERT(depth < arrsize(stack));
                    stack[depth++] = {left, hi};
                }
                if (below > 1) {
                    hi = right - 1;
                    continue;
                }
            }
        }
        if (!depth)
            break;
        --depth;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
    }
}

static void ConstStoreInit() {
    for (unsigned index = 0; index < STORE_ITEMS; ++index)
        s_sorted[index] = &s_store[index];
    SortByCategory();
    s_categories = 0;
    for (unsigned slot = 0; slot < STORE_ITEMS; ++slot) {
        if (s_categories && s_sorted[slot]->category == s_sorted[s_category[s_categories - 1].first]->category)
            continue;
        if (s_categories)
            s_category[s_categories - 1].last = slot - 1;
        s_category[s_categories++].first = slot;
    }
    s_category[s_categories - 1].last = STORE_ITEMS - 1;
    s_category[s_categories] = {STORE_ITEMS, STORE_ITEMS};
}

static struct ConstStoreInitializer {
    ConstStoreInitializer() { ConstStoreInit(); }
} s_initializer;

const ConstStoreItem* ConstStoreGetItem(unsigned index) {
    ASSERT(index < arrsize(s_store));
    return &s_store[index];
}

const ConstStoreItem* ConstStoreFindItem(uint32_t index) {
    return index < arrsize(s_store) ? &s_store[index] : nullptr;
}

const ConstStoreItem* ConstStoreGetSortedItem(unsigned slot) {
    ASSERT(slot < arrsize(s_sorted));
    return s_sorted[slot];
}

unsigned ConstStoreGetCategoryCount() {
    return s_categories;
}

const ConstStoreCategory* ConstStoreGetCategory(unsigned category) {
    ASSERT(category < s_categories);
    return &s_category[category];
}

unsigned ConstStoreGetLocale(unsigned homeRegion, unsigned textLanguage) {
    if (homeRegion != 2)
        return 1;
    switch (textLanguage) {
        case 2:  // French
            return 3;
        case 3:  // German
            return 5;
        case 4:  // Italian
            return 4;
        case 5:  // Spanish
            return 6;
        default:
            return 2;
    }
}
