#include "Client/Guild/Cli/GuCliInvite.h"

#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"
#include "Net/Msg/MsgRecord.h"

static void Remove(GuildCliContext* context, GuildInvite* invite, bool notify) {
    uint32_t slot = invite->slot;
    context->invites.Release(slot);
    --context->inviteCounts[invite->kind];
    delete invite;
    if (notify) {
        uint32_t payload[1] = {slot};
        FrameBroadcastMessage(UI_MSG_GUILD_INVITE_REMOVED, (uintptr_t)payload, 0);
    }
}

const GuildInvite* GuildCliGetInvite(uint32_t slot) {
    return IGuildCliGetContext()->invites.Get(slot);
}

const uint8_t* GuildCliGetInviteGuid(uint32_t slot) {
    const GuildInvite* invite = GuildCliGetInvite(slot);
    return invite ? invite->guid : nullptr;
}

const GuildInvite* GuildCliEnumInvites(uint32_t* cookie) {
    const GuildSlotTable<GuildInvite>& invites = IGuildCliGetContext()->invites;
    for (uint32_t slot = *cookie; slot < invites.slots.size(); ++slot) {
        if (invites.slots[slot]) {
            *cookie = slot + 1;
            return invites.slots[slot];
        }
    }
    *cookie = (uint32_t)invites.slots.size();
    return nullptr;
}

uint32_t GuildCliGetInviteCount(uint32_t kind) {
    return kind < GUILD_INVITE_KINDS ? IGuildCliGetContext()->inviteCounts[kind] : 0;
}

int IGuildCliOnInviteAdd(const void* record) {
    MsgRecordReader r(record);
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    const char16_t* guildName = r.Str(32);
    const char16_t* tag = r.Str(6);
    const char16_t* inviter = r.Str(GUILD_PLAYER_CHARS);
    uint32_t first = r.U32(), second = r.U32(), kind = r.U32();
    // The per-kind counts have no room for another kind.
    if (kind >= GUILD_INVITE_KINDS)
        return MsgModuleDrop("GuildCliInviteAdd", 291, "kind", kind);
    GuildCliContext* context = IGuildCliGetContext();
    uint32_t held = context->inviteCounts[0] + context->inviteCounts[1] + context->inviteCounts[2];
    if (held >= GUILD_INVITES_MAX)
        return MsgModuleDrop("GuildCliInviteAdd", 291, "invitations", held);
    GuildInvite* invite = new GuildInvite{};
    memcpy(invite->guid, guid, GUILD_GUID_BYTES);
    StrCopy(invite->guildName, guildName, GUILD_NAME_CHARS);
    StrCopy(invite->guildTag, tag, GUILD_TAG_CHARS);
    StrCopy(invite->inviter, inviter, GUILD_NAME_CHARS);
    invite->value2 = first;
    invite->value1 = second;
    invite->kind = kind;
    invite->receivedTime = TimeGetMs();
    invite->slot = context->invites.Take(invite);
    ++context->inviteCounts[kind];
    FrameBroadcastMessage(UI_MSG_GUILD_INVITE_ADDED, (uintptr_t)invite, 0);
    return 1;
}

int IGuildCliOnInviteRemove(const void* record) {
    MsgRecordReader r(record);
    const uint8_t* guid = r.Bytes(GUILD_GUID_BYTES);
    uint32_t kind = r.U32();
    GuildCliContext* context = IGuildCliGetContext();
    for (GuildInvite* invite : context->invites.slots) {
        if (invite && invite->kind == kind && !memcmp(invite->guid, guid, GUILD_GUID_BYTES)) {
            Remove(context, invite, true);
            break;
        }
    }
    return 1;
}

void IGuildCliInvitesDropKind(GuildCliContext* context, uint32_t kind, bool notify) {
    for (size_t slot = 1; slot < context->invites.slots.size(); ++slot) {
        GuildInvite* invite = context->invites.slots[slot];
        if (invite && invite->kind == kind)
            Remove(context, invite, notify);
    }
}

void IGuildCliInvitesClear(GuildCliContext* context) {
    context->invites.Clear();
    memset(context->inviteCounts, 0, sizeof(context->inviteCounts));
}
