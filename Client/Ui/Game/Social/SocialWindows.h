#pragma once
// The social windows the game view opens or creates: the chat, the party windows, the hero and pet
// commanders, the mercenary roster, friends, guild and the party vote.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module (the chat's is
// GmChat).

#include "Client/Ui/Game/Social/GmChat.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t PtFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PtFrameMobileProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PtObservedPartiesHudProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PtBattleGuideProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PtMinionRosterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PtSearchProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t PartyContextMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentCommanderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmPetCommanderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmMercenaryRosterProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmFriendsListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GuildProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmVoteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The party's redirect to another district or map ("DlgRedirect").
uint32_t PtRedirectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
