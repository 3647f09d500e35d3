#include "Engine/Gr/Dx9/Dx9Compat.h"

#include "Platform/Loader/Loader.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

constexpr uint32_t WINDOWS_XP = 0x0105, WINDOWS_VISTA = 0x0006, WINDOWS_7 = 0x0106, WINDOWS_95 = 0x0004;

struct Adapter {
    uint32_t vendorId;
    uint32_t deviceId;
    uint64_t driverVersion;
};

struct Computed {
    uint32_t compatFlags;
    uint32_t classA;
    uint32_t classB;
    std::string vendorName;
    std::string driverVersion;
};

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += (char)*text;
    return out;
}

// Computes on a stand-in adapter with those ids, as adapter 0 of its own Direct3D object.
Computed Compute(const Adapter& adapter, uint32_t versionWord) {
    D3d9StandInConfig config;
    config.adapters.push_back(
        D3d9StandInAdapterFixture(adapter.vendorId, adapter.deviceId, adapter.driverVersion, "Compat Adapter"));
    CD3d9StandIn standIn(config);
    HLoaderModule library = LoaderOpen("d3d9.dll");
    auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(library, "Direct3DCreate9"));
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    Dx9Adapter record{};
    record.deviceType = D3DDEVTYPE_HAL;
    Dx9CompatCompute(&record, d3d, versionWord);
    d3d->Release();
    LoaderClose(library);
    EXPECT_EQ(record.vendorId, adapter.vendorId);
    EXPECT_EQ(record.deviceId, adapter.deviceId);
    EXPECT_EQ(Narrow(record.description), "Compat Adapter");
    return Computed{record.compatFlags, record.classA, record.classB, Narrow(record.vendorName),
                    Narrow(record.driverVersion)};
}

constexpr uint64_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return D3d9StandInDriverVersion(a, b, c, d);
}

}  // namespace

TEST(Dx9CompatTest, TheTableGivesFlagsClassValuesAndVendorNames) {
    struct Case {
        const char* name;
        Adapter adapter;
        uint32_t versionWord;
        Computed expected;
    } cases[] = {
        // Generation 47 class 6: rules 15, 22, 36, 57, 61; not 3 or 6.
        {"NVIDIA 0x0324 on Vista", {0x10DE, 0x0324, V(6, 14, 10, 5670)}, WINDOWS_VISTA,
         {0x1402209, 0, 1, "NVIDIA", "6.14.10.5670"}},
        // Generation 30 class 4: rules 25, 41, 48.
        {"Intel 0x2582 on Vista", {0x8086, 0x2582, V(6, 14, 10, 4363)}, WINDOWS_VISTA, {0x140000C1, 1, 1, "Intel", ""}},
        // Class 10 from the row whose range holds no id; generation 0.
        {"vendor 0x1023", {0x1023, 0x9850, V(6, 14, 10, 100)}, WINDOWS_VISTA, {0x1, 2, 2, "", ""}},
        {"vendor 0x1023, another device", {0x1023, 0x0001, V(1, 0, 0, 0)}, WINDOWS_XP, {0x1, 2, 2, "", ""}},
        // Windows 6.1 is no row of the OS table: rule 57 does not apply.
        {"NVIDIA 0x0324 on Windows 7", {0x10DE, 0x0324, V(6, 14, 10, 5670)}, WINDOWS_7,
         {0x1400209, 0, 1, "NVIDIA", ""}},
        {"an unknown vendor on Windows 95", {0x1234, 0x5678, V(4, 0, 0, 0)}, WINDOWS_95, {0x10801, 2, 2, "", ""}},
        {"an unknown vendor on Windows 7", {0x1234, 0x5678, V(4, 0, 0, 0)}, WINDOWS_7, {0x1, 2, 2, "", ""}},
        // Overlapping ranges: the earlier row wins. 0x4337 is generation 10 (rules 31 and 59).
        {"AMD 0x4337", {0x1002, 0x4337, V(6, 14, 10, 6100)}, 0, {0x400041, 2, 2, "AMD", ""}},
        {"AMD 0x4C59 of generation 11", {0x1002, 0x4C59, V(6, 14, 10, 6100)}, 0, {0x400001, 2, 2, "AMD", ""}},
        {"NVIDIA 0x031A of generation 46", {0x10DE, 0x031A, V(6, 14, 10, 7000)}, 0, {0x1000001, 1, 1, "NVIDIA", ""}},
        {"NVIDIA 0x0325 of generation 48", {0x10DE, 0x0325, V(6, 14, 10, 7000)}, 0, {0x1000001, 0, 1, "NVIDIA", ""}},
        // A device of a known vendor outside every range: the class of the vendor's last row.
        {"NVIDIA outside the ranges", {0x10DE, 0xFFFF, V(6, 14, 10, 7000)}, 0, {0x1000001, 2, 2, "NVIDIA", ""}},
        // "x only" ranges and the end of a range.
        {"NVIDIA 0x0020 with 4.13.1.1240", {0x10DE, 0x0020, V(4, 13, 1, 1240)}, 0, {0x1805101, 0, 0, "NVIDIA", ""}},
        {"NVIDIA 0x0020 with 4.13.1.1241", {0x10DE, 0x0020, V(4, 13, 1, 1241)}, 0, {0x1805001, 0, 0, "NVIDIA", ""}},
        {"NVIDIA 0x0324 at the end of rule 22", {0x10DE, 0x0324, V(6, 14, 10, 5673)}, 0,
         {0x1400001, 0, 1, "NVIDIA", ""}},
        // Intel generation 26: 16 MiB of video memory; Qualcomm and the others by class.
        {"Intel 0x7800", {0x8086, 0x7800, V(6, 0, 0, 0)}, 0, {0x8000081, 0, 0, "Intel", ""}},
        {"Qualcomm", {0x4D4F4351, 0x41333830, V(1, 0, 0, 0)}, 0, {0x20001, 2, 2, "Qualcomm", ""}},
        {"3dfx", {0x121A, 0x0005, V(1, 0, 0, 0)}, 0, {0x1, 2, 2, "", ""}},
        {"AMD generation 13 on XP, driver 6.14.10.6200", {0x1002, 0x5159, V(6, 14, 10, 6200)}, WINDOWS_XP,
         {0x400051, 1, 0, "AMD", ""}},
    };
    for (const Case& c : cases) {
        Computed got = Compute(c.adapter, c.versionWord);
        EXPECT_EQ(got.compatFlags, c.expected.compatFlags) << c.name << std::hex << " 0x" << got.compatFlags;
        EXPECT_EQ(got.classA, c.expected.classA) << c.name;
        EXPECT_EQ(got.classB, c.expected.classB) << c.name;
        EXPECT_EQ(got.vendorName, c.expected.vendorName) << c.name;
        if (!c.expected.driverVersion.empty()) {
            EXPECT_EQ(got.driverVersion, c.expected.driverVersion) << c.name;
        }
    }
}

// Records that are not HAL get no flags and keep the default class values.
TEST(Dx9CompatTest, OnlyHalRecordsAreLookedUp) {
    Dx9Adapter record{};
    record.deviceType = D3DDEVTYPE_REF;
    record.compatFlags = 0x1234;
    Dx9CompatCompute(&record, nullptr, WINDOWS_VISTA);
    EXPECT_EQ(record.compatFlags, 0u);
    EXPECT_EQ(record.classA, 2u);
    EXPECT_EQ(record.classB, 2u);
}

TEST(Dx9CompatTest, AFailedIdentifierStops) {
    EXPECT_ASSERT(
        {
            D3d9StandInConfig config;
            config.adapters.push_back(D3d9StandInAdapterFixture(0x10DE, 0x0324, V(6, 14, 10, 5670), "Compat"));
            CD3d9StandIn standIn(config);
            standIn.Fail("GetAdapterIdentifier", 1, D3DERR_INVALIDCALL);
            HLoaderModule library = LoaderOpen("d3d9.dll");
            auto create = reinterpret_cast<PFN_Direct3DCreate9>(LoaderGetExport(library, "Direct3DCreate9"));
            Dx9Adapter record{};
            record.deviceType = D3DDEVTYPE_HAL;
            Dx9CompatCompute(&record, create(D3D_SDK_VERSION), WINDOWS_VISTA);
        },
        "!FAILED(result), result = 0x8876086c");
}
