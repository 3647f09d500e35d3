#include "Engine/Gr/Dx9/Dx9Adapter.h"

#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <stdio.h>
#include <string.h>
#include <memory>
#include <string>

namespace {

constexpr uint64_t DRIVER = D3d9StandInDriverVersion(6, 14, 11, 6921);

// A vendor that no rule names (S3, class 8): only COMPAT_NO_CLIP_PLANES.
D3d9StandInAdapter Neutral() {
    return D3d9StandInAdapterFixture(0x5333, 0x9102, DRIVER, "Neutral Adapter");
}

D3d9StandInAdapter Intel2582() {
    D3d9StandInAdapter adapter = D3d9StandInAdapterFixture(0x8086, 0x2582, DRIVER, "Intel Adapter");
    adapter.caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
    adapter.caps.VertexShaderVersion = 0;
    adapter.caps.MaxVertexShaderConst = 0;
    adapter.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    for (D3d9StandInMultiSample& type : adapter.multiSample)
        type = {false, 0};
    return adapter;
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += (char)*text;
    return out;
}

// Everything the capable fixture earns on a neutral vendor: 2 and 4 samples give levels 1
// and 3.
constexpr uint32_t CAPABLE = DX9_CAP_ALWAYS | DX9_CAP_HW_CURSOR | DX9_CAP_HW_RASTER | DX9_CAP_HW_TRANSFORM |
                             DX9_CAP_CUBE_MIPMAPS | DX9_CAP_ANISOTROPY_4 | DX9_CAP_ANISOTROPY_8 |
                             DX9_CAP_ANISOTROPY_16 | DX9_CAP_MIP_LINEAR | DX9_CAP_FULLSCREEN_GAMMA |
                             DX9_CAP_ANY_TEXTURE_SIZE | DX9_CAP_PS_11 | DX9_CAP_PS_14 | DX9_CAP_PS_20 | DX9_CAP_PS_30 |
                             DX9_CAP_VERTEX_SHADERS | DX9_CAP_VS_COMPANION | DX9_CAP_ANTIALIAS_1 | DX9_CAP_ANTIALIAS_3;
constexpr uint32_t ANTIALIAS = DX9_CAP_ANTIALIAS_1 | DX9_CAP_ANTIALIAS_2 | DX9_CAP_ANTIALIAS_3 | DX9_CAP_ANTIALIAS_4;
constexpr uint32_t ANISOTROPY = DX9_CAP_ANISOTROPY_4 | DX9_CAP_ANISOTROPY_8 | DX9_CAP_ANISOTROPY_16;
constexpr uint32_t PIXEL_SHADERS = DX9_CAP_PS_11 | DX9_CAP_PS_14 | DX9_CAP_PS_20 | DX9_CAP_PS_30;
constexpr uint32_t VERTEX_SHADERS = DX9_CAP_VERTEX_SHADERS | DX9_CAP_VS_COMPANION;

class Dx9AdapterTest : public ::testing::Test {
protected:
    void TearDown() override {
        Dx9BindShutdown();
        m_standIn.reset();
    }
    // A stand-in with these adapters, loaded through the binding.
    CD3d9StandIn& Load(std::vector<D3d9StandInAdapter> adapters, std::function<void(D3d9StandInConfig&)> more = {}) {
        Dx9BindShutdown();
        m_standIn.reset();
        D3d9StandInConfig config;
        config.adapters = std::move(adapters);
        if (more)
            more(config);
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        EXPECT_NE(Dx9BindGet(), nullptr);
        return *m_standIn;
    }
    Dx9Adapter Record(uint32_t index = 0) {
        Dx9Adapter record{};
        EXPECT_EQ(Dx9CopyAdapter(index, &record), 1u);
        return record;
    }

    std::unique_ptr<CD3d9StandIn> m_standIn;
};

}  // namespace

// The worked example: generation 30 of class 4 gets hardware vertex processing turned off,
// vertex shaders 1.1 in software and 64 MiB.
TEST_F(Dx9AdapterTest, IntelGeneration30RunsVertexShadersInSoftware) {
    Load({Intel2582()});
    Dx9Adapter record = Record();
    EXPECT_EQ(record.compatFlags, 0x140000C1u);
    EXPECT_EQ(record.classA, 1u);
    EXPECT_EQ(record.classB, 1u);
    EXPECT_EQ(Narrow(record.vendorName), "Intel");
    EXPECT_EQ(record.videoMemory, 64u << 20);
    EXPECT_EQ(record.vsVersion, D3DVS_VERSION(1, 1));
    EXPECT_EQ(record.caps, (CAPABLE & ~(DX9_CAP_PS_30 | ANTIALIAS)));
    EXPECT_EQ(record.vsConstants, 96u);
    EXPECT_EQ(record.vsLimit, 128u);
    EXPECT_EQ(record.psVersion, D3DPS_VERSION(2, 0));
    EXPECT_EQ(record.textureStages, 8u);
    EXPECT_EQ(record.ordinal, 0u);
    EXPECT_EQ(record.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(record.nonMaskable, 0u);
}

// Linux gives no OS id, so rule 57 stays off; COMPAT_NO_ANTIALIASING skips every check.
TEST_F(Dx9AdapterTest, NvidiaGeneration47HasNoAntialiasing) {
    CD3d9StandIn& standIn =
        Load({D3d9StandInAdapterFixture(0x10DE, 0x0324, D3d9StandInDriverVersion(6, 14, 10, 5670), "GeForce")});
    Dx9Adapter record = Record();
    EXPECT_EQ(record.compatFlags, 0x1400209u);
    EXPECT_EQ(record.classA, 0u);
    EXPECT_EQ(record.classB, 1u);
    EXPECT_EQ(record.caps & ANTIALIAS, 0u);
    EXPECT_EQ(standIn.CallCount("CheckDeviceMultiSampleType"), 0u);
    EXPECT_EQ(Narrow(record.driverVersion), "6.14.10.5670");
}

TEST_F(Dx9AdapterTest, CapabilityBitsFollowTheCaps) {
    using Change = std::function<void(D3d9StandInAdapter&)>;
    auto samples = [](std::vector<uint32_t> types, uint32_t nonMaskableLevels) {
        return [types, nonMaskableLevels](D3d9StandInAdapter& a) {
            for (D3d9StandInMultiSample& type : a.multiSample)
                type = {false, 0};
            for (uint32_t type : types)
                a.multiSample[type] = {true, 1};
            if (nonMaskableLevels)
                a.multiSample[D3DMULTISAMPLE_NONMASKABLE] = {true, nonMaskableLevels};
        };
    };
    struct Case {
        const char* name;
        uint32_t vendorId;
        Change change;
        uint32_t caps;
        uint32_t vsConstants;
        uint32_t nonMaskable;
        const uint32_t* quality;  // five entries, or null
    };
    static const uint32_t NVIDIA_QUALITY[5] = {0, 0, 1, 2, 2}, OTHER_QUALITY[5] = {0, 0, 0, 1, 1};
    const Case cases[] = {
        {"capable", 0x5333, nullptr, CAPABLE, 256, 0, nullptr},
        {"anisotropy 8", 0x5333, [](D3d9StandInAdapter& a) { a.caps.MaxAnisotropy = 8; },
         CAPABLE & ~DX9_CAP_ANISOTROPY_16, 256, 0, nullptr},
        {"anisotropy 2", 0x5333, [](D3d9StandInAdapter& a) { a.caps.MaxAnisotropy = 2; }, CAPABLE & ~ANISOTROPY, 256,
         0, nullptr},
        {"no anisotropic filter",
         0x5333,
         [](D3d9StandInAdapter& a) { a.caps.TextureFilterCaps &= ~D3DPTFILTERCAPS_MINFANISOTROPIC; },
         CAPABLE & ~ANISOTROPY,
         256,
         0,
         nullptr},
        {"powers of two only", 0x5333, [](D3d9StandInAdapter& a) { a.caps.TextureCaps = D3DPTEXTURECAPS_POW2; },
         CAPABLE & ~DX9_CAP_ANY_TEXTURE_SIZE, 256, 0, nullptr},
        {"powers of two but conditional",
         0x5333,
         [](D3d9StandInAdapter& a) { a.caps.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL; },
         CAPABLE,
         256,
         0,
         nullptr},
        {"no gamma, mip filters or cube mipmaps",
         0x5333,
         [](D3d9StandInAdapter& a) {
             a.caps.Caps2 = 0;
             a.caps.CubeTextureFilterCaps = 0;
             a.caps.TextureFilterCaps &= ~D3DPTFILTERCAPS_MIPFLINEAR;
         },
         CAPABLE & ~(DX9_CAP_FULLSCREEN_GAMMA | DX9_CAP_CUBE_MIPMAPS | DX9_CAP_MIP_LINEAR),
         256,
         0,
         nullptr},
        {"software transform", 0x5333,
         [](D3d9StandInAdapter& a) { a.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; },
         CAPABLE & ~DX9_CAP_HW_TRANSFORM, 256, 0, nullptr},
        {"pixel shaders 1.4", 0x5333, [](D3d9StandInAdapter& a) { a.caps.PixelShaderVersion = D3DPS_VERSION(1, 4); },
         CAPABLE & ~(DX9_CAP_PS_20 | DX9_CAP_PS_30), 256, 0, nullptr},
        {"vertex shaders without pixel shaders", 0x5333,
         [](D3d9StandInAdapter& a) { a.caps.PixelShaderVersion = 0; }, CAPABLE & ~(PIXEL_SHADERS | VERTEX_SHADERS), 0,
         0, nullptr},
        {"no vertex shaders", 0x5333, [](D3d9StandInAdapter& a) { a.caps.VertexShaderVersion = 0; },
         CAPABLE & ~VERTEX_SHADERS, 0, 0, nullptr},
        {"512 constants", 0x5333, [](D3d9StandInAdapter& a) { a.caps.MaxVertexShaderConst = 512; }, CAPABLE, 256, 0,
         nullptr},
        {"64 constants", 0x5333, [](D3d9StandInAdapter& a) { a.caps.MaxVertexShaderConst = 64; }, CAPABLE, 96, 0,
         nullptr},
        {"every sample count", 0x5333, samples({2, 3, 4, 8}, 4), (CAPABLE & ~ANTIALIAS) | ANTIALIAS, 256, 0, nullptr},
        {"no multisampling", 0x5333, samples({}, 0), CAPABLE & ~ANTIALIAS, 256, 0, nullptr},
        {"non-maskable with one level", 0x5333, samples({}, 1), (CAPABLE & ~ANTIALIAS) | DX9_CAP_ANTIALIAS_1, 256, 1,
         OTHER_QUALITY},
        {"non-maskable with two levels", 0x5333, samples({}, 2),
         (CAPABLE & ~ANTIALIAS) | DX9_CAP_ANTIALIAS_1 | DX9_CAP_ANTIALIAS_3, 256, 1, OTHER_QUALITY},
        {"eight samples, then non-maskable", 0x5333, samples({8}, 2),
         (CAPABLE & ~ANTIALIAS) | DX9_CAP_ANTIALIAS_1 | DX9_CAP_ANTIALIAS_3 | DX9_CAP_ANTIALIAS_4, 256, 1,
         OTHER_QUALITY},
        // Level l asks for quality table[l]: a level is offered only when that quality exists.
        {"NVIDIA non-maskable with one level", 0x10DE, samples({}, 1), (CAPABLE & ~ANTIALIAS) | DX9_CAP_ANTIALIAS_1,
         256, 1, NVIDIA_QUALITY},
        {"NVIDIA non-maskable with three levels", 0x10DE, samples({}, 3),
         (CAPABLE & ~ANTIALIAS) | DX9_CAP_ANTIALIAS_1 | DX9_CAP_ANTIALIAS_2 | DX9_CAP_ANTIALIAS_3, 256, 1,
         NVIDIA_QUALITY},
    };
    for (const Case& c : cases) {
        // NVIDIA 0x0400 is in no range: class 6 without a generation, and a driver past every range.
        D3d9StandInAdapter adapter = c.vendorId == 0x10DE ? D3d9StandInAdapterFixture(0x10DE, 0x0400, DRIVER, "GeForce")
                                                          : Neutral();
        if (c.change)
            c.change(adapter);
        Load({adapter});
        Dx9Adapter record = Record();
        EXPECT_EQ(record.compatFlags, c.vendorId == 0x10DE ? 0x1000001u : 0x1u) << c.name;
        EXPECT_EQ(record.caps, c.caps) << c.name << std::hex << " 0x" << record.caps;
        EXPECT_EQ(record.vsConstants, c.vsConstants) << c.name;
        EXPECT_EQ(record.vsLimit, c.vsConstants ? 128u : 0u) << c.name;
        EXPECT_EQ(record.nonMaskable, c.nonMaskable) << c.name;
        if (c.quality) {
            ASSERT_NE(record.qualityTable, nullptr) << c.name;
            EXPECT_EQ(std::vector<uint32_t>(record.qualityTable, record.qualityTable + 5),
                      std::vector<uint32_t>(c.quality, c.quality + 5))
                << c.name;
        } else {
            EXPECT_EQ(record.qualityTable, nullptr) << c.name;
        }
    }
}

TEST_F(Dx9AdapterTest, AdaptersWithoutCapsOrRasteriserAreLeftOut) {
    D3d9StandInAdapter failing = Neutral(), software = Neutral(), hardware = Neutral();
    failing.capsFail = true;
    software.caps.DevCaps = 0;
    hardware.identifier.DeviceId = 0x8A20;
    Load({failing, software, hardware});
    Dx9Adapter record = Record(0);
    EXPECT_EQ(record.ordinal, 2u);
    EXPECT_EQ(record.deviceId, 0x8A20u);
    EXPECT_EQ(Dx9CopyAdapter(1, &record), 0u);
}

TEST_F(Dx9AdapterTest, VideoMemoryComesFromDxgiThenDirectDraw) {
    struct Case {
        const char* name;
        std::function<void(D3d9StandInConfig&)> change;
        uint32_t memory;
        const char* description;
    } cases[] = {
        {"dedicated and shared",
         [](D3d9StandInConfig& c) {
             c.adapters[0].dxgi.DedicatedVideoMemory = 256u << 20;
             c.adapters[0].dxgi.SharedSystemMemory = 128u << 20;
             const char16_t name[] = u"DXGI Name";
             memcpy(c.adapters[0].dxgi.Description, name, sizeof(name));
         },
         384u << 20, "DXGI Name"},
        {"above the limit", [](D3d9StandInConfig& c) { c.adapters[0].dxgi.SharedSystemMemory = 0xE0000000u; },
         0xDFFFFFFF, nullptr},
        {"an overflowing sum",
         [](D3d9StandInConfig& c) {
             c.adapters[0].dxgi.DedicatedVideoMemory = ~0ull - 16;
             c.adapters[0].dxgi.SharedSystemMemory = 1ull << 20;
         },
         0xDFFFFFFF, nullptr},
        {"nothing from DXGI",
         [](D3d9StandInConfig& c) {
             c.adapters[0].dxgi.DedicatedVideoMemory = 0;
             c.ddrawVideoMemory = 200u << 20;
         },
         200u << 20, "Neutral Adapter"},
        {"an adapter DXGI does not know",
         [](D3d9StandInConfig& c) {
             c.adapters[0].hasDxgi = false;
             c.ddrawVideoMemory = 200u << 20;
         },
         200u << 20, "Neutral Adapter"},
        {"no DXGI", [](D3d9StandInConfig& c) {
             c.hasDxgi = false;
             c.ddrawVideoMemory = 0xFFFFFFFF;
         },
         0xDFFFFFFF, nullptr},
        {"DirectDraw without an answer",
         [](D3d9StandInConfig& c) {
             c.hasDxgi = false;
             c.ddrawVideoMemory = 0;
         },
         512u << 20, nullptr},
        {"neither DXGI nor DirectDraw",
         [](D3d9StandInConfig& c) {
             c.dxgiFactoryFails = true;
             c.hasDdraw = false;
         },
         512u << 20, nullptr},
    };
    for (const Case& c : cases) {
        CD3d9StandIn& standIn = Load({Neutral()}, c.change);
        Dx9Adapter record = Record();
        EXPECT_EQ(record.videoMemory, c.memory) << c.name;
        if (c.description) {
            EXPECT_EQ(Narrow(record.description), c.description) << c.name;
        }
        EXPECT_TRUE(standIn.Misuse().empty()) << c.name;
        Dx9BindShutdown();
        EXPECT_TRUE(standIn.LiveObjects().empty()) << c.name;
    }
}

// The facts are taken before the compatibility flags replace the memory.
TEST_F(Dx9AdapterTest, AdapterZerosFactsGoToTheSystemInformation) {
    D3d9StandInAdapter intel = Intel2582();
    snprintf(intel.identifier.Description, sizeof(intel.identifier.Description), "%s",
             "An adapter whose description is longer than the sixty-four bytes of the report");
    intel.dxgi.Description[0] = 0;
    intel.hasDxgi = false;
    Load({intel}, [](D3d9StandInConfig& c) { c.ddrawVideoMemory = 256u << 20; });
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    EXPECT_EQ(info.videoWord2, 0x8086u);
    EXPECT_EQ(info.videoWord1, 0x2582u);
    EXPECT_EQ(info.videoMemoryMb, 256u);
    EXPECT_EQ(std::string(info.videoAdapter, strnlen(info.videoAdapter, sizeof(info.videoAdapter))),
              std::string(intel.identifier.Description, 63));
    EXPECT_STREQ(info.videoDriver, "6.14.11.6921");
    EXPECT_EQ(Record().videoMemory, 64u << 20);

    // Only the adapter Direct3D numbers 0 reports.
    D3d9StandInAdapter first = Neutral(), second = Neutral();
    first.capsFail = true;
    second.identifier.VendorId = 0x1039;
    Load({first, second});
    OsGetSystemInfoNoClock(&info);
    EXPECT_EQ(info.videoWord2, 0x8086u);
}

TEST_F(Dx9AdapterTest, TheProbeAnswersForAnAdapter) {
    auto probe = [](uint32_t adapter, uint32_t nameChars, char16_t* name, uint32_t* flags, uint32_t* memory) {
        DdiCmdProbeAdapter cmd = {{sizeof(cmd), DDI_CMD_PROBE_ADAPTER}, adapter, nameChars, name, flags, memory};
        return Dx9AdapterProbe(&cmd);
    };
    uint32_t flags = 0, memory = 0;
    // Without the stand-in, as in the program.
    EXPECT_EQ(probe(0, 0, nullptr, &flags, &memory), DDI_RESULT_NO_LIBRARY);
    Load({Intel2582()});
    char16_t name[64] = u"old";
    EXPECT_EQ(probe(0, 64, name, &flags, &memory), DDI_RESULT_OK);
    EXPECT_EQ(Narrow(name), "Intel Adapter");
    EXPECT_EQ(flags, 0x140000C1u);
    EXPECT_EQ(memory, 64u << 20);
    EXPECT_EQ(probe(0, 6, name, nullptr, nullptr), DDI_RESULT_OK);
    EXPECT_EQ(Narrow(name), "Intel");
    EXPECT_EQ(probe(0, 0, name, nullptr, nullptr), DDI_RESULT_OK);
    EXPECT_EQ(Narrow(name), "Intel");
    EXPECT_EQ(probe(1, 64, name, &flags, &memory), DDI_RESULT_NO_DEVICE);
    m_standIn->Fail("GetAdapterIdentifier", 1, E_FAIL);
    EXPECT_ASSERT(probe(0, 0, nullptr, nullptr, nullptr), "!FAILED(result), result = 0x80004005");
}

TEST_F(Dx9AdapterTest, ModesAreEnumeratedForX8R8G8B8) {
    uint32_t width = 0, height = 0, bits = 0, refresh = 0;
    auto mode = [&](uint32_t adapter, uint32_t index) {
        DdiCmdEnumModes cmd = {{sizeof(cmd), DDI_CMD_ENUM_MODES}, adapter, index, &width, &height, &bits, &refresh};
        return Dx9AdapterEnumModes(&cmd);
    };
    EXPECT_EQ(mode(0, 0), DDI_RESULT_NO_LIBRARY);
    CD3d9StandIn& standIn = Load({Neutral()});
    EXPECT_EQ(mode(0, 3), DDI_RESULT_OK);
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    EXPECT_EQ(bits, 24u);
    EXPECT_EQ(refresh, 75u);
    EXPECT_EQ(mode(0, 5), DDI_RESULT_NO_MORE);
    EXPECT_EQ(mode(1, 0), DDI_RESULT_NO_DEVICE);
    EXPECT_EQ(standIn.CallTexts("GetAdapterModeCount").back(), "d3d1.GetAdapterModeCount(0, 22)");
    standIn.Fail("EnumAdapterModes", 1, D3DERR_INVALIDCALL);
    EXPECT_ASSERT(mode(0, 0), "!FAILED(result), result = 0x8876086c");
}
