#pragma once
// The OpenAL device on OpenAL Soft's loopback device with the sound tests' configuration,
// current and with the decode thread run by the caller: started once for every sound
// benchmark. Null when there is no loopback device.

class CSoundDevice;

CSoundDevice* BenchSndOpenAL();
