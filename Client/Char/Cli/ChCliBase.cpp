// The character client's operations for characters, actions, texts, quests, map knowledge, vendors and
// statistics. Each takes its message's fields; the state the later ones keep comes with their
// tables, and until then they keep nothing and show nothing.

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Char/Cli/ChCliQuest.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Sound/SndMain.h"

#include <math.h>
#include <string.h>

static float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}



















void CharCliOnFileRequest(uint32_t v0) {
    (void)v0;
}






void CharCliOnSkillPlaceOpen(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnAccumList0(uint32_t count0, const uint32_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliOnItemUnlocks(uint32_t v0) {
    (void)v0;
}

void CharCliOnTraderItems(uint32_t v0) {
    (void)v0;
}

void CharCliOnCompassMarkerKind(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnCompassMarkerValue(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}


void CharCliOnCharBit(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}




void CharCliOnUnlockBit(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}










void CharCliOnPlayerAgentReset() {
    // The next position report goes out whatever it says.
    ICharCliGetContext()->lastReported = {INFINITY, INFINITY, 0, 0};
    CharCliQuestMissionListsClear();
    FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_RESET, 0, 0);
}

void CharCliOnServerPrefs(uint32_t count0, const uint8_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliOnAccountNotice() {
}








void CharCliOnVendorService(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnVendorOpen(uint32_t v0) {
    (void)v0;
}

void CharCliOnVendorMsg197(uint32_t v0, const char16_t* text1) {
    (void)v0;
    (void)text1;
}

void CharCliOnVendorUpdate(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnVendorMsg199(uint32_t v0, uint32_t v1, uint32_t count2, const uint32_t* list2) {
    (void)v0;
    (void)v1;
    (void)count2;
    (void)list2;
}

void CharCliOnVendorMsg200(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliOnVendorMsg201(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnVendorMsg202(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnVendorMsg203(uint32_t v0) {
    (void)v0;
}

void CharCliOnVendorTransactionDone(uint32_t v0) {
    (void)v0;
}

void CharCliOnVendorMsg205(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliOnVendorUnlockResult(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnSkillCaptureOpen() {
}

void CharCliOnSkillCaptureDone() {
}

void CharCliOnAccumList1(uint32_t count0, const uint32_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliOnAccumListSel(uint32_t v0, uint32_t count1, const uint32_t* list1) {
    (void)v0;
    (void)count1;
    (void)list1;
}

void CharCliOnSkillUnlocks(uint32_t v0) {
    (void)v0;
}

void CharCliOnDisplayFlags(uint32_t set, uint32_t mask) {
    CharCliContext* context = ICharCliGetContext();
    context->equipDisplayFlags = set | (context->equipDisplayFlags & ~mask);
    const uint32_t payload[2] = {mask, context->equipDisplayFlags};
    FrameBroadcastMessage(UI_MSG_AGENT_DOLL_UPDATE, (uintptr_t)payload, 0);
}

uint32_t CharCliGetEquipDisplayFlags() {
    return ICharCliGetContext()->equipDisplayFlags;
}




void CharCliOnVendorQuote(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnCompletionBits(uint32_t count, const uint32_t* words) {
    ICharCliGetContext()->completionBits.assign(words, words + count);
}


void CharCliOnMapEffect(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}


void CharCliOnHeroUnlocks(uint32_t kind, uint32_t count, const CharCliUnlockRecord* records) {
    (void)kind;
    (void)count;
    (void)records;
}

void CharCliOnCompassPing(uint32_t player, uint32_t value, uint32_t count, const CharCliKnot* knots) {
    (void)player;
    (void)value;
    (void)count;
    (void)knots;
}

void CharCliOnCompassDrawing(CharCliKnot point, uint32_t value) {
    (void)point;
    (void)value;
}

void CharCliOnCharBitSets(uint32_t bytes0, const uint32_t* set0, uint32_t bytes1, const uint32_t* set1,
                          uint32_t bytes2, const uint32_t* set2, uint32_t bytes3, const uint32_t* set3,
                          uint32_t bytes4, const uint32_t* set4) {
    CharCliContext* context = ICharCliGetContext();
    const uint32_t bytes[CHAR_BIT_SETS] = {bytes0, bytes1, bytes2, bytes3, bytes4};
    const uint32_t* sets[CHAR_BIT_SETS] = {set0, set1, set2, set3, set4};
    for (unsigned i = 0; i < CHAR_BIT_SETS; ++i)
        context->bitSets[i].assign(sets[i], sets[i] + bytes[i] / 4);
    FrameBroadcastMessage(UI_MSG_CHAR_DATA_BYTES, 0, 0);
}


