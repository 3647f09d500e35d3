#include "Engine/Sound/SndDevice.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Sound/SndMain.h"

#include <atomic>
#include <stdio.h>

namespace {

class CNullDevice final : public CNullSoundDevice {};

CNullDevice s_nullDevice;

constexpr uint32_t MUTE_SCRATCH_BYTES = 4410000;

// A mute sound: its play position moves with the sound clock. The decode thread reads the
// position and the playing state while the game-logic side advances them.
struct MuteSound {
    TLink link;
    std::atomic<int32_t> refCount;
    WaveFormat format;
    uint32_t flags;
    uint32_t bytes;
    std::atomic<bool> playing;
    std::atomic<bool> looping;
    std::atomic<uint32_t> position;
    uint32_t remainder;  // elapsed ms x bytes per second not yet a whole byte, in 1/1000 bytes
};

// Sounds are made and released on the decode thread while the game-logic side walks the list.
CCritSect s_muteLock;
TList<MuteSound> s_muteSounds(&MuteSound::link);
uint8_t* s_scratch;
uint32_t s_scratchBytes;
std::atomic<bool> s_bufferLocked;

void GrowScratch(uint32_t bytes) {
    MemFree(s_scratch);
    s_scratch = (uint8_t*)MEM_ALLOC(bytes, 0);
    s_scratchBytes = bytes;
}

class CMuteDevice final : public CNullSoundDevice {
public:
    bool Initialize() override {
        if (s_scratchBytes < MUTE_SCRATCH_BYTES)
            GrowScratch(MUTE_SCRATCH_BYTES);
        return true;
    }

    void Shutdown() override {
        MemFree(s_scratch);
        s_scratch = nullptr;
        s_scratchBytes = 0;
    }

    SndSound* CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void*) override {
        MuteSound* sound = new MuteSound();
        sound->refCount = 1;
        sound->format = *format;
        sound->flags = flags;
        sound->bytes = bytes;
        sound->looping = (flags & SND_FLAGS_PLAY_LOOPING) != 0;
        CCritSectLock lock(&s_muteLock);
        s_muteSounds.Link(sound);
        return sound;
    }

    SndSound* AddRefSound(SndSound* sound) override {
        static_cast<MuteSound*>(sound)->refCount.fetch_add(1);
        return sound;
    }

    SndSound* DuplicateSound(SndSound* sound) override { return AddRefSound(sound); }

    void ReleaseSound(SndSound* handle) override {
        MuteSound* sound = static_cast<MuteSound*>(handle);
        if (sound->refCount.fetch_sub(1) != 1)
            return;
        {
            CCritSectLock lock(&s_muteLock);
            s_muteSounds.Unlink(sound);
        }
        delete sound;
    }

    bool LockSound(SndSound*, uint32_t, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override {
        ASSERT(!s_bufferLocked);
        s_bufferLocked = true;
        if (bytes >= s_scratchBytes)
            GrowScratch(bytes + 4096);
        *span1 = s_scratch;
        *bytes1 = bytes;
        if (span2)
            *span2 = nullptr;
        if (bytes2)
            *bytes2 = 0;
        return true;
    }

    void UnlockSound(SndSound*, void*, uint32_t, void*, uint32_t, uint32_t) override {
        ASSERT(s_bufferLocked);
        s_bufferLocked = false;
    }

    int PlaySound(const SoundParams*, const WaveFormat*, SndSound* handle) override {
        MuteSound* sound = static_cast<MuteSound*>(handle);
        sound->position = 0;
        sound->remainder = 0;
        sound->playing = true;
        return 0;
    }

    bool IsPlaying(SndSound* sound) override { return static_cast<MuteSound*>(sound)->playing; }
    void EndLoop(SndSound* sound) override { static_cast<MuteSound*>(sound)->looping = false; }

    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override {
        *bytes = static_cast<MuteSound*>(sound)->position;
        return true;
    }

    // The clock moves every playing sound: elapsed ms x bytes per second / 1000, the part of a
    // byte left over kept for the next update.
    void SetListener(const SndVector*, const SndVector*) override {
        uint32_t ms = SndGetElapsedMs();
        CCritSectLock lock(&s_muteLock);
        for (MuteSound* sound = s_muteSounds.Head(); sound; sound = s_muteSounds.Next(sound)) {
            if (!sound->playing)
                continue;
            uint64_t total = (uint64_t)ms * sound->format.avgBytesPerSec + sound->remainder;
            sound->remainder = (uint32_t)(total % 1000);
            uint64_t position = sound->position + total / 1000;
            if (position >= sound->bytes) {
                if (sound->looping && sound->bytes) {
                    position %= sound->bytes;
                } else {
                    sound->playing = false;
                    position = sound->bytes ? sound->bytes - 1 : 0;
                }
            }
            sound->position = (uint32_t)position;
        }
    }
};

CMuteDevice s_muteDevice;

}  // namespace

CSoundDevice* SndGetNullDevice() {
    return &s_nullDevice;
}

CSoundDevice* SndGetMuteDevice() {
    return &s_muteDevice;
}

uint32_t SndMuteGetScratchBytes() {
    return s_scratchBytes;
}

void SndFormatDeviceCounts(char* text, unsigned bytes, unsigned channels3d, unsigned channels2d, unsigned eaxLevel,
                           unsigned devices) {
    static const char* const EAX_NAMES[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
    snprintf(text, bytes, "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
             (int)channels3d, (int)channels2d, EAX_NAMES[eaxLevel < 6 ? eaxLevel : 0], (int)devices);
}
