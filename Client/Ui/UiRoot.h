#pragma once
// The game user interface's entry: started once the preferences and the log-in record
// exist (UiInit), its root created after the sound device is chosen (UiCreateRoot), shut
// down on quit. The game window, its graphics device and the frame tree are not built yet:
// the interface keeps the log-in record, its context and the frame pacing.

#include "Client/Main/MainCli.h"

#include <stdint.h>

// The interface's context: the session key and the play-time clock.
struct UiContext {
    uint32_t sessionKey[4];
    uint32_t startMinute;
    uint32_t lastNoticeMinute;
};

// Copies the record, which UiLoginRecordGet returns for the rest of the run. False when the
// interface cannot start (the game then starts no further).
bool UiInit(const MainCliRecord& record);
void UiCreateRoot();
void UiShutdown();

// fps 0 asks for no limit; the preference FpsLimit caps it, the display's refresh with
// vertical sync takes over, and a non-zero fps switch replaces it unchecked.
void UiApplyFrameRateLimit(unsigned fps);
// The rate UiApplyFrameRateLimit gives the event system (0 leaves pacing to vertical sync).
unsigned IUiComputeFrameRate(unsigned fps);

const MainCliRecord* UiLoginRecordGet();
UiContext* UiContextGet();
// A new key restarts the play-time clock; the same key changes nothing.
void UiContextSetSession(const uint32_t key[4]);
