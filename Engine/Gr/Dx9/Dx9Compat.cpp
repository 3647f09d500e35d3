#include "Engine/Gr/Dx9/Dx9Compat.h"

#include "Base/Os/Linux/Exe/OsStr.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"

namespace {

struct OsRow {
    uint32_t versionWord;
    uint32_t osId;
};

const OsRow OS_TABLE[] = {
    {0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4}, {0x0105, 5}, {0x0006, 6},
};

struct DeviceRow {
    uint32_t vendorId;
    uint32_t lowest;
    uint32_t highest;
    uint32_t vendorClass;
    uint32_t generation;
};

// Tried in order; where ranges overlap the earlier row wins.
const DeviceRow DEVICE_TABLE[] = {
    {0x121A, 0x0003, 0x0004, 1, 1},
    {0x121A, 0x0005, 0x0005, 1, 2},
    {0x121A, 0x0007, 0x0007, 1, 3},
    {0x121A, 0x0009, 0x0009, 1, 4},

    {0x3D3D, 0x0004, 0x0005, 2, 5},
    {0x3D3D, 0x1004, 0x1004, 2, 5},
    {0x3D3D, 0x0007, 0x0007, 2, 6},
    {0x3D3D, 0x0009, 0x0009, 2, 6},
    {0x3D3D, 0x0100, 0x0100, 2, 6},
    {0x3D3D, 0x0301, 0x0301, 2, 6},
    {0x3D3D, 0x3D04, 0x3D07, 2, 6},
    {0x3D3D, 0x000A, 0x000A, 2, 7},

    {0x1002, 0x4742, 0x4750, 3, 8},
    {0x1002, 0x4C47, 0x4C54, 3, 8},
    {0x1002, 0x5041, 0x5058, 3, 9},
    {0x1002, 0x5245, 0x534E, 3, 9},
    {0x1002, 0x4C46, 0x4C46, 3, 9},
    {0x1002, 0x4335, 0x4337, 3, 10},
    {0x1002, 0x4337, 0x4337, 3, 11},
    {0x1002, 0x4C59, 0x4C5A, 3, 11},
    {0x1002, 0x4C57, 0x4C57, 3, 12},
    {0x1002, 0x4237, 0x4237, 3, 13},
    {0x1002, 0x4437, 0x4437, 3, 13},
    {0x1002, 0x5159, 0x515A, 3, 13},
    {0x1002, 0xCAB3, 0xCAB3, 3, 13},
    {0x1002, 0x5144, 0x5144, 3, 14},
    {0x1002, 0x5157, 0x5157, 3, 15},
    {0x1002, 0x4242, 0x4242, 3, 16},
    {0x1002, 0x5148, 0x5155, 3, 16},
    {0x1002, 0x4966, 0x496F, 3, 17},
    {0x1002, 0x4C64, 0x4C64, 3, 17},
    {0x1002, 0x4C66, 0x4C66, 3, 17},
    {0x1002, 0x4C67, 0x4C6F, 3, 17},
    {0x1002, 0x514D, 0x516D, 3, 18},
    {0x1002, 0x5833, 0x5838, 3, 18},
    {0x1002, 0x7834, 0x7834, 3, 18},
    {0x1002, 0x5960, 0x5964, 3, 19},
    {0x1002, 0x5940, 0x5942, 3, 19},
    {0x1002, 0x5D44, 0x5D44, 3, 19},
    {0x1002, 0x5C41, 0x5C41, 3, 19},
    {0x1002, 0x5C43, 0x5C43, 3, 19},
    {0x1002, 0x5C61, 0x5C63, 3, 19},
    {0x1002, 0x4150, 0x4152, 3, 20},
    {0x1002, 0x4E44, 0x4E45, 3, 21},
    {0x1002, 0x4E64, 0x4E65, 3, 21},
    {0x1002, 0x4E50, 0x4E50, 3, 21},
    {0x1002, 0x4148, 0x4148, 3, 22},
    {0x1002, 0x4168, 0x4168, 3, 22},
    {0x1002, 0x4E48, 0x4E49, 3, 22},
    {0x1002, 0x4E4A, 0x4E4B, 3, 22},
    {0x1002, 0x4E68, 0x4E6B, 3, 22},
    {0x1002, 0x5B60, 0x5B60, 3, 23},
    {0x1002, 0x5B70, 0x5B70, 3, 23},
    {0x1002, 0x5B64, 0x5B64, 3, 23},
    {0x1002, 0x5B74, 0x5B74, 3, 23},
    {0x1002, 0x3E50, 0x3E50, 3, 24},
    {0x1002, 0x3E70, 0x3E70, 3, 24},
    {0x1002, 0x3E54, 0x3E54, 3, 24},
    {0x1002, 0x3E74, 0x3E74, 3, 24},
    {0x1002, 0x4A48, 0x4A4E, 3, 25},
    {0x1002, 0x4A68, 0x4A6E, 3, 25},
    {0x1002, 0x5548, 0x5554, 3, 25},
    {0x1002, 0x5568, 0x5568, 3, 25},

    {0x8086, 0x7800, 0x7800, 4, 26},
    {0x8086, 0x7120, 0x712A, 4, 27},
    {0x8086, 0x1132, 0x1132, 4, 28},
    {0x8086, 0x2562, 0x2562, 4, 29},
    {0x8086, 0x2582, 0x2582, 4, 30},
    {0x8086, 0x2782, 0x2782, 4, 30},
    {0x8086, 0x2592, 0x2592, 4, 30},
    {0x8086, 0x2792, 0x2792, 4, 30},
    {0x8086, 0x2772, 0x2772, 4, 31},
    {0x8086, 0x2776, 0x2776, 4, 31},
    {0x8086, 0x27A2, 0x27A2, 4, 31},
    {0x8086, 0x27A6, 0x27A6, 4, 31},
    {0x8086, 0x2972, 0x2973, 4, 31},
    {0x8086, 0x29A2, 0x29A3, 4, 32},
    {0x8086, 0x2A02, 0x2A03, 4, 32},
    {0x8086, 0x2992, 0x2993, 4, 32},

    {0x102B, 0x1000, 0x1001, 5, 33},
    {0x102B, 0x0520, 0x0521, 5, 34},
    {0x102B, 0x0525, 0x0525, 5, 35},
    {0x102B, 0x1525, 0x1525, 5, 36},
    {0x102B, 0x1527, 0x1527, 5, 37},
    {0x102B, 0x2527, 0x2527, 5, 37},

    {0x12D2, 0x0018, 0x0019, 6, 38},

    {0x10DE, 0x0020, 0x0020, 6, 39},
    {0x10DE, 0x0028, 0x002D, 6, 40},
    {0x10DE, 0x00A0, 0x00A0, 6, 40},
    {0x10DE, 0x002E, 0x002F, 6, 40},
    {0x10DE, 0x0100, 0x010F, 6, 41},
    {0x10DE, 0x0110, 0x011F, 6, 42},
    {0x10DE, 0x0150, 0x015F, 6, 42},
    {0x10DE, 0x0170, 0x0173, 6, 42},
    {0x10DE, 0x0180, 0x018F, 6, 42},
    {0x10DE, 0x0174, 0x017C, 6, 45},
    {0x10DE, 0x0200, 0x020F, 6, 43},
    {0x10DE, 0x0250, 0x025F, 6, 44},
    {0x10DE, 0x0280, 0x028F, 6, 44},
    {0x10DE, 0x0300, 0x030F, 6, 46},
    {0x10DE, 0x0310, 0x031F, 6, 46},
    {0x10DE, 0x0330, 0x0338, 6, 46},
    {0x10DE, 0x0341, 0x0343, 6, 46},
    {0x10DE, 0x0321, 0x0324, 6, 47},
    {0x10DE, 0x031A, 0x031B, 6, 48},
    {0x10DE, 0x0324, 0x032C, 6, 48},
    {0x10DE, 0x014F, 0x014F, 6, 49},
    {0x10DE, 0x0221, 0x0221, 6, 49},
    {0x10DE, 0x00F3, 0x00F3, 6, 49},
    {0x10DE, 0x0161, 0x0162, 6, 49},
    {0x10DE, 0x0167, 0x0167, 6, 49},
    {0x10DE, 0x0164, 0x0164, 6, 49},
    {0x10DE, 0x00F1, 0x00F2, 6, 50},
    {0x10DE, 0x0140, 0x0148, 6, 50},
    {0x10DE, 0x0040, 0x004E, 6, 51},
    {0x10DE, 0x00F0, 0x00F0, 6, 51},
    {0x10DE, 0x00F9, 0x00F9, 6, 51},
    {0x10DE, 0x00C0, 0x00C1, 6, 51},
    {0x10DE, 0x00C2, 0x00C2, 6, 51},
    {0x10DE, 0x00C8, 0x00C8, 6, 51},
    {0x10DE, 0x00C9, 0x00C9, 6, 51},
    {0x10DE, 0x0091, 0x0092, 6, 52},
    {0x10DE, 0x0099, 0x0099, 6, 52},

    {0x4D4F4351, 0x41333830, 0x41333830, 7, 53},
    {0x4D4F4351, 0x36334130, 0x36334130, 7, 54},
    {0x4D4F4351, 0x41333430, 0x41333430, 7, 55},
    {0x4D4F4351, 0x36333630, 0x36333630, 7, 56},
    {0x4D4F4351, 0x37314430, 0x37314430, 7, 57},
    {0x4D4F4351, 0x36334330, 0x36334330, 7, 58},

    {0x5333, 0x8A20, 0x8A21, 8, 59},
    {0x5333, 0x8A22, 0x8A23, 8, 60},
    {0x5333, 0x8C10, 0x8C12, 8, 60},
    {0x5333, 0x9102, 0x9102, 8, 61},

    {0x1039, 0x6300, 0x6300, 9, 62},

    // Gives the vendor class only: no device id lies in its range.
    {0x1023, 0x9880, 0x9800, 10, 63},
};
static_assert(sizeof(DEVICE_TABLE) / sizeof(DEVICE_TABLE[0]) == 135);

struct VendorNameRow {
    uint32_t vendorClass;
    const char16_t* name;
};

const VendorNameRow VENDOR_NAMES[] = {
    {2, u"3dlabs"}, {3, u"AMD"}, {4, u"Intel"}, {5, u"matrox"}, {6, u"NVIDIA"}, {7, u"Qualcomm"}, {8, u"s3"}, {9, u"sis"},
};

struct ClassValueRow {
    uint32_t generation;
    uint32_t a;
    uint32_t b;
};

const ClassValueRow CLASS_VALUES[] = {
    {13, 1, 0}, {14, 1, 0}, {15, 1, 0}, {16, 1, 1}, {17, 1, 1}, {19, 1, 1}, {20, 1, 1}, {21, 1, 1}, {22, 1, 1},
    {23, 1, 1}, {24, 1, 1}, {25, 2, 2}, {26, 0, 0}, {27, 0, 0}, {28, 0, 0}, {29, 0, 0}, {30, 1, 1}, {31, 1, 1},
    {32, 1, 1}, {38, 0, 0}, {39, 0, 0}, {40, 0, 0}, {41, 0, 0}, {42, 0, 0}, {43, 1, 1}, {44, 1, 1}, {45, 0, 1},
    {46, 1, 1}, {47, 0, 1}, {48, 0, 1}, {49, 1, 1}, {50, 2, 2}, {51, 2, 2}, {52, 2, 2},
};
static_assert(sizeof(CLASS_VALUES) / sizeof(CLASS_VALUES[0]) == 34);

// A driver version a.b.c.d as the identifier gives it.
constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return a << 48 | b << 32 | c << 16 | d;
}
constexpr uint64_t V_ANY_END = V(65535, 65535, 65535, 65535);

struct RuleRow {
    uint32_t vendorClass;  // 0: any
    uint32_t generation;   // 0: any
    uint32_t osId;         // 0: any
    uint64_t lowest;       // the rule applies to lowest <= version < end
    uint64_t end;
    uint32_t flags;
};

#define ANY 0, V_ANY_END
#define ONLY(a, b, c, d) V(a, b, c, d), V(a, b, c, d) + 1
#define BELOW(a, b, c, d) 0, V(a, b, c, d)
#define FROM(a, b, c, d) V(a, b, c, d), V_ANY_END

const RuleRow RULES[] = {
    {3, 8, 0, ANY, 0x8000},
    {3, 9, 0, ANY, 0x8000},
    {6, 38, 0, ANY, 0x20},
    {6, 0, 0, BELOW(6, 0, 0, 0), 0x4000},
    {6, 0, 0, ONLY(4, 13, 1, 1240), 0x100},
    {6, 0, 0, ONLY(5, 13, 1, 1240), 0x100},
    {6, 0, 0, BELOW(6, 13, 10, 4072), 0x800000},
    {6, 41, 0, ANY, 0x200000},
    {6, 42, 0, ANY, 0x200000},
    {6, 43, 0, ANY, 0x200000},
    {6, 43, 0, ANY, 0x400},
    {6, 41, 0, ANY, 0x1},
    {6, 42, 0, ANY, 0x1},
    {6, 43, 0, ANY, 0x1},
    {6, 44, 0, ANY, 0x1},
    {6, 0, 0, ANY, 0x1000000},
    {3, 13, 0, ANY, 0x10},
    {3, 14, 0, ANY, 0x10},
    {3, 15, 0, ANY, 0x10},
    {6, 46, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 46, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 47, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 47, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {6, 48, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x8},
    {6, 48, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x8},
    {4, 0, 0, ANY, 0x80},
    {6, 0, 2, ANY, 0x2},
    {6, 0, 3, ANY, 0x2},
    {3, 13, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 13, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {3, 10, 0, V(4, 14, 10, 6094), V(4, 14, 10, 6497), 0x40},
    {3, 10, 0, V(6, 14, 10, 6094), V(6, 14, 10, 6497), 0x40},
    {4, 27, 0, ANY, 0x1000},
    {6, 39, 0, ANY, 0x1000},
    {6, 40, 0, ANY, 0x1000},
    {6, 0, 0, V(4, 14, 10, 5664), V(4, 14, 10, 5673), 0x200},
    {6, 0, 0, V(6, 14, 10, 5664), V(6, 14, 10, 5673), 0x200},
    {3, 16, 0, ANY, 0x20000},
    {3, 17, 0, ANY, 0x20000},
    {3, 18, 0, ANY, 0x20000},
    {3, 19, 0, ANY, 0x20000},
    {4, 30, 0, ANY, 0x4000040},
    {4, 31, 0, ANY, 0x4000040},
    {4, 32, 0, ANY, 0x4000040},
    {4, 26, 0, ANY, 0x8000000},
    {4, 27, 0, ANY, 0x8000000},
    {4, 28, 0, ANY, 0x8000000},
    {4, 29, 0, ANY, 0x8000000},
    {4, 30, 0, ANY, 0x10000000},
    {4, 31, 0, ANY, 0x10000000},
    {4, 32, 0, ANY, 0x10000000},
    {3, 0, 1, FROM(4, 14, 1, 512), 0x10800},
    {3, 0, 2, FROM(4, 14, 1, 512), 0x10800},
    {3, 0, 3, FROM(4, 14, 1, 512), 0x10800},
    {0, 0, 1, ANY, 0x10800},
    {0, 0, 2, ANY, 0x10800},
    {0, 0, 3, ANY, 0x10800},
    {6, 0, 6, ANY, 0x2000},
    {3, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 9138), 0x400000},
    {3, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6476), 0x400000},
    {6, 0, 0, V(4, 14, 10, 0), V(4, 14, 10, 6176), 0x400000},
    {6, 0, 0, V(6, 14, 10, 0), V(6, 14, 10, 6177), 0x400000},
    {7, 0, 0, ANY, 0x20000},
};
static_assert(sizeof(RULES) / sizeof(RULES[0]) == 63);

#undef ANY
#undef ONLY
#undef BELOW
#undef FROM

void FindDevice(uint32_t vendorId, uint32_t deviceId, uint32_t* vendorClass, uint32_t* generation) {
    *vendorClass = 0;
    *generation = 0;
    for (const DeviceRow& row : DEVICE_TABLE) {
        if (row.vendorId != vendorId)
            continue;
        // Without a matching range the vendor's last row gives the class.
        *vendorClass = row.vendorClass;
        if (row.lowest <= deviceId && deviceId <= row.highest) {
            *generation = row.generation;
            return;
        }
    }
}

uint32_t FindOsId(uint32_t versionWord) {
    for (const OsRow& row : OS_TABLE)
        if (row.versionWord == versionWord)
            return row.osId;
    return 0;
}

}  // namespace

void Dx9CompatCompute(Dx9Adapter* adapter, IDirect3D9* d3d, uint32_t versionWord) {
    adapter->compatFlags = 0;
    adapter->classA = 2;
    adapter->classB = 2;
    if (adapter->deviceType != D3DDEVTYPE_HAL)
        return;
    D3DADAPTER_IDENTIFIER9 identifier;
    DX9_CHECK(d3d->GetAdapterIdentifier(adapter->ordinal, 0, &identifier));
    adapter->deviceId = identifier.DeviceId;
    adapter->vendorId = identifier.VendorId;
    identifier.Description[sizeof(identifier.Description) - 1] = 0;
    OsStrAnsiToWide(adapter->description, identifier.Description, 128);
    uint64_t version = identifier.DriverVersion;
    StrPrintf(adapter->driverVersion, 20, u"%u.%u.%u.%u", (uint32_t)(version >> 48), (uint32_t)(version >> 32 & 0xFFFF),
              (uint32_t)(version >> 16 & 0xFFFF), (uint32_t)(version & 0xFFFF));

    uint32_t vendorClass, generation;
    FindDevice(identifier.VendorId, identifier.DeviceId, &vendorClass, &generation);
    uint32_t osId = FindOsId(versionWord & 0xFFFF);
    for (const RuleRow& rule : RULES) {
        if ((rule.vendorClass && rule.vendorClass != vendorClass) || (rule.generation && rule.generation != generation) ||
            (rule.osId && rule.osId != osId))
            continue;
        if (rule.lowest <= version && version < rule.end)
            adapter->compatFlags |= rule.flags;
    }
    adapter->compatFlags |= COMPAT_NO_CLIP_PLANES;
    for (const ClassValueRow& row : CLASS_VALUES)
        if (row.generation == generation) {
            adapter->classA = row.a;
            adapter->classB = row.b;
        }
    adapter->vendorName[0] = 0;
    for (const VendorNameRow& row : VENDOR_NAMES)
        if (row.vendorClass == vendorClass)
            StrCopy(adapter->vendorName, row.name, 32);
}
