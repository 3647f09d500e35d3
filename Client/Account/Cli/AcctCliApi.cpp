// The account client's receive table, its handlers and accessors, and the template code
// entry points it forwards.

#include "Client/Account/Cli/AcctCliApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/BitIo.h"
#include "Client/Account/AcctTemplate.h"
#include "Client/Account/Cli/AcctCliContext.h"
#include "Client/Account/Cli/AcctCliUnlock.h"
#include "Client/Const/Programmer/ConstAccount.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

#include <string.h>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_WORDS(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_REPEAT(n) MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

constexpr unsigned ACCOUNT_INFO_CHARS = 122;
constexpr unsigned ACCOUNT_UNLOCK_WORDS = 8;
constexpr unsigned ACCOUNT_SKILL_UNLOCK_WORDS = 128;
constexpr unsigned ACCOUNT_PVP_VALUES = 64;

static bool s_startup;

void AccountCliMarkStartup() {
    s_startup = true;
}

bool AccountCliIsStartupMarked() {
    return s_startup;
}

static AccountCliContext* Ctx() {
    return IAccountCliGetContext();
}

static void Broadcast(uint32_t msgId, const void* payload = nullptr) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

// Seconds from now to a time, never below 0.
static uint32_t Until(uint32_t end, uint32_t now) {
    int32_t left = (int32_t)(end - now);
    return left > 0 ? (uint32_t)left : 0;
}

// Features

static AccountFeature* FindFeature(AccountCliContext* context, uint32_t id, unsigned* at) {
    unsigned lo = 0, hi = context->features.Count();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (context->features[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (at)
        *at = lo;
    if (lo < context->features.Count() && context->features[lo].id == id)
        return &context->features[lo];
    return nullptr;
}

static int OnFeature(const void* record) {
    MsgRecordReader r(record);
    uint32_t id = r.U32(), count = r.U32(), used = r.U32();
    if (id >= ACCOUNT_FEATURES)
        return MsgModuleDrop("AccountCliFeature", 15, "feature", id);
    AccountCliContext* context = Ctx();
    unsigned at;
    AccountFeature* feature = FindFeature(context, id, &at);
    if (!feature) {
        context->features.Add(AccountFeature{});
        context->features.Move(at + 1, at, context->features.Count() - 1 - at);
        feature = &context->features[at];
    }
    *feature = AccountFeature{id, count, used};
    uint32_t payload[3] = {id, count, used};
    Broadcast(UI_MSG_ACCOUNT_UNLOCKS_UPDATE, payload);
    return 1;
}

uint32_t AccountCliFeatureGetCount(uint32_t featureId) {
    const AccountFeature* feature = FindFeature(Ctx(), featureId, nullptr);
    return feature ? feature->count : 0;
}

uint32_t AccountCliFeatureGetAvailable(uint32_t featureId) {
    const AccountFeature* feature = FindFeature(Ctx(), featureId, nullptr);
    return feature && feature->used < feature->count ? feature->count - feature->used : 0;
}

// Promotion notices

static AccountNotice* FindNotice(AccountCliContext* context, uint32_t key, unsigned* at) {
    for (unsigned i = 0; i < context->notices.Count(); ++i) {
        if (context->notices[i].key == key) {
            if (at)
                *at = i;
            return &context->notices[i];
        }
    }
    return nullptr;
}

// Only the head's first countdown runs; a later notice counts from its full first duration.
static uint32_t Remaining(const AccountCliContext* context, const AccountNotice& notice, uint32_t now) {
    uint32_t second = Until(notice.secondEnd, now);
    if (&notice == &context->notices[0]) {
        uint32_t first = Until(notice.firstEnd, now);
        return first < second ? first : second;
    }
    return notice.firstDuration < second ? notice.firstDuration : second;
}

static int OnNoticeSet(const void* record) {
    MsgRecordReader r(record);
    uint32_t key = r.U32(), first = r.U32(), second = r.U32();
    if (key >= ACCOUNT_PROMOTIONS)
        return MsgModuleDrop("AccountCliNoticeSet", 20, "key", key);
    AccountCliContext* context = Ctx();
    AccountNotice* notice = FindNotice(context, key, nullptr);
    if (!notice) {
        context->notices.Add(AccountNotice{});
        notice = &context->notices.Top();
    }
    uint32_t now = TimeGetSeconds();
    *notice = AccountNotice{key, first, now + first, now + second, 0};
    uint32_t remaining = Remaining(context, *notice, now);
    for (unsigned j = 0; j < ACCOUNT_NOTICE_THRESHOLDS; ++j)
        if (remaining < ACCOUNT_NOTICE_THRESHOLD_SECONDS[j])
            notice->shown |= 1u << j;
    if (notice == &context->notices[0]) {
        uint32_t payload[4] = {key, remaining, second, notice->secondEnd};
        Broadcast(UI_MSG_ACCOUNT_NOTICE_PROGRESS, payload);
    }
    return 1;
}

static int OnNoticeUpdate(const void* record) {
    MsgRecordReader r(record);
    uint32_t key = r.U32(), first = r.U32();
    if (key >= ACCOUNT_PROMOTIONS)
        return MsgModuleDrop("AccountCliNoticeUpdate", 21, "key", key);
    AccountCliContext* context = Ctx();
    AccountNotice* notice = FindNotice(context, key, nullptr);
    if (!notice)
        return 1;
    uint32_t now = TimeGetSeconds();
    // The countdown only ever shortens.
    if ((int32_t)(now + first - notice->firstEnd) < 0) {
        notice->firstDuration = first;
        notice->firstEnd = now + first;
    }
    uint32_t remaining = Remaining(context, *notice, now);
    for (unsigned j = 0; j < ACCOUNT_NOTICE_THRESHOLDS; ++j) {
        if (notice->shown & (1u << j))
            continue;
        if (remaining >= ACCOUNT_NOTICE_THRESHOLD_SECONDS[j])
            break;
        notice->shown |= 1u << j;
        uint32_t payload[3] = {key, remaining, 0};
        Broadcast(UI_MSG_ACCOUNT_NOTICE, payload);
    }
    return 1;
}

static int OnNoticeRemoved(const void* record) {
    uint32_t key = MsgModuleRecordU32(record, 1);
    AccountCliContext* context = Ctx();
    unsigned at;
    if (!FindNotice(context, key, &at))
        return 1;
    context->notices.DeleteOrdered(at);
    uint32_t removed[1] = {key};
    Broadcast(UI_MSG_ACCOUNT_NOTICE_REMOVED, removed);
    if (context->notices.Count()) {
        AccountNotice& head = context->notices[0];
        uint32_t now = TimeGetSeconds();
        head.firstEnd = now + head.firstDuration;
        uint32_t payload[4] = {head.key, head.firstDuration, Until(head.secondEnd, now), head.secondEnd};
        Broadcast(UI_MSG_ACCOUNT_NOTICE_PROGRESS, payload);
    }
    return 1;
}

uint32_t AccountCliPromotionGetFirst() {
    AccountCliContext* context = Ctx();
    return context->notices.Count() ? context->notices[0].key : ACCOUNT_PROMOTIONS;
}

// Unlocks

static int OnAccountUnlockRemoved(const void* record) {
    uint32_t index = MsgModuleRecordU32(record, 1);
    Ctx()->accountUnlocks.ClearBit(index);
    uint32_t payload[1] = {index};
    Broadcast(UI_MSG_ACCOUNT_UNLOCK_REMOVED, payload);
    return 1;
}

static int OnAccountUnlockAdded(const void* record) {
    MsgRecordReader r(record);
    uint32_t index = r.U32(), byteValue = r.U32(), first = r.U32(), second = r.U32(), silent = r.U32();
    Ctx()->accountUnlocks.SetBit(index);
    if (!silent) {
        uint32_t payload[4] = {index, byteValue, first, second};
        Broadcast(UI_MSG_ACCOUNT_UNLOCK_ADDED, payload);
    }
    return 1;
}

// A count word and its array of words, as the bit array's new contents.
static void ReplaceBits(TBitArray* bits, const void* record) {
    MsgRecordReader r(record);
    uint32_t count = r.U32();
    bits->SetBytes(r.Bytes(count * 4), count * 4);
}

static int OnAccountUnlockList(const void* record) {
    ReplaceBits(&Ctx()->accountUnlocks, record);
    Broadcast(UI_MSG_ACCOUNT_UNLOCK_LIST);
    return 1;
}

static int OnSkillUnlockRemoved(const void* record) {
    uint32_t skill = MsgModuleRecordU32(record, 1);
    Ctx()->skillUnlocks.ClearBit(skill);
    uint32_t payload[1] = {skill};
    Broadcast(UI_MSG_SKILL_UNLOCK_REMOVED, payload);
    return 1;
}

static int OnSkillUnlockAdded(const void* record) {
    MsgRecordReader r(record);
    uint32_t skill = r.U32(), silent = r.U32();
    Ctx()->skillUnlocks.SetBit(skill);
    if (!silent) {
        uint32_t payload[2] = {skill, silent};
        Broadcast(UI_MSG_SKILL_UNLOCK_ADDED, payload);
    }
    return 1;
}

static int OnSkillUnlockList(const void* record) {
    ReplaceBits(&Ctx()->skillUnlocks, record);
    Broadcast(UI_MSG_SKILL_UNLOCK_LIST);
    return 1;
}

static int OnInfo(const void* record) {
    MsgRecordReader r(record);
    Broadcast(UI_MSG_ACCOUNT_INFO, r.Str(ACCOUNT_INFO_CHARS));
    return 1;
}

static int OnPvpUnlockRemoved(const void* record) {
    uint32_t unlockIndex = MsgModuleRecordU32(record, 1);
    if (!IAcctCliPvpRemove(&Ctx()->pvp, unlockIndex))
        return 1;
    uint32_t payload[1] = {unlockIndex};
    Broadcast(UI_MSG_ACCOUNT_UNLOCK_DELETED, payload);
    return 1;
}

static int OnPvpUnlockSet(const void* record) {
    MsgRecordReader r(record);
    uint32_t unlockIndex = r.U32(), silent = r.U32(), count = r.U32();
    const uint32_t* values = (const uint32_t*)r.Bytes(count * 4);
    if (unlockIndex >= ITEM_PVP_UNLOCK_COUNT)
        return MsgModuleDrop("AccountCliPvpUnlockSet", 25, "unlock", unlockIndex);
    uint32_t copy[ACCOUNT_PVP_VALUES];
    memcpy(copy, values, count * 4);
    IAcctCliPvpSet(&Ctx()->pvp, unlockIndex, count, copy);
    if (!silent) {
        AccountCliUiPvpUnlock payload = {unlockIndex, nullptr, nullptr, ConstItemPvpGetUnlock(unlockIndex)->model};
        AccountCliUnlockGetDescription(unlockIndex, 1, &payload.name, &payload.description);
        Broadcast(UI_MSG_PVP_UNLOCK_ADDED, &payload);
    }
    return 1;
}

static int OnPvpUnlockStage(const void* record) {
    MsgRecordReader r(record);
    uint32_t unlockIndex = r.U32(), count = r.U32();
    uint32_t copy[ACCOUNT_PVP_VALUES];
    memcpy(copy, r.Bytes(count * 4), count * 4);
    if (unlockIndex >= ITEM_PVP_UNLOCK_COUNT)
        return MsgModuleDrop("AccountCliPvpUnlockStage", 26, "unlock", unlockIndex);
    IAcctCliPvpStage(&Ctx()->staged, unlockIndex, count, copy);
    return 1;
}

static int OnPvpUnlockCommit(const void*) {
    AccountCliContext* context = Ctx();
    IAcctCliPvpCommit(&context->pvp, &context->staged);
    context->pvpFlags |= ACCOUNT_PVP_FLAG_COMMITTED;
    Broadcast(UI_MSG_PVP_UNLOCKS_READY);
    return 1;
}

void AccountCliGetPvpUnlockBits(const TBitArray** bits) {
    *bits = &Ctx()->pvp.bits;
}

void AccountCliGetSkillUnlockBits(const TBitArray** bits) {
    *bits = &Ctx()->skillUnlocks;
}

uint32_t AccountCliPvpUnlocksReady() {
    return Ctx()->pvpFlags & ACCOUNT_PVP_FLAG_COMMITTED;
}

uint32_t AccountCliUnlockGetDescription(uint32_t unlockIndex, uint32_t flags, const char16_t** name,
                                        const char16_t** description) {
    const ConstItemPvpUnlock* row = ConstItemPvpFindUnlock(unlockIndex);
    if (!row) {
        *name = nullptr;
        *description = nullptr;
        return 0;
    }
    AccountPvpList* list = &Ctx()->pvp;
    unsigned count = row->modifierCount;
    const uint32_t* values = row->modifiers;
    if (list->bits.TestBit(unlockIndex)) {
        if (const AccountPvpEntry* entry = IAcctCliPvpFind(list, unlockIndex, nullptr)) {
            count = entry->valueCount;
            values = list->values.Ptr() + entry->firstValue;
        } else {
            LogWrite(LOG_TYPE_ERROR, "AccountCliUnlockGetDescription (unlock %u): unlocked without an entry",
                     unlockIndex);
        }
    }
    ItemCliGetPvpUnlockDescription(unlockIndex, flags, count, values, name, description);
    return 1;
}

void AccountCliReset() {
    // A context without the account slot has nothing to forget.
    AccountCliContext* context = (AccountCliContext*)PropGetSlot(PROP_SLOT_ACCOUNT);
    if (!context)
        return;
    context->features.Clear();
    IAcctCliPvpClear(&context->staged);
    context->notices.Clear();
}

// Receive table

static int Recv(const void* record, void*) {
    switch (MsgModuleRecordU32(record, 0)) {
        case 15:
            return OnFeature(record);
        case 16:
            return OnAccountUnlockRemoved(record);
        case 17:
            return OnPvpUnlockRemoved(record);
        case 18:
            return OnSkillUnlockRemoved(record);
        case 19:
            return OnNoticeRemoved(record);
        case 20:
            return OnNoticeSet(record);
        case 21:
            return OnNoticeUpdate(record);
        case 22:
            return OnInfo(record);
        case 23:
            return OnAccountUnlockAdded(record);
        case 24:
            return OnAccountUnlockList(record);
        case 25:
            return OnPvpUnlockSet(record);
        case 26:
            return OnPvpUnlockStage(record);
        case 27:
            return OnPvpUnlockCommit(record);
        case 28:
            return OnSkillUnlockAdded(record);
        case 29:
            return OnSkillUnlockList(record);
        default:
            return MsgModuleDrop("AccountCliRecv", MsgModuleRecordU32(record, 0), "id", MsgModuleRecordU32(record, 0));
    }
}

static const MsgField s_sc15[] = {15, F_U16, F_U16, F_U16};
static const MsgField s_sc16[] = {16, F_U8};
static const MsgField s_sc17[] = {17, F_U16};
static const MsgField s_sc18[] = {18, F_U16};
static const MsgField s_sc19[] = {19, F_U8};
static const MsgField s_sc20[] = {20, F_U8, F_U32, F_U32};
static const MsgField s_sc21[] = {21, F_U8, F_U32};
static const MsgField s_sc22[] = {22, F_WSTR(ACCOUNT_INFO_CHARS)};
static const MsgField s_sc23[] = {23, F_U8, F_U8, F_U32, F_U32, F_U8};
static const MsgField s_sc24[] = {24, F_WORDS(ACCOUNT_UNLOCK_WORDS)};
static const MsgField s_sc25[] = {25, F_U16, F_U8, F_REPEAT(ACCOUNT_PVP_VALUES), F_U32};
static const MsgField s_sc26[] = {26, F_U16, F_REPEAT(ACCOUNT_PVP_VALUES), F_U32};
static const MsgField s_sc27[] = {27};
static const MsgField s_sc28[] = {28, F_U16, F_U8};
static const MsgField s_sc29[] = {29, F_WORDS(ACCOUNT_SKILL_UNLOCK_WORDS)};

static const MsgRecvDef s_recv[] = {
    {DEF(s_sc15), Recv}, {DEF(s_sc16), Recv}, {DEF(s_sc17), Recv}, {DEF(s_sc18), Recv}, {DEF(s_sc19), Recv},
    {DEF(s_sc20), Recv}, {DEF(s_sc21), Recv}, {DEF(s_sc22), Recv}, {DEF(s_sc23), Recv}, {DEF(s_sc24), Recv},
    {DEF(s_sc25), Recv}, {DEF(s_sc26), Recv}, {DEF(s_sc27), Recv}, {DEF(s_sc28), Recv}, {DEF(s_sc29), Recv},
};
static_assert(sizeof(s_recv) / sizeof(s_recv[0]) == 15, "one entry per id 15-29");

void AccountCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_ACCOUNT, IAccountCliContextCreate, IAccountCliContextFree);
}

void AccountCliRegisterMessages() {
    MsgModuleRegister(nullptr, 0, s_recv, 15);
}

const MsgRecvDef* AccountCliGetRecvTable(unsigned* count) {
    *count = 15;
    return s_recv;
}

// Template codes

void AccountCliTemplateEncodeSkills(const AccountTemplateDataSkill& data, TArray<char16_t>* code) {
    AcctTemplateSkillEncode(data, code);
}

void AccountCliTemplateEncodeEquipment(const AccountTemplateDataEquip& data, TArray<char16_t>* code) {
    AcctTemplateEquipEncode(data, code);
}

uint32_t AccountCliTemplateDecodeSkills(const char16_t* code, AccountTemplateDataSkill* data, uint32_t* error) {
    uint32_t local;
    return AcctTemplateSkillDecode(code, data, error ? error : &local);
}

uint32_t AccountCliTemplateDecodeEquipment(const char16_t* code, AccountTemplateDataEquip* data, uint32_t* error) {
    uint32_t local;
    return AcctTemplateEquipDecode(code, data, error ? error : &local);
}

uint32_t AccountCliTemplateIdentifyCode(const char16_t* templateCode) {
    ASSERT_MSG(templateCode, "templateCode");
    TArray<uint8_t> bytes(256);
    TemplateCodeWideToBits(templateCode, &bytes);
    BitReader reader;
    BitReaderInitArray(&reader, &bytes);
    AccountTemplateDataSkill skill;
    AccountTemplateDataEquip equip;
    return AcctTemplateReadAny(&reader, &skill, &equip);
}

void AccountCliTemplateClearUnusedSecondary(AccountTemplateDataSkill* data) {
    AcctTemplateClearUnusedSecondary(data);
}

uint32_t AccountCliTemplateIsValid(const AccountTemplateDataSkill& data) {
    return AcctTemplateUsesSecondary(data);
}
