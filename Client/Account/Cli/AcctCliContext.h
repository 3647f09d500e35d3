#pragma once
// The account client's state object, kept in property-context slot 10: counted account
// features, promotion notices, the three unlock sets and the local template store.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct AcctCliTemplateStore;

constexpr unsigned ACCOUNT_NOTICE_THRESHOLDS = 6;
// The countdown marks of a notice, in seconds, latest first.
constexpr uint32_t ACCOUNT_NOTICE_THRESHOLD_SECONDS[ACCOUNT_NOTICE_THRESHOLDS] = {2700, 1800, 600, 300, 60, 30};

struct AccountFeature {
    uint32_t id;
    uint32_t count;
    uint32_t used;
};

struct AccountNotice {
    uint32_t key;            // promotion id
    uint32_t firstDuration;  // seconds
    uint32_t firstEnd;       // TimeGetSeconds time
    uint32_t secondEnd;
    uint32_t shown;  // bit j: threshold j announced
};

struct AccountPvpEntry {
    uint32_t unlockIndex;
    uint32_t firstValue;  // index into the list's values
    uint32_t valueCount;
};

// One PvP unlock list: entries sorted by unlock index pointing into a pool of values.
struct AccountPvpList {
    AccountPvpList() : values(64), entries(21), bits(64) {}
    TArray<uint32_t> values;
    TArray<AccountPvpEntry> entries;
    TBitArray bits;
};

constexpr uint32_t ACCOUNT_PVP_FLAG_COMMITTED = 1;

struct AccountCliContext {
    AccountCliContext() : features(21), notices(12) {}
    TArray<AccountFeature> features;  // sorted by id
    TArray<AccountNotice> notices;    // arrival order; the first is the head
    AcctCliTemplateStore* templates = nullptr;
    TBitArray accountUnlocks;
    AccountPvpList pvp;
    AccountPvpList staged;  // filled by message 26, committed by 27
    TBitArray skillUnlocks;
    uint32_t pvpFlags = 0;
};

void* IAccountCliContextCreate();
void IAccountCliContextFree(void* value);
// The current context's state.
AccountCliContext* IAccountCliGetContext();
