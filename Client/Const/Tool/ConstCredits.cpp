#include "Client/Const/Tool/ConstCredits.h"

#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstCredits.inc"

static_assert(arrsize(s_credits) == 209);

const ConstCreditsRow* ConstCreditsNext(int32_t page, unsigned* cursor) {
    if (!*cursor) {
        // The first row whose page is not below the one asked for.
        unsigned low = 0;
        unsigned high = arrsize(s_credits);
        for (;;) {
            unsigned mid = low + (high - low) / 2;
            if (mid == low)
                break;
            if (page <= s_credits[mid].page)
                high = mid;
            else
                low = mid;
        }
        if (s_credits[low].page < page)
            low = high;
        *cursor = low;
    }
    if (*cursor < arrsize(s_credits) && s_credits[*cursor].page == page)
        return &s_credits[(*cursor)++];
    return nullptr;
}
