#pragma once
// The DirectSound sound device (DsDevice): sounds are DirectSound secondary buffers handed to
// the engine as opaque pointers and counted by DirectSound's own references; the primary
// buffer's 3-D listener places them, and where the card has the EAX 2.0 or 3.0 property sets,
// reverb and per-voice occlusion go to it. "dsound.dll" is asked of the loader when the
// device initialises; on this system nothing registers it, so Initialize answers false.
//
// The decode thread calls the buffer operations while the game-logic side calls the rest; the
// device takes no lock: DirectSound serialises its own calls, and the one counter both sides
// change (hardware voices in use) is atomic.

#include "Engine/Sound/SndDevice.h"

CSoundDevice* SndGetDsDevice();

// Tests only: the next successful Initialize describes the device in the error report again.
void ISndDsReportAgain();
