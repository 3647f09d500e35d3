#pragma once
// The program's spine: the main function, start-up on the main thread, the application
// event context's create handler that continues start-up on a worker, the update poll, the
// game start that brings the game modules up in order, the application-level event
// handlers, and the shutdown on the main thread once the last context has ended.

#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

// Exit codes: an ordinary quit (also a patched program, a started installed copy, an
// uninstall or the user's own abort) and a failed start or run.
enum : int {
    MAIN_EXIT_OK = 0,
    MAIN_EXIT_FAILED = 2,
};

int ProgramMain(int argc, char** argv);

void MainStartup();
void MainShutdown();

// Handlers on the application context.
void MainAppCreate(const EventHeader* header, const void* data);
void MainGameStart();
void MainPollSelfUpdate(const EventHeader* header, const void* data);
void MainOnQuit(const EventHeader* header, const void* data);
void MainOnActivateApp(const EventHeader* header, const void* data);
void MainOnFocusLost(const EventHeader* header, const void* data);
void MainOnFocusGained(const EventHeader* header, const void* data);
void MainOnTimeBase(const EventHeader* header, const void* data);
void MainSetForeground(bool active);

// Requests the quit; a failure makes the exit code MAIN_EXIT_FAILED.
void MainQuit(bool failed);
int MainGetExitCode();

// The embedded texts 27 to 41 for the installer.
void MainSetInstallTexts();
// The table hash of the random seed.
uint32_t HashComputeBytes(const void* bytes, unsigned count);

// The sound device option the switches choose, first match winning; with none the
// option stays as it is.
void IMainChooseSoundDevice();
