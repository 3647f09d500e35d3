#include "Client/Mission/Cli/MsCliSummary.h"

#include "Base/Rtl/Log.h"
#include "Base/Services/DataUpgrade.h"

#include <string.h>

// Offsets of the stored form from version 4 on.
enum : unsigned {
    AT_VERSION = 0,
    AT_MAP = 2,
    AT_STATUS = 4,
    AT_COMPOSITE = 8,
    AT_GUILD = 12,
    AT_FLAGS = 28,
    AT_COUNT = 32,
    AT_RESERVED = 33,
    AT_PARTS = CHAR_SUMMARY_HEADER_BYTES,
};

// Version 3: a word at 12 that later versions drop, the guild key at 16, and parts of 4 bytes
// straight after the count.
enum : unsigned {
    V3_AT_GUILD = 16,
    V3_AT_PARTS = 33,
    V3_PART_BYTES = 4,
    V3_MIN_BYTES = 37,
};

// Bits of the flag word.
enum : uint32_t {
    FLAG_STATE_SHIFT = 0,
    FLAG_DISPLAY_SHIFT = 4,
    FLAG_PVP_SHIFT = 9,
    FLAG_PROFESSION_SHIFT = 10,
    FLAG_DISPLAY3_SHIFT = 14,
    FLAG_PLAYER0_SHIFT = 15,
    FLAG_PLAYER2_SHIFT = 16,
    FLAG_PLAYER1_SHIFT = 17,
};

static uint32_t Read16(const uint8_t* at) {
    return (uint32_t)at[0] | (uint32_t)at[1] << 8;
}

static uint32_t Read32(const uint8_t* at) {
    return Read16(at) | Read16(at + 2) << 16;
}

static void Write16(uint8_t* at, uint32_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

static void Write32(uint8_t* at, uint32_t value) {
    Write16(at, value);
    Write16(at + 2, value >> 16);
}

static uint8_t* Grow(TArray<uint8_t>* output, unsigned bytes) {
    unsigned at = output->Count();
    output->SetCountZero(at + bytes);
    return output->Ptr() + at;
}

static bool UpgradeV3(unsigned bytes, const void* data, void* argument, TArray<uint8_t>* output) {
    if (argument)
        *(uint32_t*)argument = 1;
    const uint8_t* in = (const uint8_t*)data;
    if (bytes < V3_MIN_BYTES || Read16(in + AT_VERSION) != 3)
        return false;
    unsigned count = in[AT_COUNT];
    if (count > CHAR_SUMMARY_MAX_PARTS || bytes < V3_AT_PARTS + V3_PART_BYTES * count)
        return false;
    uint8_t* out = Grow(output, CHAR_SUMMARY_HEADER_BYTES + V3_PART_BYTES * count);
    Write16(out + AT_VERSION, 4);
    memcpy(out + AT_MAP, in + AT_MAP, AT_GUILD - AT_MAP);
    memcpy(out + AT_GUILD, in + V3_AT_GUILD, AT_FLAGS - AT_GUILD);
    // The state value the character-selection screen needs: 2 for the two appearance kinds
    // the old composite word names 7 and 8, else 1.
    uint32_t kind = (Read32(in + AT_COMPOSITE) >> 20) & 0xf;
    Write32(out + AT_FLAGS, kind == 7 || kind == 8 ? 2 : 1);
    out[AT_COUNT] = (uint8_t)count;
    memcpy(out + AT_PARTS, in + V3_AT_PARTS, V3_PART_BYTES * count);
    return true;
}

// The later steps share one layout and differ in the flag bits kept and added and in the size
// of a part.
struct SummaryStep {
    unsigned version;
    unsigned inPartBytes, outPartBytes;
    uint32_t keptFlags, setFlags;
    bool keepReserved;
};

static bool Upgrade(const SummaryStep& step, unsigned bytes, const uint8_t* in, TArray<uint8_t>* output) {
    if (bytes < CHAR_SUMMARY_HEADER_BYTES || Read16(in + AT_VERSION) != step.version)
        return false;
    unsigned count = in[AT_COUNT];
    if (count > CHAR_SUMMARY_MAX_PARTS || bytes < CHAR_SUMMARY_HEADER_BYTES + step.inPartBytes * count)
        return false;
    uint8_t* out = Grow(output, CHAR_SUMMARY_HEADER_BYTES + step.outPartBytes * count);
    Write16(out + AT_VERSION, step.version + 1);
    memcpy(out + AT_MAP, in + AT_MAP, AT_FLAGS - AT_MAP);
    Write32(out + AT_FLAGS, (Read32(in + AT_FLAGS) & step.keptFlags) | step.setFlags);
    out[AT_COUNT] = (uint8_t)count;
    if (step.keepReserved)
        memcpy(out + AT_RESERVED, in + AT_RESERVED, AT_PARTS - AT_RESERVED);
    unsigned copied = step.inPartBytes < step.outPartBytes ? step.inPartBytes : step.outPartBytes;
    for (unsigned i = 0; i < count; ++i)
        memcpy(out + AT_PARTS + step.outPartBytes * i, in + AT_PARTS + step.inPartBytes * i, copied);
    return true;
}

static const SummaryStep V4 = {4, 4, 4, 0x3fff, 1u << FLAG_DISPLAY3_SHIFT, true};
static const SummaryStep V5 = {5, 4, 5, 0x7fff, 0, false};
static const SummaryStep V6 = {6, 5, 5, 0x7fff, 0, false};
static const SummaryStep V7 = {7, 5, 5, 0x1ffff, 0, false};

static bool UpgradeV4(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return Upgrade(V4, bytes, (const uint8_t*)data, output);
}
static bool UpgradeV5(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return Upgrade(V5, bytes, (const uint8_t*)data, output);
}
static bool UpgradeV6(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return Upgrade(V6, bytes, (const uint8_t*)data, output);
}
static bool UpgradeV7(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return Upgrade(V7, bytes, (const uint8_t*)data, output);
}

static const DataUpgradeStep s_steps[CHAR_SUMMARY_VERSION] = {
    nullptr, nullptr, nullptr, UpgradeV3, UpgradeV4, UpgradeV5, UpgradeV6, UpgradeV7,
};

static uint32_t Bits(uint32_t word, unsigned shift, unsigned width) {
    return (word >> shift) & ((1u << width) - 1);
}

static uint32_t Field(uint32_t value, unsigned shift, unsigned width) {
    return (value & ((1u << width) - 1)) << shift;
}

void CharSummaryWrite(const CharSummary& summary, TArray<uint8_t>* stored) {
    unsigned count = summary.partCount < CHAR_SUMMARY_MAX_PARTS ? summary.partCount : CHAR_SUMMARY_MAX_PARTS;
    uint8_t* out = Grow(stored, CHAR_SUMMARY_HEADER_BYTES + CHAR_SUMMARY_PART_BYTES * count);
    Write16(out + AT_VERSION, CHAR_SUMMARY_VERSION);
    Write16(out + AT_MAP, summary.mapId);
    Write32(out + AT_STATUS, summary.statusValue);
    Write32(out + AT_COMPOSITE, summary.compositeWord);
    for (unsigned i = 0; i < 4; ++i)
        Write32(out + AT_GUILD + 4 * i, summary.guildKey[i]);
    Write32(out + AT_FLAGS, Field(summary.stateValue, FLAG_STATE_SHIFT, 4) |
                                Field(summary.displayValue, FLAG_DISPLAY_SHIFT, 5) |
                                Field(summary.pvpOnly, FLAG_PVP_SHIFT, 1) |
                                Field(summary.secondProfession, FLAG_PROFESSION_SHIFT, 4) |
                                Field(summary.displayFlag3, FLAG_DISPLAY3_SHIFT, 1) |
                                Field(summary.playerFlag0, FLAG_PLAYER0_SHIFT, 1) |
                                Field(summary.playerFlag2, FLAG_PLAYER2_SHIFT, 1) |
                                Field(summary.playerFlag1, FLAG_PLAYER1_SHIFT, 1));
    out[AT_COUNT] = (uint8_t)count;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t* part = out + AT_PARTS + CHAR_SUMMARY_PART_BYTES * i;
        Write16(part, summary.partIds[i]);
        Write16(part + 2, summary.partColors[i]);
        part[4] = (uint8_t)summary.partValues[i];
    }
}

static bool Refuse(const char* why, unsigned value) {
    LogWrite(LOG_TYPE_ERROR, "CharSummaryRead: %s (%u): summary refused", why, value);
    return false;
}

bool CharSummaryRead(unsigned bytes, const void* stored, CharSummary* summary, uint32_t* upgraded) {
    if (upgraded)
        *upgraded = 0;
    if (bytes < 2)
        return Refuse("too short for a version", bytes);
    const uint8_t* in = (const uint8_t*)stored;
    unsigned version = Read16(in);
    if (version > CHAR_SUMMARY_VERSION)
        return Refuse("unknown version", version);
    TArray<uint8_t> converted;
    if (version < CHAR_SUMMARY_VERSION) {
        if (DataUpgradeVersions(bytes, stored, version, CHAR_SUMMARY_VERSION, s_steps, upgraded, &converted) !=
            CHAR_SUMMARY_VERSION)
            return Refuse("no conversion from version", version);
        in = converted.Ptr();
        bytes = converted.Count();
    }
    // The whole header is checked before any of it is read.
    if (bytes < CHAR_SUMMARY_HEADER_BYTES)
        return Refuse("shorter than its header", bytes);
    memset(summary, 0, sizeof(*summary));
    unsigned count = in[AT_COUNT];
    if (count > CHAR_SUMMARY_MAX_PARTS)
        return Refuse("too many parts", count);
    if (bytes < CHAR_SUMMARY_HEADER_BYTES + CHAR_SUMMARY_PART_BYTES * count)
        return Refuse("shorter than its parts", bytes);
    summary->mapId = Read16(in + AT_MAP);
    summary->statusValue = Read32(in + AT_STATUS);
    summary->compositeWord = Read32(in + AT_COMPOSITE);
    for (unsigned i = 0; i < 4; ++i)
        summary->guildKey[i] = Read32(in + AT_GUILD + 4 * i);
    uint32_t flags = Read32(in + AT_FLAGS);
    summary->stateValue = Bits(flags, FLAG_STATE_SHIFT, 4);
    summary->displayValue = Bits(flags, FLAG_DISPLAY_SHIFT, 5);
    summary->pvpOnly = Bits(flags, FLAG_PVP_SHIFT, 1);
    summary->secondProfession = Bits(flags, FLAG_PROFESSION_SHIFT, 4);
    summary->displayFlag3 = Bits(flags, FLAG_DISPLAY3_SHIFT, 1);
    summary->playerFlag0 = Bits(flags, FLAG_PLAYER0_SHIFT, 1);
    summary->playerFlag2 = Bits(flags, FLAG_PLAYER2_SHIFT, 1);
    summary->playerFlag1 = Bits(flags, FLAG_PLAYER1_SHIFT, 1);
    summary->partCount = count;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* part = in + AT_PARTS + CHAR_SUMMARY_PART_BYTES * i;
        summary->partIds[i] = Read16(part);
        summary->partColors[i] = Read16(part + 2);
        summary->partValues[i] = part[4];
    }
    return true;
}

void MissionCliWriteCharSummary(const CharSummary& summary, TArray<uint8_t>* stored) {
    CharSummaryWrite(summary, stored);
}

bool MissionCliReadCharSummary(unsigned bytes, const void* stored, CharSummary* summary, uint32_t* upgraded) {
    return CharSummaryRead(bytes, stored, summary, upgraded);
}
