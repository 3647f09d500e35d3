#pragma once
// The creation screen's dealings with the servers: the create request, the order of the
// account's characters kept in the slot-order preference, and the server's creation answer.

#include "Net/Cli/GcCharList.h"

#include <stdint.h>

constexpr unsigned NET_CHARACTER_SUMMARY_MAX = 64;
constexpr unsigned CR_SLOT_ORDER_BYTES = 256;

// The created character as the server reported it.
struct CrCreated {
    uint32_t words[4];
    char16_t name[GC_CHAR_NAME_CHARS + 1];
    uint32_t value;
    uint32_t summaryBytes;
    uint8_t summary[NET_CHARACTER_SUMMARY_MAX];
};

// UI_MSG_CHAR_CREATE_INFO's payload as the mission client posts it.
struct CrCreateInfo {
    uint32_t words[4];
    const char16_t* name;
    uint32_t value;
    uint32_t summaryBytes;
    const uint8_t* summary;
};

// The answer copied out; false, logged and nothing copied, for a summary beyond
// NET_CHARACTER_SUMMARY_MAX or a missing one.
bool CrCreatedRead(const CrCreateInfo& info, CrCreated* created);

// The slot-order bytes: one per existing character in the order of their names, each the
// character's pre-game slot + 1. The new name's byte (slot + 1) goes before the first name
// that sorts after it; old bytes past the count of names are dropped. Returns the new length.
unsigned CrSlotOrderInsert(const uint8_t* oldBytes, unsigned oldLength, const char16_t* const* names,
                           unsigned nameCount, const char16_t* newName, uint32_t creationSlot,
                           uint8_t out[CR_SLOT_ORDER_BYTES]);
// The preference's storage holds the bytes two to a unit, low byte first, up to the first
// zero byte.
unsigned CrSlotOrderUnpack(const char16_t* stored, uint8_t out[CR_SLOT_ORDER_BYTES]);
void CrSlotOrderPack(const uint8_t* bytes, unsigned length, char16_t out[CR_SLOT_ORDER_BYTES / 2 + 1]);
// Reads the account's characters (those whose record's first word is 0) and the preference,
// and stores the order with the new character in it.
void CrSlotOrderStore(const char16_t* newName, uint32_t creationSlot);

// Message 139: the name (20 units), the appearance record {appearance, 0} and the creation kind.
void CrSendCreate(const char16_t* name, uint32_t appearance, uint32_t kind);
