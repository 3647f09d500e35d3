#pragma once
// The recording stand-in for the outside sound kit, for tests only. While one exists it
// registers "fmod.dll" with the loader and answers from the drivers it was given.
//
// Every call (the library's export included) is recorded in order with its arguments and
// result, from any thread. Behind every sound lies CPU memory, locked in two spans around its
// end; channel positions move only when the test moves them, and a channel plays until the
// test ends it. Calls fail, throw or run a test's callback on request.
//
// Objects stay the stand-in's until it is destroyed, so one the program forgets is no leak.

#include "Platform/SoundKit/SoundKit.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SoundKitStandInDriver {
    std::string name;
    uint32_t caps;
    int32_t minFrequency;
    int32_t maxFrequency;
    int32_t speakerMode;
};

struct SoundKitStandInConfig {
    bool hasLibrary = true;  // "fmod.dll" opens
    std::vector<SoundKitStandInDriver> drivers;
    int32_t hardware2d = 0;  // GetHardwareChannels' answers
    int32_t hardware3d = 0;
};

// "Primary Sound Driver" (stereo, EAX 3), a driver with other capabilities, and the card
// that matches the primary one.
SoundKitStandInConfig SoundKitStandInConfigFixture();

struct SoundKitStandInCall {
    std::string object;  // "fmod.dll", "system", "sound2", "channel1"
    std::string method;
    std::string args;
    KitResult result;

    std::string Text() const;
};

struct SoundKitStandInException : std::exception {
    const char* what() const noexcept override { return "stand-in failure"; }
};

struct SoundKitStandInSound {
    std::string name;
    uint32_t mode;
    KitCreateSoundInfo info;
    std::vector<uint8_t> data;
    bool released;
};

struct SoundKitStandInChannel {
    std::string name;
    std::string sound;
    bool paused;
    bool playing;  // the test ends the play by clearing it
    int32_t loopCount;
    float frequency;
    float pan;
    float volume;
    KitVector position;
    KitVector velocity;
    float minDistance;
    float maxDistance;
    uint32_t cursor;  // bytes, as the test sets it
};

// What the system was set to.
struct SoundKitStandInSystem {
    int32_t softwareChannels;
    int32_t speakerMode;
    uint32_t dspLength;
    int32_t dspCount;
    int32_t output;  // 0 until set
    int32_t initChannels;
    uint32_t initFlags;
    bool initialized;
    float doppler, distanceFactor, rolloff;
    KitVector listener[4];  // position, velocity, forward, up
    bool released;
};

class CSoundKitStandInRoot;

class CSoundKitStandIn {
public:
    explicit CSoundKitStandIn(SoundKitStandInConfig config);
    ~CSoundKitStandIn();
    CSoundKitStandIn(const CSoundKitStandIn&) = delete;
    CSoundKitStandIn& operator=(const CSoundKitStandIn&) = delete;

    SoundKitStandInConfig& Config();

    // The next count calls of method ("PlaySound", or "channel2.SetPan") answer result
    // without running, or throw SoundKitStandInException.
    void Fail(const char* method, unsigned count, KitResult result, bool throws = false);
    // Every call of method runs fn once it is recorded and done, outside the stand-in's lock.
    void OnCall(const char* method, std::function<void()> fn);

    std::vector<SoundKitStandInCall> Calls() const;
    std::vector<std::string> CallTexts(const char* method = nullptr) const;
    unsigned CallCount(const char* method) const;
    void ClearCalls();

    // The system made last (null before), the sounds and channels in creation order. The
    // records stay where they are; the test may change a channel's play and cursor.
    const SoundKitStandInSystem* System() const;
    std::vector<SoundKitStandInSound*> Sounds() const;
    std::vector<SoundKitStandInChannel*> Channels() const;
    SoundKitStandInSound* Sound(const void* sound) const;
    SoundKitStandInChannel* Channel(const void* channel) const;

private:
    std::unique_ptr<CSoundKitStandInRoot> m_root;
};
