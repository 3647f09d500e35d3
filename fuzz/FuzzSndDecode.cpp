// Sound files from outside through both decode tasks: decoded whole, and streamed into a ring
// whose play cursor moves on every pass.
// Input: a byte of options (bit 0: an "AMP" prefix built from the next 8 bytes goes in
// front; bit 1: looping; bit 2: level metering), then the data.

#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndMain.h"
#include "fuzz/FuzzSoundBytes.h"

#include <stdint.h>
#include <string.h>

#include <vector>

namespace {

struct Ring {
    std::vector<uint8_t> data;
    uint32_t cursor = 0;
    unsigned refs = 1;
};

// Keeps every sound's bytes; a stream's cursor moves by a seventh of its ring per look.
class FuzzDevice final : public CNullSoundDevice {
public:
    SndSound* CreateSound(uint32_t, const WaveFormat*, uint32_t bytes, const void* data) override {
        Ring* ring = new Ring();
        ring->data.resize(bytes);
        if (data)
            memcpy(ring->data.data(), data, bytes);
        return ring;
    }
    SndSound* AddRefSound(SndSound* sound) override {
        ++static_cast<Ring*>(sound)->refs;
        return sound;
    }
    void ReleaseSound(SndSound* sound) override {
        Ring* ring = static_cast<Ring*>(sound);
        if (!ring->refs)
            __builtin_trap();
        if (!--ring->refs)
            delete ring;
    }
    bool GetPlayPosition(SndSound* sound, uint32_t* bytes) override {
        Ring* ring = static_cast<Ring*>(sound);
        ring->cursor = (uint32_t)((ring->cursor + ring->data.size() / 7) % ring->data.size());
        *bytes = ring->cursor;
        return true;
    }
    bool LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1, void** span2,
                   uint32_t* bytes2) override {
        Ring* ring = static_cast<Ring*>(sound);
        uint32_t size = (uint32_t)ring->data.size();
        if (offset >= size || bytes > size)
            __builtin_trap();
        uint32_t first = size - offset < bytes ? size - offset : bytes;
        *span1 = ring->data.data() + offset;
        *bytes1 = first;
        if (span2)
            *span2 = bytes > first ? ring->data.data() : nullptr;
        if (bytes2)
            *bytes2 = bytes - first;
        return true;
    }
};

FuzzDevice s_device;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    uint8_t options = data[0];
    ++data;
    --size;
    std::vector<uint8_t> bytes = FuzzSoundBytes(options, data, size);
    if (bytes.empty())
        return 0;
    uint32_t flags = (options & 2) ? SND_FLAG_LOOPING : 0;
    SndFilter* filter = (options & 4) ? SndFilterCreate(0) : nullptr;

    ISndSetDevice(&s_device);
    ISndThreadStartManual();
    HDecodeTask whole = SndDecodeCreate(nullptr, bytes.data(), (uint32_t)bytes.size(), flags, filter);
    HDecodeTask stream =
        SndDecodeCreate(nullptr, bytes.data(), (uint32_t)bytes.size(), flags | SND_FLAG_STREAMING, filter);
    SndFilterChainRelease(filter);
    for (int pass = 0; pass < 64 || whole; ++pass) {
        ISndThreadPump();
        SndSound* sound = nullptr;
        uint32_t got = 0;
        WaveFormat format;
        if (whole && SndDecodeGetResult(&whole, &sound, &got, &format) && sound)
            s_device.ReleaseSound(sound);
        if (stream && SndDecodeGetResult(&stream, &sound, &got, &format) && sound)
            s_device.ReleaseSound(sound);
    }
    HandleCloseOptional(stream);
    SndThreadShutdown();
    ISndSetDevice(nullptr);
    return 0;
}
