// The compile-time check of the UI message ids: every id of the list and of the preferences
// is distinct, at or above UI_MSG_BASE, and every id of the block lies inside it.

#include "Client/Ui/UiMsg.h"

#include "Client/Pref/PrApi.h"

#define UI_MSG_ID_ENTRY(name, id) id,
static constexpr uint32_t s_ids[] = {UI_MSG_LIST(UI_MSG_ID_ENTRY) UI_MSG_PREF_ENUM_CHANGED, UI_MSG_PREF_FLAG_CHANGED,
                                     UI_MSG_PREF_VALUE_CHANGED, UI_MSG_PREF_WINDOW_CHANGED};
#undef UI_MSG_ID_ENTRY

static constexpr bool AllDistinct() {
    constexpr unsigned count = sizeof(s_ids) / sizeof(s_ids[0]);
    for (unsigned i = 0; i < count; ++i)
        for (unsigned j = i + 1; j < count; ++j)
            if (s_ids[i] == s_ids[j])
                return false;
    return true;
}

static constexpr bool AllInRange() {
    for (uint32_t id : s_ids)
        if (id < UI_MSG_BASE || id >= UI_MSG_BLOCK_END)
            return false;
    return true;
}

static_assert(AllDistinct(), "two UI messages share an id");
static_assert(AllInRange(), "a UI message id lies outside the ids of the state modules");
