#include "Client/Ui/Game/CharCreate/CharCreate.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

bool CrCreatedRead(const CrCreateInfo& info, CrCreated* created) {
    // The server's count: a summary the record cannot hold is refused, never cut.
    if (info.summaryBytes > NET_CHARACTER_SUMMARY_MAX || (info.summaryBytes && !info.summary)) {
        LogWrite(LOG_TYPE_ERROR, "Character creation answer refused: summary of %u bytes (at most %u)",
                 info.summaryBytes, NET_CHARACTER_SUMMARY_MAX);
        return false;
    }
    memset(created, 0, sizeof(*created));
    memcpy(created->words, info.words, sizeof(created->words));
    if (info.name)
        StrCopy(created->name, info.name, GC_CHAR_NAME_CHARS);
    created->value = info.value;
    created->summaryBytes = info.summaryBytes;
    if (info.summaryBytes)
        memcpy(created->summary, info.summary, info.summaryBytes);
    return true;
}

unsigned CrSlotOrderInsert(const uint8_t* oldBytes, unsigned oldLength, const char16_t* const* names,
                           unsigned nameCount, const char16_t* newName, uint32_t creationSlot,
                           uint8_t out[CR_SLOT_ORDER_BYTES]) {
    std::vector<const char16_t*> sorted(names, names + nameCount);
    std::sort(sorted.begin(), sorted.end(), [](const char16_t* a, const char16_t* b) { return StrCmp(a, b) < 0; });
    unsigned at = 0;
    while (at < nameCount && StrCmp(sorted[at], newName) <= 0)
        ++at;
    // The stored order may be shorter than the list (or longer, after deletions elsewhere).
    unsigned kept = std::min(oldLength, nameCount);
    unsigned before = std::min(at, kept);
    memset(out, 0, CR_SLOT_ORDER_BYTES);
    unsigned length = 0;
    for (unsigned i = 0; i < before && length < CR_SLOT_ORDER_BYTES - 1; ++i)
        out[length++] = oldBytes[i];
    out[length++] = (uint8_t)(creationSlot + 1);
    for (unsigned i = before; i < kept && length < CR_SLOT_ORDER_BYTES - 1; ++i)
        out[length++] = oldBytes[i];
    return length;
}

unsigned CrSlotOrderUnpack(const char16_t* stored, uint8_t out[CR_SLOT_ORDER_BYTES]) {
    memset(out, 0, CR_SLOT_ORDER_BYTES);
    unsigned length = 0;
    for (unsigned unit = 0; stored && unit < CR_SLOT_ORDER_BYTES / 2; ++unit) {
        uint8_t low = (uint8_t)stored[unit], high = (uint8_t)(stored[unit] >> 8);
        if (!low)
            break;
        out[length++] = low;
        if (!high)
            break;
        out[length++] = high;
    }
    return length;
}

void CrSlotOrderPack(const uint8_t* bytes, unsigned length, char16_t out[CR_SLOT_ORDER_BYTES / 2 + 1]) {
    memset(out, 0, (CR_SLOT_ORDER_BYTES / 2 + 1) * sizeof(char16_t));
    for (unsigned i = 0; i < length && i < CR_SLOT_ORDER_BYTES; ++i)
        out[i / 2] |= (char16_t)(bytes[i] << ((i & 1) * 8));
}

void CrSlotOrderStore(const char16_t* newName, uint32_t creationSlot) {
    std::vector<std::u16string> names;
    uint8_t record[GC_CHARACTER_SUMMARY_BYTES];
    for (unsigned index = 0; NetGameClientGetCharacter(index, record); ++index) {
        uint32_t first;
        memcpy(&first, record, 4);
        if (first)
            continue;
        char16_t name[GC_CHAR_NAME_CHARS + 1] = {};
        memcpy(name, record + GC_CHAR_OFFSET_NAME, GC_CHAR_NAME_CHARS * sizeof(char16_t));
        name[GC_CHAR_NAME_CHARS] = 0;
        names.emplace_back(name);
    }
    std::vector<const char16_t*> pointers;
    for (const std::u16string& name : names)
        pointers.push_back(name.c_str());
    uint8_t old[CR_SLOT_ORDER_BYTES];
    unsigned oldLength = CrSlotOrderUnpack(PrefGetString(PREF_STRING_SLOT_ORDER), old);
    uint8_t bytes[CR_SLOT_ORDER_BYTES];
    unsigned length = CrSlotOrderInsert(old, oldLength, pointers.data(), (unsigned)pointers.size(), newName,
                                        creationSlot, bytes);
    char16_t packed[CR_SLOT_ORDER_BYTES / 2 + 1];
    CrSlotOrderPack(bytes, length, packed);
    PrefSetString(PREF_STRING_SLOT_ORDER, packed);
}

void CrSendCreate(const char16_t* name, uint32_t appearance, uint32_t kind) {
    uint8_t record[8] = {};
    memcpy(record, &appearance, 4);
    MissionCliRequestCreateCharacter(name, record, kind);
}
