#pragma once
// The OpenAL device on OpenAL Soft's loopback device with the sound tests' configuration,
// current and with the decode thread run by the caller: started once for every sound
// benchmark. Null when there is no loopback device.

class CSoundDevice;

CSoundDevice* BenchSndOpenAL();

#include <string>

// A profile file (UTF-16 with its mark) of text in the temporary folder, as the sound
// module's readers take it: its path. The caller removes it.
std::u16string BenchSndWriteProfile(const char* name, const char* text);
void BenchSndRemoveFile(const std::u16string& path);
