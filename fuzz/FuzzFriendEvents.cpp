// The network client's events that the friend list and the chat log read (friend entries,
// rename answers, locations, statuses, whispers, notices, message counts), of any size and
// contents, mixed with local adds and removals as the friends window makes them: the table
// stays consistent (its category counts, its id slots and its name lookups agree), bounded,
// and nothing stops the program.
// Input: records of {event selector (u8), payload size (u16), payload}, then a local action
// byte after each.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Net/Cli/GcApi.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static const uint32_t s_events[] = {GC_EVENT_FRIEND_UPDATE, GC_EVENT_FRIEND_QUERY, GC_EVENT_FRIEND_INFO,
                                    GC_EVENT_FRIEND_STATUS, GC_EVENT_PLAYER_TEXT,  GC_EVENT_AUTH_MESSAGE,
                                    GC_EVENT_MESSAGES_LOADED, 47};

static void CheckTable() {
    unsigned counted = 0;
    for (uint32_t category = 0; category < FRIEND_CATEGORIES; ++category)
        counted += FriendGetCategoryCount(category);
    unsigned live = 0;
    uint32_t cursor = 0;
    while (const FriendRec* record = FriendGetNext(&cursor)) {
        ++live;
        Check(record->category < FRIEND_CATEGORIES);
        Check(record->status <= FRIEND_STATUS_UNKNOWN);
        Check(std::char_traits<char16_t>::length(record->friendName) < FRIEND_NAME_CHARS);
        Check(FriendFindByName(record->friendName) == record);
        Check(FriendGet(record->friendId) == record);
    }
    Check(live == counted);
    Check(live <= FRIEND_MAX);
    Check(FriendTableSlotCount() == 1 + live + FriendTableFreeCount());
}

static void Local(uint8_t action) {
    std::u16string name = u"L" + std::u16string(1, (char16_t)(u'a' + action % 16));
    if (action & 0x80) {
        if (const FriendRec* record = FriendFindByName(name.c_str()))
            if (record->category >= FRIEND_CATEGORY_LOCAL)
                FriendRemove(record->friendId);
    } else {
        FriendAdd(name.c_str(), name.c_str(), action & 0x40 ? FRIEND_CATEGORY_LOCAL : FRIEND_CATEGORY_LOCAL_ALT);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool s_registered = (MissionCliRegisterSlot(), CharCliRegisterSlot(), true);
    (void)s_registered;
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    TimeSetRealTime(1, 1);
    size_t at = 0;
    while (at + 3 <= size) {
        uint32_t id = s_events[data[at] % (sizeof(s_events) / sizeof(s_events[0]))];
        size_t bytes = std::min<size_t>((size_t)(data[at + 1] | data[at + 2] << 8), size - at - 3);
        // A copy of exactly its size, so a read past the payload is a finding.
        std::vector<uint8_t> payload(data + at + 3, data + at + 3 + bytes);
        at += 3 + bytes;
        if (!FriendOnEvent(id, payload.data(), (unsigned)payload.size()))
            ChatLogOnEvent(id, payload.data(), (unsigned)payload.size());
        if (at < size)
            Local(data[at++]);
        CheckTable();
    }
    FriendTableClear();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    return 0;
}
