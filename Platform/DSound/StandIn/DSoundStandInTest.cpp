// The DirectSound stand-in itself: what its callers rely on of locks, buffers, the hardware
// limit, property sets, the enumeration and the hooks.
#include "Platform/DSound/StandIn/DSoundStandIn.h"

#include "Platform/Loader/Loader.h"

#include <gtest/gtest.h>

namespace {

constexpr WaveFormat MONO = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};

struct Library {
    HLoaderModule module = LoaderOpen("dsound.dll");
    IDirectSound8* ds = nullptr;
    Library() {
        auto create = reinterpret_cast<PFN_DirectSoundCreate8>(LoaderGetExport(module, "DirectSoundCreate8"));
        if (create)
            create(nullptr, &ds, nullptr);
    }
    ~Library() {
        if (ds)
            ds->Release();
        LoaderClose(module);
    }
    IDirectSoundBuffer* Create(uint32_t flags, uint32_t bytes) {
        DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), flags, bytes, 0, const_cast<WaveFormat*>(&MONO), {}};
        IDirectSoundBuffer* buffer = nullptr;
        return DsFailed(ds->CreateSoundBuffer(&desc, &buffer, nullptr)) ? nullptr : buffer;
    }
};

TEST(DSoundStandInTest, LocksSplitAtTheEndAndUnlocksMustMatch) {
    CDSoundStandIn standIn(DSoundStandInConfigFixture());
    Library lib;
    ASSERT_NE(lib.ds, nullptr);
    IDirectSoundBuffer* buffer = lib.Create(DSBCAPS_CTRLVOLUME, 100);
    ASSERT_NE(buffer, nullptr);
    struct Case {
        uint32_t offset, bytes;
        HRESULT result;
        uint32_t bytes1, bytes2;
    };
    const Case cases[] = {
        {0, 100, DS_OK, 100, 0}, {90, 20, DS_OK, 10, 10}, {99, 100, DS_OK, 1, 99},
        {0, 0, DSERR_INVALIDPARAM, 0, 0}, {0, 101, DSERR_INVALIDPARAM, 0, 0}, {100, 1, DSERR_INVALIDPARAM, 0, 0},
    };
    for (const Case& c : cases) {
        void *span1, *span2;
        uint32_t bytes1, bytes2;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &span1, &bytes1, &span2, &bytes2, 0), c.result) << c.offset;
        EXPECT_EQ(bytes1, c.bytes1);
        EXPECT_EQ(bytes2, c.bytes2);
        if (DsFailed(c.result))
            continue;
        // A second lock before the unlock, and an unlock of other spans, are refused.
        void* other;
        uint32_t otherBytes;
        EXPECT_EQ(buffer->Lock(0, 1, &other, &otherBytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
        EXPECT_EQ(buffer->Unlock(span1, bytes1 + 1000, span2, bytes2), DSERR_INVALIDPARAM);
        EXPECT_EQ(buffer->Unlock(span1, bytes1, span2, bytes2), DS_OK);
    }
    buffer->Release();
    EXPECT_TRUE(standIn.Misuse().empty());
    uint32_t status;
    buffer->GetStatus(&status);
    ASSERT_EQ(standIn.Misuse().size(), 1u);
    EXPECT_EQ(standIn.Misuse()[0], "buffer1.GetStatus() on a released object");
}

TEST(DSoundStandInTest, HardwareBuffersStopAtTheLimitAndDuplicatesShareMemory) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.hardwareBuffers = 2;
    CDSoundStandIn standIn(config);
    Library lib;
    IDirectSoundBuffer* a = lib.Create(DSBCAPS_LOCHARDWARE, 16);
    IDirectSoundBuffer* b = lib.Create(DSBCAPS_LOCHARDWARE, 16);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(lib.Create(DSBCAPS_LOCHARDWARE, 16), nullptr);
    IDirectSoundBuffer* soft = lib.Create(0, 16);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(standIn.Buffer(soft)->flags, (uint32_t)DSBCAPS_LOCSOFTWARE);
    b->Release();
    EXPECT_EQ(standIn.HardwareBuffersAlive(), 1u);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(lib.ds->DuplicateSoundBuffer(soft, &dup), DS_OK);
    EXPECT_EQ(standIn.Buffer(dup)->data, standIn.Buffer(soft)->data);
    EXPECT_EQ(standIn.Buffer(dup)->duplicateOf, standIn.Buffer(soft)->name);
    // Sub-interfaces share the buffer's count; only hardware buffers answer property sets.
    IKsPropertySet* ks = nullptr;
    EXPECT_EQ(soft->QueryInterface(DS_IID_PROPERTY_SET, reinterpret_cast<void**>(&ks)), DS_E_NOINTERFACE);
    ASSERT_EQ(a->QueryInterface(DS_IID_PROPERTY_SET, reinterpret_cast<void**>(&ks)), DS_OK);
    EXPECT_EQ(standIn.Buffer(a)->refs, 2);
    EXPECT_EQ(ks->Release(), 1u);
    for (IDirectSoundBuffer* x : {a, soft, dup})
        EXPECT_EQ(x->Release(), 0u);
    EXPECT_EQ(standIn.LiveObjects(), std::vector<std::string>{"ds"});
}

TEST(DSoundStandInTest, TheEnumerationNamesThePrimaryDriverFirstAndHooksAnswerOrThrow) {
    CDSoundStandIn standIn(DSoundStandInConfigFixture());
    Library lib;
    auto enumerate = reinterpret_cast<PFN_DirectSoundEnumerateA>(LoaderGetExport(lib.module, "DirectSoundEnumerateA"));
    std::vector<std::string> seen;
    enumerate(
        [](const Guid* guid, const char* description, const char*, const DsDriverVersion* version, void* context) {
            auto* out = static_cast<std::vector<std::string>*>(context);
            out->push_back(std::string(guid ? "" : "null:") + description + ":" +
                           (version->company ? version->company : "-"));
            return true;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"null:Primary Sound Driver:-", "Tarn Sound Card:Tarn Audio Works",
                                              "Second Output:-"}));
    standIn.Fail("ds.GetSpeakerConfig", 1, DSERR_NODRIVER);
    standIn.Fail("GetSpeakerConfig", 1, DS_OK, true);
    uint32_t config = 0;
    EXPECT_EQ(lib.ds->GetSpeakerConfig(&config), DSERR_NODRIVER);
    EXPECT_THROW(lib.ds->GetSpeakerConfig(&config), DSoundStandInException);
    EXPECT_EQ(lib.ds->GetSpeakerConfig(&config), DS_OK);
    EXPECT_EQ(config, (uint32_t)DSSPEAKER_STEREO);
    std::vector<std::string> calls = standIn.CallTexts("GetSpeakerConfig");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(standIn.Calls()[standIn.Calls().size() - 2].threw);
}

}  // namespace
