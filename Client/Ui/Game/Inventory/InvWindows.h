#pragma once
// The inventory window, the account storage, all bags, the auxiliary bag, equipment sets, item upgrade
// and salvage.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t InventoryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAccountProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAggregateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvAuxiliaryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvEquipSetProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvUpgradeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t InvSalvageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
