#pragma once
// The platform account link: the platform client's account id, web log-in ticket, handheld
// detection and on-screen keyboard. The platform's client library is not part of this
// system, so the link never comes up: every answer is the one for "no platform" and the
// start-up log says so; a ticket request is answered at once with none.

#include <stdint.h>

// Receives the ticket answer: {0, the ticket text or null}.
using GcPlatformEventProc = void (*)(void* context, uint32_t code, const char* ticket);

constexpr unsigned GC_PLATFORM_INFO_BYTES = 296;
constexpr unsigned GC_PLATFORM_TEXTS = 10;
// The platform's icon (128 by 32), the art its text 0 stands for.
constexpr uint32_t GC_PLATFORM_ICON_ART = 382144;

// False: no link (fatal is set only when a library step refuses start-up, never here).
bool GcPlatformInit(bool* fatal, GcPlatformEventProc proc, void* context);
void GcPlatformShutdown();
// True with a platform link that offers it, or when start-up asked for it (the nativelogin
// switch); without a link such a log-in gets no ticket and falls back to the account page.
bool GcPlatformIsNativeLoginAvailable();
void GcPlatformSetNativeLogin(bool asked);
bool GcPlatformIsSteamDeck();
// Whether the platform asks to link an account logged in the ordinary way.
bool GcPlatformWantsAccountLink();
// Zero-filled, then memory in MB, processor count, the platform's name (16 characters) and
// the agent text (128), UTF-16.
void GcPlatformGetInfo(uint8_t out[GC_PLATFORM_INFO_BYTES]);
// 0: the empty text; 1-9 the log-in screen's platform texts.
const char16_t* GcPlatformGetText(unsigned index);
const char16_t* GcPlatformGetProviderName();
// The decimal account id; empty without a link.
const char* GcPlatformGetAccountIdText();
// The held web log-in ticket; null without one (always without a link).
const char* GcPlatformGetTicket();
void GcPlatformStub();

// The answer goes to the event procedure start-up gave: {0, null} without a link.
void NetGameClientRequestPlatformTicket();
void NetGameClientCancelPlatformTicket();
