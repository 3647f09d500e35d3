#include "Client/Guild/Cli/GuCliMember.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

static GuildMemberRec* FindByName(GuildCliContext* context, const char16_t* name) {
    return context->memberHash.Find(THashKeyStr(name));
}

static void RemoveMember(GuildCliContext* context, GuildMemberRec* member) {
    uint32_t slot = member->slot;
    context->memberHash.Unlink(member);
    context->members.Release(slot);
    --context->memberCount;
    --context->rankCounts[member->rank];
    delete member;
    uint32_t payload[1] = {slot};
    FrameBroadcastMessage(UI_MSG_GUILD_MEMBER_REMOVED, (uintptr_t)payload, 0);
}

const char16_t* GuildCliFindMember(uint32_t slot) {
    const GuildMemberRec* member = IGuildCliGetContext()->members.Get(slot);
    return member ? member->name : nullptr;
}

const char16_t* GuildCliNextMember(uint32_t* cookie) {
    const GuildSlotTable<GuildMemberRec>& members = IGuildCliGetContext()->members;
    for (uint32_t slot = *cookie; slot < members.slots.size(); ++slot) {
        if (members.slots[slot]) {
            *cookie = slot + 1;
            return members.slots[slot]->name;
        }
    }
    *cookie = (uint32_t)members.slots.size();
    return nullptr;
}

const GuildMemberRec* GuildCliFindMemberByName(const char16_t* name) {
    return name ? FindByName(IGuildCliGetContext(), name) : nullptr;
}

uint32_t GuildCliGetMemberTotal() {
    return IGuildCliGetContext()->memberCount;
}

uint32_t GuildCliCountSeniorMembers() {
    const uint32_t* counts = IGuildCliGetContext()->rankCounts;
    return counts[3] + counts[4] + counts[5];
}

uint32_t GuildCliGetRankCount(uint32_t rank) {
    return rank < GUILD_RANKS ? IGuildCliGetContext()->rankCounts[rank] : 0;
}

int IGuildCliOnMemberAdd(const void* record) {
    MsgRecordReader r(record);
    const char16_t* name = r.Str(GUILD_PLAYER_CHARS);
    const char16_t* characterName = r.Str(GUILD_PLAYER_CHARS);
    const char16_t* inviter = r.Str(GUILD_PLAYER_CHARS);
    const char16_t* note = r.Str(GUILD_NOTE_CHARS);
    r.U32();  // not used
    uint32_t value = r.U32(), joinDate = r.U32(), status = r.U32(), rank = r.U32();
    // The per-rank counts have no room for another rank.
    if (rank >= GUILD_RANKS)
        return MsgModuleDrop("GuildCliMemberAdd", 295, "rank", rank);
    GuildCliContext* context = IGuildCliGetContext();
    GuildMemberRec* old = FindByName(context, name);
    if (!old && context->memberCount >= GUILD_MEMBERS_MAX)
        return MsgModuleDrop("GuildCliMemberAdd", 295, "members", context->memberCount);
    if (old)
        RemoveMember(context, old);
    GuildMemberRec* member = new GuildMemberRec;
    StrCopy(member->name, name, GUILD_PLAYER_CHARS);
    StrCopy(member->characterName, characterName[0] ? characterName : name, GUILD_PLAYER_CHARS);
    StrCopy(member->inviter, inviter, GUILD_PLAYER_CHARS);
    StrCopy(member->note, note, GUILD_NOTE_CHARS);
    member->value = value;
    member->joinDate = joinDate;
    member->status = status;
    member->rank = rank;
    member->statusTime = TimeGetMs();
    member->slot = context->members.Take(member);
    context->memberHash.Add(member);
    ++context->memberCount;
    ++context->rankCounts[rank];
    const char16_t* payload[1] = {member->name};
    FrameBroadcastMessage(UI_MSG_GUILD_MEMBER_ADDED, (uintptr_t)payload, 0);
    return 1;
}

int IGuildCliOnMemberRemove(const void* record) {
    MsgRecordReader r(record);
    GuildCliContext* context = IGuildCliGetContext();
    if (GuildMemberRec* member = FindByName(context, r.Str(GUILD_PLAYER_CHARS)))
        RemoveMember(context, member);
    return 1;
}

int IGuildCliOnMemberPart(unsigned msgId, const void* record) {
    MsgRecordReader r(record);
    GuildCliContext* context = IGuildCliGetContext();
    if (msgId == 301) {
        uint32_t rank = MsgModuleRecordU32(record, 1);
        if (rank >= GUILD_RANKS)
            return MsgModuleDrop("GuildCliMemberRank", msgId, "rank", rank);
    }
    if (!context->memberUpdate)
        context->memberUpdate = new GuildMemberUpdate{};
    GuildMemberUpdate* update = context->memberUpdate;
    switch (msgId) {
        case 297:
            StrCopy(update->characterName, r.Str(GUILD_PLAYER_CHARS), GUILD_PLAYER_CHARS);
            update->flags |= GUILD_UPDATE_CHARACTER;
            break;
        case 299:
            r.U32();  // not used
            StrCopy(update->note, r.Str(GUILD_NOTE_CHARS), GUILD_NOTE_CHARS);
            update->flags |= GUILD_UPDATE_NOTE;
            break;
        case 300:
            update->value = r.U32();
            update->status = r.U32();
            update->flags |= GUILD_UPDATE_STATUS;
            break;
        default:
            update->rank = r.U32();
            update->flags |= GUILD_UPDATE_RANK;
            break;
    }
    return 1;
}

int IGuildCliOnMemberApply(const void* record) {
    MsgRecordReader r(record);
    GuildCliContext* context = IGuildCliGetContext();
    GuildMemberRec* member = FindByName(context, r.Str(GUILD_PLAYER_CHARS));
    // For a name not in the roster the update waits for the next apply.
    if (!member)
        return 1;
    GuildMemberUpdate* update = context->memberUpdate;
    if (!update)
        return MsgModuleDrop("GuildCliMemberApply", 298, "member without an update, slot", member->slot);
    GuildCliUiMemberUpdate payload = {member->name, member->statusTime, member->status};
    if (update->flags & GUILD_UPDATE_CHARACTER)
        StrCopy(member->characterName, update->characterName, GUILD_PLAYER_CHARS);
    if (update->flags & GUILD_UPDATE_NOTE)
        StrCopy(member->note, update->note, GUILD_NOTE_CHARS);
    if (update->flags & GUILD_UPDATE_STATUS) {
        member->value = update->value;
        member->status = update->status;
        member->statusTime = TimeGetMs();
    }
    if (update->flags & GUILD_UPDATE_RANK) {
        --context->rankCounts[member->rank];
        member->rank = update->rank;
        ++context->rankCounts[member->rank];
    }
    FrameBroadcastMessage(UI_MSG_GUILD_MEMBER_UPDATE, (uintptr_t)&payload, 0);
    delete update;
    context->memberUpdate = nullptr;
    return 1;
}

void IGuildCliMembersClear(GuildCliContext* context) {
    for (GuildMemberRec* member : context->members.slots) {
        if (member)
            context->memberHash.Unlink(member);
    }
    context->members.Clear();
    context->memberCount = 0;
    memset(context->rankCounts, 0, sizeof(context->rankCounts));
    delete context->memberUpdate;
    context->memberUpdate = nullptr;
}
