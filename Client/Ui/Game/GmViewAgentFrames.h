#pragma once
// The per-agent frames over the game view at their least: floating texts and numbers, speech
// bubbles and name plates, and the account notice popup. The view creates them at the agent's
// code of each range (the popup at its own) and destroys them by code; their drawing comes
// with their own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t AtModelTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t AtMonologProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmViewNoticeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmViewNamePlateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The key image over an agent: which key acts on it.
uint32_t AtImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The speech bubble's create record.
struct GmViewSpeech {
    uint32_t agent;
    const char16_t* text;
    uint32_t milliseconds;
    uint32_t kind;  // 0 a chat line, 1 a player's words
};

// The key image's create record.
struct GmViewKeyImage {
    uint32_t agent;
    uintptr_t imageList;  // the services' image list
    uint32_t imageIndex;
};
