#pragma once
// The recording stand-in for DirectSound, for tests only. While one exists it registers
// "dsound.dll" with the loader and answers from the drivers and settings it was given.
//
// Every call on every object (the library's exports included) is recorded in order with its
// arguments and result. Behind every buffer lies CPU memory (a duplicate shares its
// original's), locked in two spans around the ring's end; play cursors move only when the
// test moves them. The stand-in makes hardware buffers until a scripted limit, answers
// property-set support per set and property, and fails or throws on request.
//
// Objects stay the stand-in's until it is destroyed, so one the program forgets is no leak.

#include "Engine/Sound/SndFormat.h"
#include "Platform/DSound/DSound.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

struct DSoundStandInDriver {
    Guid guid;
    std::string description;
    std::string module;
    uint32_t versionMs;
    uint32_t versionLs;
    std::string company;  // empty: the driver file names none
};

struct DSoundStandInSupport {
    Guid set;
    uint32_t id;
    uint32_t support;  // KSPROPERTY_SUPPORT_* bits
};

struct DSoundStandInConfig {
    bool hasLibrary = true;  // "dsound.dll" opens
    std::vector<DSoundStandInDriver> drivers;
    unsigned defaultDriver = 0;  // the index GetDeviceID names for the default playback device
    uint32_t speakerConfig = DSSPEAKER_STEREO;
    bool priorityRefused = false;   // SetCooperativeLevel refuses the priority level
    bool longDescRefused = false;   // an older runtime: only the description without the algorithm
    bool primary3dRefused = false;  // the primary buffer cannot have 3-D control
    // Hardware buffers that may exist at once (the primary buffer not counted).
    unsigned hardwareBuffers = 64;
    // Property sets the hardware buffers answer; software buffers answer none.
    std::vector<DSoundStandInSupport> support;
};

// Two drivers: "Primary"'s card and a second one, the first the default, with its company.
DSoundStandInConfig DSoundStandInConfigFixture();

struct DSoundStandInCall {
    std::string object;  // "dsound.dll", "ds", "primary", "buffer2", "buffer2.3d", "buffer2.ks", "listener"
    std::string method;
    std::string args;
    HRESULT result;  // DS_OK for a call that answers no result
    bool threw;

    // "object.method(args)"
    std::string Text() const;
};

// What a failure hook throws.
struct DSoundStandInException : std::exception {
    const char* what() const noexcept override { return "stand-in failure"; }
};

struct DSoundStandInProperty {
    std::string object;  // the property set's object
    Guid set;
    uint32_t id;
    std::vector<uint8_t> data;
};

// A buffer as it is now.
struct DSoundStandInBuffer {
    std::string name;
    uint32_t descSize;
    uint32_t flags;  // as created, with the location the stand-in chose
    uint32_t bytes;
    WaveFormat format;
    Guid algorithm;
    std::string duplicateOf;  // the buffer whose memory it shares, empty for none
    int refs;
    std::shared_ptr<std::vector<uint8_t>> data;
    uint32_t playCursor;
    bool playing;
    bool looping;
    bool lost;  // Lock answers DSERR_BUFFERLOST until Restore
    int32_t volume;
    int32_t pan;
    uint32_t frequency;
    float position[3];
    float minDistance;
    float maxDistance;
};

struct DSoundStandInListener {
    float position[3];
    float front[3];
    float top[3];
    float distanceFactor;
    float rolloffFactor;
    unsigned commits;
};

class CDSoundStandInRoot;

class CDSoundStandIn {
public:
    // One at a time; registers "dsound.dll" until destroyed.
    explicit CDSoundStandIn(DSoundStandInConfig config);
    ~CDSoundStandIn();
    CDSoundStandIn(const CDSoundStandIn&) = delete;
    CDSoundStandIn& operator=(const CDSoundStandIn&) = delete;

    // Changes take effect at the next call that reads them.
    DSoundStandInConfig& Config();

    // The next count calls of method ("Lock", or "buffer3.Lock" for one object) answer result
    // without running; with throws they throw DSoundStandInException instead. Hooks queue up
    // per method.
    void Fail(const char* method, unsigned count, HRESULT result, bool throws = false);

    const std::vector<DSoundStandInCall>& Calls() const;
    // Texts of the calls of one method (all calls when null), in order.
    std::vector<std::string> CallTexts(const char* method = nullptr) const;
    unsigned CallCount(const char* method) const;
    void ClearCalls();
    // Calls on released objects and releases below zero, as texts.
    const std::vector<std::string>& Misuse() const;
    // Property sets (Set) in order.
    const std::vector<DSoundStandInProperty>& Properties() const;

    // The object's name and, for buffers, its state; the test may move the play cursor,
    // end the play or lose the buffer through it.
    std::string Name(const void* object) const;
    DSoundStandInBuffer* Buffer(const void* buffer) const;
    DSoundStandInBuffer* Buffer(const char* name) const;
    // Buffers in creation order, released ones included.
    std::vector<DSoundStandInBuffer*> Buffers() const;
    // Hardware buffers alive now.
    unsigned HardwareBuffersAlive() const;
    // Null until the primary buffer's listener is asked for.
    const DSoundStandInListener* Listener() const;
    uint32_t SpeakerConfig() const;
    uint32_t CooperativeLevel() const;
    // The primary buffer's format as last set (zeroed when never set).
    const WaveFormat& PrimaryFormat() const;
    // Objects the program still holds references to.
    std::vector<std::string> LiveObjects() const;

private:
    std::unique_ptr<CDSoundStandInRoot> m_root;
};
