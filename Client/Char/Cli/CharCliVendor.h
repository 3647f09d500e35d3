#pragma once
// The offers of non-player services (merchants, traders, crafters, trainers, unlock vendors).
// The server sends an offer as lists of 32-bit values, gathered here in two accumulation lists,
// then a message that says what the lists are; the vendor windows get them in one broadcast
// together with the vendor opened last.

#include "Client/Char/CharMsg.h"

#include <stdint.h>
#include <vector>

constexpr unsigned CHAR_ACCUM_LISTS = 2;
// The server fills the lists; a list never holds more than this.
constexpr uint32_t CHAR_ACCUM_LIST_MAX = 4096;
// The kinds with a body of their own in messages 203 and 205.
constexpr uint32_t CHAR_VENDOR_KIND_PAIRS = 10;
constexpr uint32_t CHAR_VENDOR_KIND_ABC = 12;
constexpr uint32_t CHAR_VENDOR_KIND_AB = 13;
// The service number that message 206 reports.
constexpr uint32_t CHAR_VENDOR_UNLOCK_SERVICE = 15;

struct CharCliVendorState {
    std::vector<uint32_t> accumIntList[CHAR_ACCUM_LISTS];
    uint32_t vendorAgent = 0;
    uint32_t justOpened = 0;  // 1 until the first service update after the vendor opened
};

// One value of message 203's list: the low 31 bits and the top bit apart.
struct CharCliVendorPair {
    uint32_t value;
    uint32_t flag;
};

// UI_MSG_CHAR_ACCUM_VALUES. The first four fields are every update's; `message` names the
// server message that made it and so which of the others are filled:
//   195: word3 = value.
//   197: value 1.0, count = list 0 count - 1, values = list 0 from its second value, text,
//        last = list 0's first value.
//   199: word3 = a, count and values.
//   200: a, b.   201: a.   205: kind 12 a, b, c; kind 13 a, b.
//   202: value, count and values (list 0).
//   203 (kind 10): count and pairs (list 0 split).
// Pointers are valid during the broadcast only.
struct CharCliAccumValues {
    uint32_t kind;
    uint32_t vendorAgent;
    uint32_t word3;
    uint32_t justOpened;
    uint32_t message;
    uint32_t a, b, c;
    float value;
    uint32_t count;
    const uint32_t* values;
    const CharCliVendorPair* pairs;
    const char16_t* text;
    uint32_t last;
};

// The lists a vendor window gets: UI_MSG_VENDOR_ITEM_UNLOCKS (list 0), UI_MSG_VENDOR_TRADER_ITEMS
// (items in list 0, prices in list 1, equal counts), UI_MSG_VENDOR_SKILL_UNLOCKS and
// UI_MSG_SKILL_CAPTURE_OPEN (both lists; a is 0 for the capture). Valid during the broadcast.
struct CharCliVendorLists {
    uint32_t a;
    uint32_t count0;
    const uint32_t* list0;
    uint32_t count1;
    const uint32_t* list1;
};

// UI_MSG_VENDOR_HERO_UNLOCKS.
struct CharCliHeroUnlocks {
    uint32_t a;
    uint32_t count;
    const CharCliUnlockRecord* records;
};

// The vendor opened last (0 before any) and whether no service update has reached it yet.
uint32_t CharCliVendorGetAgent();
bool CharCliVendorIsJustOpened();
// The values gathered so far in list 0 or 1.
const std::vector<uint32_t>& CharCliVendorGetList(unsigned list);
