#include "Tests/Support/TestSndDevice.h"

#include "Engine/Sound/Mp3/Mp3.h"

#include <string.h>

std::vector<uint8_t> TestSndDecodeAll(const void* data, size_t bytes, WaveFormat* format) {
    Mp3Startup();
    Mp3Stream mp;
    std::vector<uint8_t> pcm;
    if (!Mp3Open(&mp, data, (uint32_t)bytes, format))
        return pcm;
    uint8_t frame[MP3_PCM_BYTES];
    for (;;) {
        uint8_t* dst = frame;
        uint32_t left = sizeof(frame);
        if (Mp3Decode(&mp, &dst, &left) <= 0)
            return pcm;
        pcm.insert(pcm.end(), frame, dst);
    }
}

SndSound* TestSndDevice::CreateSound(uint32_t flags, const WaveFormat* format, uint32_t bytes, const void* data) {
    if (refuseCreate)
        return nullptr;
    auto sound = std::make_unique<TestSndSound>();
    sound->flags = flags;
    sound->format = *format;
    sound->data.resize(bytes);
    if (data)
        memcpy(sound->data.data(), data, bytes);
    TestSndSound* made = sound.get();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sounds.push_back(std::move(sound));
    m_changed.notify_all();
    return made;
}

SndSound* TestSndDevice::DuplicateSound(SndSound* sound) {
    if (refuseDuplicate)
        return nullptr;
    auto copy = std::make_unique<TestSndSound>();
    copy->flags = Of(sound)->flags;
    copy->format = Of(sound)->format;
    copy->duplicateOf = Of(sound);
    TestSndSound* made = copy.get();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sounds.push_back(std::move(copy));
    m_changed.notify_all();
    return made;
}

int TestSndDevice::PlaySound(const SoundParams* params, const WaveFormat*, SndSound* sound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Of(sound)->playing = true;
    Of(sound)->played = *params;
    ++Of(sound)->plays;
    return 1;
}

bool TestSndDevice::IsPlaying(SndSound* sound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Of(sound)->playing;
}

void TestSndDevice::SetSoundPosition(SndSound* sound, const SndVector* position) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Of(sound)->positions.push_back(*position);
}

void TestSndDevice::SetSound3dParams(SndSound* sound, const SoundEffectParams* params) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Of(sound)->effects.push_back(*params);
}

void TestSndDevice::SetPan(SndSound* sound, float pan) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Of(sound)->pans.push_back(pan);
}

void TestSndDevice::SetFrequency(SndSound* sound, uint32_t samplesPerSec) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Of(sound)->frequencies.push_back(samplesPerSec);
}

SndSound* TestSndDevice::AddRefSound(SndSound* sound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++Of(sound)->refCount;
    return sound;
}

void TestSndDevice::ReleaseSound(SndSound* sound) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --Of(sound)->refCount;
}

bool TestSndDevice::GetPlayPosition(SndSound* sound, uint32_t* bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    *bytes = Of(sound)->cursor;
    return !Of(sound)->positionFails;
}

bool TestSndDevice::LockSound(SndSound* sound, uint32_t offset, uint32_t bytes, void** span1, uint32_t* bytes1,
                              void** span2, uint32_t* bytes2) {
    TestSndSound* s = Of(sound);
    uint32_t size = (uint32_t)s->data.size();
    if (s->locked || offset >= size || bytes > size)
        return false;
    s->locked = true;
    uint32_t first = size - offset < bytes ? size - offset : bytes;
    *span1 = s->data.data() + offset;
    *bytes1 = first;
    if (span2)
        *span2 = bytes > first ? s->data.data() : nullptr;
    if (bytes2)
        *bytes2 = bytes - first;
    s->locks.push_back({offset, bytes, 0});
    return true;
}

void TestSndDevice::UnlockSound(SndSound* sound, void*, uint32_t, void*, uint32_t, uint32_t written) {
    TestSndSound* s = Of(sound);
    s->locked = false;
    s->locks.back().written = written;
}

void TestSndDevice::EndLoop(SndSound* sound) {
    Of(sound)->endLoop = true;
}

void TestSndDevice::SetVolume(SndSound* sound, int32_t attenuation) {
    Of(sound)->volumes.push_back(attenuation);
}

std::vector<TestSndSound*> TestSndDevice::Sounds() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<TestSndSound*> sounds;
    for (auto& s : m_sounds)
        sounds.push_back(s.get());
    return sounds;
}

void TestSndDevice::WaitForSounds(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_sounds.size() >= count; });
}
