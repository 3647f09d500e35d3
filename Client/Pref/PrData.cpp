#include "Client/Pref/PrData.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Str.h"
#include "Base/Services/BitIo.h"
#include "Base/Services/DataUpgrade.h"
#include "Base/Services/Profile.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Param/Param.h"
#include "Net/Cli/GcApi.h"

#include <stdio.h>
#include <string.h>

static const char16_t PREF_SECTION[] = u"Prefs";

// The widest key set: window keys reach 106, so four words.
constexpr unsigned PREF_KEY_SET_MAX_BYTES = 16;
constexpr uint32_t PREF_KEY_MAX = PREF_KEY_SET_MAX_BYTES * 8;

// Valid key-binding words: a key or a key action.
static bool IsBindingValue(uint32_t value) {
    return value < KEYS || (value >= CONST_KEY_FIRST && value < CONST_KEY_TERM);
}

static uint16_t ReadU16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

static void AddU8(TArray<uint8_t>* block, unsigned value) {
    block->Add((uint8_t)value);
}

static void AddU16(TArray<uint8_t>* block, unsigned value) {
    block->Add((uint8_t)value);
    block->Add((uint8_t)(value >> 8));
}

static void PutU16(TArray<uint8_t>* block, unsigned at, unsigned value) {
    (*block)[at] = (uint8_t)value;
    (*block)[at + 1] = (uint8_t)(value >> 8);
}

// The letter and a length placeholder; returns where the length goes.
static unsigned BeginSection(TArray<uint8_t>* block, char letter) {
    AddU8(block, (uint8_t)letter);
    unsigned at = block->Count();
    AddU16(block, 0);
    return at;
}

static void EndSection(TArray<uint8_t>* block, unsigned at) {
    unsigned body = block->Count() - (at + 2);
    ASSERT(body <= 0xFFFF);
    PutU16(block, at, body);
}

// A key set as 32-bit words, just wide enough for its highest key.
struct PrefKeySet {
    uint8_t bytes[PREF_KEY_SET_MAX_BYTES];
    unsigned count;
};

static void KeySetInit(PrefKeySet* set) {
    memset(set->bytes, 0, sizeof(set->bytes));
    set->count = 0;
}

static void KeySetAdd(PrefKeySet* set, uint32_t key) {
    ASSERT(key < PREF_KEY_MAX);
    set->bytes[key / 8] |= (uint8_t)(1u << (key % 8));
    unsigned need = 4 * (key / 32 + 1);
    if (need > set->count)
        set->count = need;
}

static bool KeySetHas(const uint8_t* set, unsigned count, uint32_t key) {
    return key / 8 < count && (set[key / 8] >> (key % 8) & 1);
}

static void AddKeySet(TArray<uint8_t>* block, const PrefKeySet& set) {
    AddU8(block, set.count);
    block->Add(set.bytes, set.count);
}


static void LocalPath(char16_t* path) {
    MakeArchiveFilePath(path, PREF_LOCAL_FILE_ID);
}

void PrefLoadLocal() {
    if (ParamGetFlag(PARAM_PREFRESETLOCAL))
        return;
    char16_t path[FILE_ID_MAX_PATH];
    LocalPath(path);
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        HandleClose(profile);
        return;
    }
    for (unsigned i = 0; i < PREF_FLAGS; ++i) {
        const PrefFlagRow& row = s_prefFlagRows[i];
        if (row.location == PREF_LOCATION_LOCAL && row.name)
            IPrefSetFlag(i, ProfileGetInt(profile, PREF_SECTION, row.name, PrefGetFlag(i), 0) != 0);
    }
    for (unsigned i = 0; i < PREF_ENUMS; ++i) {
        const PrefEnumRow& row = s_prefEnumRows[i];
        if (row.location == PREF_LOCATION_LOCAL)
            IPrefSetEnum(i, ProfileGetInt(profile, PREF_SECTION, row.name, PrefGetEnum(i), 0));
    }
    for (unsigned i = 0; i < PREF_VALUES; ++i) {
        const PrefValueRow& row = s_prefValueRows[i];
        if (row.location == PREF_LOCATION_LOCAL)
            IPrefSetValueStored(i, ProfileGetUnsigned(profile, PREF_SECTION, row.name, IPrefGetValueStored(i), 0));
    }
    for (unsigned i = 0; i < PREF_STRINGS; ++i) {
        const PrefStringRow& row = s_prefStringRows[i];
        if (row.location == PREF_LOCATION_LOCAL)
            IPrefSetString(i, ProfileGetString(profile, PREF_SECTION, row.name, PrefGetString(i), 0));
    }
    HandleClose(profile);
}

bool PrefSaveLocal() {
    HProfile profile = ProfileCreate();
    for (unsigned i = 0; i < PREF_FLAGS; ++i) {
        const PrefFlagRow& row = s_prefFlagRows[i];
        if (row.location == PREF_LOCATION_LOCAL && row.name)
            ProfileSetUnsigned(profile, PREF_SECTION, row.name, PrefGetFlag(i) ? 1 : 0, 0);
    }
    for (unsigned i = 0; i < PREF_ENUMS; ++i) {
        const PrefEnumRow& row = s_prefEnumRows[i];
        if (row.location != PREF_LOCATION_LOCAL)
            continue;
        // Options may be negative: written as signed text.
        char narrow[16];
        snprintf(narrow, sizeof(narrow), "%d", (int)PrefGetEnum(i));
        char16_t text[16];
        for (unsigned c = 0; c < sizeof(narrow); ++c)
            text[c] = (char16_t)(unsigned char)narrow[c];
        ProfileSetString(profile, PREF_SECTION, row.name, text, 0);
    }
    for (unsigned i = 0; i < PREF_VALUES; ++i) {
        const PrefValueRow& row = s_prefValueRows[i];
        if (row.location == PREF_LOCATION_LOCAL)
            ProfileSetUnsigned(profile, PREF_SECTION, row.name, IPrefGetValueStored(i), 0);
    }
    for (unsigned i = 0; i < PREF_STRINGS; ++i) {
        const PrefStringRow& row = s_prefStringRows[i];
        if (row.location == PREF_LOCATION_LOCAL)
            ProfileSetString(profile, PREF_SECTION, row.name, PrefGetString(i), 0);
    }
    char16_t path[FILE_ID_MAX_PATH];
    LocalPath(path);
    bool saved = ProfileSave(profile, path);
    if (!saved)
        LogWrite(LOG_TYPE_ERROR, "Failed to write preferences file to archive.");
    HandleClose(profile);
    return saved;
}


void PrefWriteFlagSection(unsigned location, TArray<uint8_t>* block) {
    PrefKeySet present, on;
    KeySetInit(&present);
    KeySetInit(&on);
    for (unsigned i = 0; i < PREF_FLAGS; ++i) {
        if (s_prefFlagRows[i].location != location)
            continue;
        KeySetAdd(&present, s_prefFlagRows[i].key);
        if (PrefGetFlag(i))
            KeySetAdd(&on, s_prefFlagRows[i].key);
    }
    unsigned at = BeginSection(block, 'f');
    AddKeySet(block, present);
    block->Add(on.bytes, present.count);  // padded to the present set's width
    EndSection(block, at);
}

void PrefWriteKeySection(unsigned location, TArray<uint8_t>* block) {
    if (location != PREF_LOCATION_ACCT)
        return;
    const uint32_t* keys = PrefGetKeyBindings();
    const uint32_t* defaults = ConstKeyGetDefaultTable();
    unsigned at = BeginSection(block, 'K');
    unsigned countAt = block->Count();
    AddU16(block, 0);
    unsigned count = 0;
    for (const uint32_t* keyPtr = keys; keyPtr < keys + PREF_KEYS; ++keyPtr) {
        if (*keyPtr == defaults[keyPtr - keys])
            continue;
        if ((keyPtr - keys) > 0xFFFF)
            AssertFail("(keyPtr - keys) <= (word)-1", ASSERT_FILE, __LINE__);
        if (*keyPtr > 0xFFFF)
            AssertFail("*keyPtr <= (word)-1", ASSERT_FILE, __LINE__);
        AddU16(block, (unsigned)(keyPtr - keys));
        AddU16(block, *keyPtr);
        ++count;
    }
    PutU16(block, countAt, count);
    EndSection(block, at);
}

// A string of 255 units cannot carry its terminator in the count byte: it goes without one,
// and the reader terminates what an entry holds, so it arrives whole.
void PrefWriteStringSection(unsigned location, TArray<uint8_t>* block) {
    unsigned at = BeginSection(block, 's');
    for (unsigned i = 0; i < PREF_STRINGS; ++i) {
        if (s_prefStringRows[i].location != location)
            continue;
        const char16_t* string = PrefGetString(i);
        unsigned length = StrLen(string);
        ASSERT(length < PREF_STRING_CHARS);
        unsigned count = length < 255 ? length + 1 : 255;
        AddU8(block, count);
        for (unsigned c = 0; c < count; ++c)
            AddU16(block, c < length ? string[c] : 0);
    }
    EndSection(block, at);
}

static unsigned WidthCode(uint32_t value) {
    unsigned bits = 1;
    while (bits < 32 && (value >> bits))
        ++bits;
    return bits < 4 ? 0 : bits < 8 ? 1 : bits < 16 ? 2 : 3;
}

// Row ids of a kind and location in increasing storage key order.
template <class Row>
static unsigned RowsByKey(const Row* rows, unsigned rowCount, unsigned location, unsigned* out) {
    unsigned count = 0;
    for (unsigned i = 0; i < rowCount; ++i) {
        if (rows[i].location != location)
            continue;
        unsigned at = count++;
        while (at && rows[out[at - 1]].key > rows[i].key) {
            out[at] = out[at - 1];
            --at;
        }
        out[at] = i;
    }
    return count;
}

void PrefWriteValueSection(unsigned location, TArray<uint8_t>* block) {
    unsigned ids[PREF_VALUES];
    unsigned count = RowsByKey(s_prefValueRows, PREF_VALUES, location, ids);
    PrefKeySet present;
    KeySetInit(&present);
    for (unsigned i = 0; i < count; ++i)
        KeySetAdd(&present, s_prefValueRows[ids[i]].key);
    unsigned at = BeginSection(block, 'v');
    AddKeySet(block, present);
    BitWriter writer;
    BitWriterInitArray(&writer, block);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t value = IPrefGetValueStored(ids[i]);
        unsigned code = WidthCode(value);
        BitWriterWrite(&writer, 2, code);
        BitWriterWrite(&writer, 4u << code, value);
    }
    BitWriterFlush(&writer);
    EndSection(block, at);
}

void PrefWriteWindowSection(unsigned location, TArray<uint8_t>* block) {
    unsigned ids[PREF_WINDOWS];
    unsigned count = RowsByKey(s_prefWindowRows, PREF_WINDOWS, location, ids);
    PrefKeySet present;
    KeySetInit(&present);
    unsigned written = 0;
    // The default record of a window open by default is not carried.
    for (unsigned i = 0; i < count; ++i) {
        if ((PrefGetWindow(ids[i])->flags & 0x43) == 3)
            continue;
        KeySetAdd(&present, s_prefWindowRows[ids[i]].key);
        ids[written++] = ids[i];
    }
    unsigned at = BeginSection(block, 'w');
    AddKeySet(block, present);
    for (unsigned i = 0; i < written; ++i)
        PrefWriteWindowEntry(PrefGetWindow(ids[i]), block);
    EndSection(block, at);
}

struct PrefPair {
    int16_t first;
    int16_t second;
    bool isShort;
};

// near and far edges; nearBit anchors at the near edge, farBit at the far one.
static PrefPair EncodePair(uint32_t flags, uint32_t nearBit, uint32_t farBit, float nearEdge, float farEdge) {
    const int16_t a = (int16_t)MathRound(nearEdge);
    const int16_t b = (int16_t)MathRound(farEdge);
    PrefPair pair;
    if (flags & nearBit) {
        pair.first = a;
        pair.second = (int16_t)(b - a);
    } else if (flags & farBit) {
        pair.first = b;
        pair.second = (int16_t)(a - b);
    } else {
        pair.first = a;
        pair.second = (int16_t)(a + b);
    }
    if (pair.second < 0)
        pair.second = 0;
    pair.isShort = pair.second <= 254 && pair.first >= -126 && pair.first <= 126;
    return pair;
}

static void AddPair(TArray<uint8_t>* block, const PrefPair& pair) {
    if (pair.isShort) {
        AddU8(block, (uint8_t)(int8_t)pair.first);
        AddU8(block, (uint8_t)pair.second);
    } else {
        AddU16(block, (uint16_t)pair.first);
        AddU16(block, (uint16_t)pair.second);
    }
}

void PrefWriteWindowEntry(const PrefWindow* record, TArray<uint8_t>* block) {
    const uint32_t f = record->flags;
    PrefPair h = EncodePair(f, 0x04, 0x10, record->left, record->right);
    PrefPair v = EncodePair(f, 0x08, 0x20, record->top, record->bottom);
    uint8_t flags = (uint8_t)((f & 0x01) | (f >> 1 & 0x1E));
    if (h.isShort)
        flags |= 0x20;
    if (v.isShort)
        flags |= 0x40;
    if (f & 0x40)
        flags |= 0x80;
    AddU8(block, flags);
    AddPair(block, h);
    AddPair(block, v);
}

void PrefBuildBlock(unsigned location, TArray<uint8_t>* block) {
    ASSERT(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR);
    block->Trim(0);
    AddU16(block, location == PREF_LOCATION_ACCT ? PREF_ACCT_VERSION : PREF_CHAR_VERSION);
    PrefWriteFlagSection(location, block);
    PrefWriteKeySection(location, block);
    PrefWriteStringSection(location, block);
    PrefWriteValueSection(location, block);
    PrefWriteWindowSection(location, block);
}

bool PrefSendLocation(unsigned location) {
    if (location != PREF_LOCATION_ACCT && location != PREF_LOCATION_CHAR)
        AssertFail("location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR", ASSERT_FILE, __LINE__);
    TArray<uint8_t> block(PREF_BLOCK_GROWTH_STEP);
    PrefBuildBlock(location, &block);
    if (location == PREF_LOCATION_CHAR)
        return IPrefSendCharBlock(block.Count(), block.Ptr());
    // The store has no room for more; the preferences stay dirty rather than stop the program.
    if (block.Count() > PREF_ACCT_BLOCK_MAX_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "Pref: account block of %u bytes exceeds the %u the server keeps.", block.Count(),
                 PREF_ACCT_BLOCK_MAX_BYTES);
        return false;
    }
    return NetGameClientSetAuthData(block.Count(), block.Ptr());
}


static bool ReadKeySet(const uint8_t** cursor, const uint8_t* end, const uint8_t** set, unsigned* count) {
    if (end - *cursor < 1)
        return false;
    unsigned n = **cursor;
    if ((unsigned)(end - *cursor - 1) < n)
        return false;
    *set = *cursor + 1;
    *count = n;
    *cursor += 1 + n;
    return true;
}

template <class Row>
static int FindRowByKey(const Row* rows, unsigned rowCount, uint32_t key) {
    for (unsigned i = 0; i < rowCount; ++i) {
        if (rows[i].key == key)
            return (int)i;
    }
    return -1;
}

bool PrefReadFlagSection(unsigned location, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* present;
    unsigned n;
    if (!ReadKeySet(cursor, end, &present, &n))
        return false;
    if ((unsigned)(end - *cursor) < n)
        return false;
    const uint8_t* on = *cursor;
    *cursor += n;
    for (uint32_t key = 0; key < 8 * n; ++key) {
        if (!KeySetHas(present, n, key))
            continue;
        int row = FindRowByKey(s_prefFlagRows, PREF_FLAGS, key);
        if (row >= 0 && s_prefFlagRows[row].location == location)
            IPrefSetFlag((unsigned)row, KeySetHas(on, n, key));
    }
    return true;
}

// wide: 'K' with u16 fields; else the older 'k' with u8 fields.
static bool ReadKeySection(unsigned location, bool wide, const uint8_t** cursor, const uint8_t* end) {
    const unsigned field = wide ? 2 : 1;
    if ((unsigned)(end - *cursor) < field)
        return false;
    unsigned count = wide ? ReadU16(*cursor) : **cursor;
    *cursor += field;
    uint32_t keys[PREF_KEYS];
    memcpy(keys, PrefGetKeyBindings(), sizeof(keys));
    bool ok = true;
    unsigned rejected = 0;
    for (unsigned i = 0; i < count; ++i) {
        if ((unsigned)(end - *cursor) < 2 * field) {
            ok = false;
            break;
        }
        unsigned index = wide ? ReadU16(*cursor) : (*cursor)[0];
        unsigned key = wide ? ReadU16(*cursor + 2) : (*cursor)[1];
        *cursor += 2 * field;
        if (index >= PREF_KEYS) {
            ok = false;
            break;
        }
        // A word outside the keys and actions would index the frame framework's tables.
        if (!IsBindingValue(key)) {
            ++rejected;
            continue;
        }
        keys[index] = key;
    }
    if (rejected)
        LogWrite(LOG_TYPE_ERROR, "Pref: %u received key bindings out of range were ignored.", rejected);
    if (location == PREF_LOCATION_ACCT)
        IPrefSetKeyBindings(keys);
    return ok;
}

static bool ReadStringSection(unsigned location, const uint8_t** cursor, const uint8_t* end) {
    for (unsigned i = 0; i < PREF_STRINGS; ++i) {
        if (s_prefStringRows[i].location != location)
            continue;
        if (end - *cursor < 1)
            return false;
        unsigned count = **cursor;
        if ((unsigned)(end - *cursor - 1) / 2 < count)
            return false;
        const uint8_t* units = *cursor + 1;
        *cursor += 1 + 2 * count;
        if (!count)
            continue;
        // Read only within the entry: a missing terminator ends the string at the entry's end.
        char16_t string[PREF_STRING_CHARS];
        unsigned length = 0;
        while (length < count && length < PREF_STRING_CHARS - 1) {
            char16_t unit = ReadU16(units + 2 * length);
            if (!unit)
                break;
            string[length++] = unit;
        }
        string[length] = 0;
        IPrefSetString(i, string);
    }
    return true;
}

bool PrefReadValueSection(unsigned location, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* present;
    unsigned n;
    if (!ReadKeySet(cursor, end, &present, &n))
        return false;
    BitReader reader;
    BitReaderInitBytes(&reader, *cursor, (unsigned)(end - *cursor));
    for (uint32_t key = 0; key < 8 * n; ++key) {
        if (!KeySetHas(present, n, key))
            continue;
        unsigned code = BitReaderRead(&reader, 2);
        uint32_t value = BitReaderRead(&reader, 4u << code);
        if (BitReaderHasError(&reader))
            return false;
        int row = FindRowByKey(s_prefValueRows, PREF_VALUES, key);
        if (row >= 0 && s_prefValueRows[row].location == location)
            IPrefSetValueStored((unsigned)row, value);
    }
    *cursor += BitReaderBytesUsed(&reader);
    return true;
}

bool PrefReadPair(bool isShort, const uint8_t** cursor, const uint8_t* end, float* first, float* second) {
    const unsigned size = isShort ? 2 : 4;
    if ((unsigned)(end - *cursor) < size)
        return false;
    const uint8_t* p = *cursor;
    if (isShort) {
        *first = (float)(int8_t)p[0];
        *second = (float)p[1];
    } else {
        *first = (float)(int16_t)ReadU16(p);
        *second = (float)ReadU16(p + 2);
    }
    *cursor += size;
    return true;
}

static void DecodePair(uint32_t flags, uint32_t nearBit, uint32_t farBit, float first, float second, float* nearEdge,
                       float* farEdge) {
    if (flags & nearBit) {
        *nearEdge = first;
        *farEdge = first + second;
    } else if (flags & farBit) {
        *farEdge = first;
        *nearEdge = first + second;
    } else {
        *nearEdge = first;
        *farEdge = second - first;
    }
}

bool PrefReadWindowEntry(const uint8_t** cursor, const uint8_t* end, PrefWindow* record) {
    if (end - *cursor < 1)
        return false;
    const uint8_t* start = *cursor;
    const uint8_t e = *(*cursor)++;
    float h1, h2, v1, v2;
    if (!PrefReadPair(e & 0x20, cursor, end, &h1, &h2) || !PrefReadPair(e & 0x40, cursor, end, &v1, &v2)) {
        *cursor = start;
        return false;
    }
    record->flags = (uint32_t)(e & 0x01) | (uint32_t)(e & 0x1E) << 1 | (e & 0x80 ? 0x40u : 0u);
    DecodePair(record->flags, 0x04, 0x10, h1, h2, &record->left, &record->right);
    DecodePair(record->flags, 0x08, 0x20, v1, v2, &record->top, &record->bottom);
    return true;
}

static bool ReadWindowSection(unsigned location, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* present;
    unsigned n;
    if (!ReadKeySet(cursor, end, &present, &n))
        return false;
    for (uint32_t key = 0; key < 8 * n; ++key) {
        if (!KeySetHas(present, n, key))
            continue;
        PrefWindow record;
        if (!PrefReadWindowEntry(cursor, end, &record))
            return false;
        int row = FindRowByKey(s_prefWindowRows, PREF_WINDOWS, key);
        if (row >= 0 && s_prefWindowRows[row].location == location)
            IPrefSetWindow((unsigned)row, &record);
    }
    return true;
}

static void ResetWindowQuietly(unsigned pref) {
    PrefWindow record;
    IPrefGetDefaultWindow(pref, &record);
    IPrefSetWindow(pref, &record);
}

// Windows whose layout changed after a block version: their stored records no longer fit.
static void AdjustAccountByVersion(unsigned storedVersion) {
    switch (storedVersion) {
    case 4:
        ResetWindowQuietly(19);
        ResetWindowQuietly(59);
        break;
    case 5:
        ResetWindowQuietly(7);
        break;
    case 6:
        ResetWindowQuietly(76);
        break;
    case 7:
        ResetWindowQuietly(58);
        break;
    default:
        break;
    }
}

bool PrefParseBlock(unsigned location, unsigned bytes, const void* data) {
    ASSERT(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR);
    ASSERT(bytes || !data);
    if (bytes < 2)
        return false;
    const unsigned version = location == PREF_LOCATION_ACCT ? PREF_ACCT_VERSION : PREF_CHAR_VERSION;
    const unsigned storedVersion = ReadU16((const uint8_t*)data);
    if (storedVersion > version)
        return false;
    TArray<uint8_t> filtered(PREF_BLOCK_GROWTH_STEP);
    const uint8_t* start = (const uint8_t*)data;
    const uint8_t* end = start + bytes;
    if (storedVersion < version) {
        unsigned reached = location == PREF_LOCATION_ACCT ? PrefUpgradeAcct(storedVersion, bytes, data, &filtered)
                                                          : PrefUpgradeChar(storedVersion, bytes, data, &filtered);
        if (reached != version)
            return false;
        const uint8_t* filteredVersionPtr = filtered.Count() >= 2 ? filtered.Ptr() : nullptr;
        ASSERT(filteredVersionPtr);
        ASSERT(ReadU16(filteredVersionPtr) == version);
        start = filtered.Ptr();
        end = start + filtered.Count();
    }
    const uint8_t* cursor = start + 2;
    while (cursor < end) {
        if (end - cursor < 3)
            return false;
        const uint8_t letter = cursor[0];
        const unsigned length = ReadU16(cursor + 1);
        cursor += 3;
        bool ok = true;
        switch (letter) {
        case 'f':
            ok = PrefReadFlagSection(location, &cursor, end);
            break;
        case 'K':
            ok = ReadKeySection(location, true, &cursor, end);
            break;
        case 'k':
            ok = ReadKeySection(location, false, &cursor, end);
            break;
        case 's':
            ok = ReadStringSection(location, &cursor, end);
            break;
        case 'v':
            ok = PrefReadValueSection(location, &cursor, end);
            break;
        case 'w':
            ok = ReadWindowSection(location, &cursor, end);
            break;
        default:
            if ((unsigned)(end - cursor) < length)
                return false;
            cursor += length;
            break;
        }
        if (!ok)
            return false;
    }
    if (location == PREF_LOCATION_ACCT)
        AdjustAccountByVersion(storedVersion);
    return true;
}


// A bounded cursor over an old block.
struct PrefOld {
    const uint8_t* p;
    const uint8_t* end;
    bool Has(unsigned n) const { return (unsigned)(end - p) >= n; }
};

static bool BeginStep(unsigned bytes, const void* data, unsigned expected, unsigned nextVersion, PrefOld* old,
                      TArray<uint8_t>* output) {
    if (bytes < 2)
        return false;
    old->p = (const uint8_t*)data;
    old->end = old->p + bytes;
    if (expected && ReadU16(old->p) != expected)
        return false;
    old->p += 2;
    AddU16(output, nextVersion);
    return true;
}

// {u8 n, 2n bytes}: copies it whole; false when it runs past the end.
static bool CopyCountedPairs(PrefOld* old, TArray<uint8_t>* output) {
    if (!old->Has(1))
        return false;
    unsigned size = 1 + 2 * (unsigned)*old->p;
    if (!old->Has(size))
        return false;
    output->Add(old->p, size);
    old->p += size;
    return true;
}

// Rewrites the body of one 'f' section into the next version's form; false when it runs past the end.
typedef bool (*PrefFlagRewrite)(PrefOld* old, TArray<uint8_t>* output);

// The steps whose blocks hold only 'f' and 'k' sections: 'k' stays as it is, 'f' is rewritten.
static bool UpgradeFlagsAndKeys(unsigned bytes, const void* data, unsigned from, PrefFlagRewrite rewrite,
                                TArray<uint8_t>* output) {
    PrefOld old;
    if (!BeginStep(bytes, data, from, from + 1, &old, output))
        return false;
    while (old.p < old.end) {
        const uint8_t letter = *old.p++;
        AddU8(output, letter);
        if (letter == 'f') {
            if (!rewrite(&old, output))
                return false;
        } else if (letter == 'k') {
            if (!CopyCountedPairs(&old, output))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

static bool RewriteAcctFlags1To2(PrefOld* old, TArray<uint8_t>* output) {
    if (!old->Has(2))
        return false;
    const unsigned w = ReadU16(old->p);
    old->p += 2;
    AddU16(output, 0x0078);
    AddU16(output, (w & 0x0038) | (~w & 0x0040));
    return true;
}

bool PrefUpgradeAcct1To2(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return UpgradeFlagsAndKeys(bytes, data, 1, RewriteAcctFlags1To2, output);
}

static bool RewriteAcctFlags2To3(PrefOld* old, TArray<uint8_t>* output) {
    if (!old->Has(4))
        return false;
    AddU8(output, 2);
    output->Add(old->p, 4);
    old->p += 4;
    return true;
}

bool PrefUpgradeAcct2To3(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return UpgradeFlagsAndKeys(bytes, data, 2, RewriteAcctFlags2To3, output);
}

static unsigned WindowEntryBytes(uint8_t flags) {
    return 1 + (flags & 0x20 ? 2 : 4) + (flags & 0x40 ? 2 : 4);
}

bool PrefUpgradeAcct3To4(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    PrefOld old;
    if (!BeginStep(bytes, data, 3, 4, &old, output))
        return false;
    while (old.p < old.end) {
        const uint8_t letter = *old.p++;
        unsigned at = BeginSection(output, (char)letter);
        if (letter == 'f' || letter == 'k' || letter == 's') {
            if (!CopyCountedPairs(&old, output))
                return false;
        } else if (letter == 'w') {
            const uint8_t* present;
            unsigned n;
            if (!ReadKeySet(&old.p, old.end, &present, &n))
                return false;
            AddU8(output, n);
            output->Add(present, n);
            for (uint32_t key = 0; key < 8 * n; ++key) {
                if (!KeySetHas(present, n, key))
                    continue;
                if (!old.Has(1) || !old.Has(WindowEntryBytes(*old.p)))
                    return false;
                const unsigned size = WindowEntryBytes(*old.p);
                unsigned entry = output->Add(old.p, size);
                old.p += size;
                // These windows opened at start in version 3 by mistake.
                int row = FindRowByKey(s_prefWindowRows, PREF_WINDOWS, key);
                if (row >= 44 && row <= 72)
                    (*output)[entry] &= (uint8_t)~0x01;
            }
        } else {
            return false;
        }
        EndSection(output, at);
    }
    return true;
}

bool PrefUpgradeVersionOnly(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    if (bytes < 2)
        return false;
    const uint8_t* p = (const uint8_t*)data;
    AddU16(output, ReadU16(p) + 1u);
    output->Add(p + 2, bytes - 2);
    return true;
}

bool PrefUpgradeChar2To3(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    PrefOld old;
    if (!BeginStep(bytes, data, 2, 3, &old, output))
        return false;
    if (!old.Has(1))
        return false;
    const uint8_t bits = *old.p++;
    AddU8(output, 'f');
    AddU16(output, (bits & 1 ? 0x0008 : 0) | (bits & 2 ? 0x0010 : 0) | (bits & 4 ? 0x0020 : 0));
    const unsigned pairs = (unsigned)(old.end - old.p) / 2;
    if (!pairs)
        return true;
    if (pairs > 0xFF)
        return false;  // the count byte cannot hold them
    AddU8(output, 'k');
    AddU8(output, pairs);
    output->Add(old.p, 2 * pairs);
    return true;
}

static bool RewriteCharFlags3To4(PrefOld* old, TArray<uint8_t>* output) {
    if (!old->Has(2))
        return false;
    output->Add(old->p, 2);
    output->Add(old->p, 2);
    old->p += 2;
    return true;
}

bool PrefUpgradeChar3To4(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    return UpgradeFlagsAndKeys(bytes, data, 3, RewriteCharFlags3To4, output);
}

bool PrefUpgradeChar4To5(unsigned bytes, const void* data, void*, TArray<uint8_t>* output) {
    PrefOld old;
    if (!BeginStep(bytes, data, 4, 5, &old, output))
        return false;
    TArray<uint8_t> skipped;
    while (old.p < old.end) {
        const uint8_t letter = *old.p++;
        if (letter == 'f') {
            if (!old.Has(4))
                return false;
            AddU8(output, 'f');
            AddU16(output, 5);
            AddU8(output, 2);
            output->Add(old.p, 4);
            old.p += 4;
        } else if (letter == 'k') {
            skipped.Trim(0);
            if (!CopyCountedPairs(&old, &skipped))
                return false;
        } else if (letter == 'w') {
            if (!old.Has(1))
                return false;
            unsigned count = *old.p++;
            for (unsigned i = 0; i < count; ++i) {
                if (!old.Has(2))
                    return false;
                const unsigned size = 1 + WindowEntryBytes(old.p[1]);
                if (!old.Has(size))
                    return false;
                old.p += size;
            }
        } else {
            return false;
        }
    }
    return true;
}

static const DataUpgradeStep s_acctSteps[PREF_ACCT_VERSION] = {
    nullptr,
    PrefUpgradeAcct1To2,
    PrefUpgradeAcct2To3,
    PrefUpgradeAcct3To4,
    PrefUpgradeVersionOnly,
    PrefUpgradeVersionOnly,
    PrefUpgradeVersionOnly,
    PrefUpgradeVersionOnly,
};

static const DataUpgradeStep s_charSteps[PREF_CHAR_VERSION] = {
    nullptr, nullptr, PrefUpgradeChar2To3, PrefUpgradeChar3To4, PrefUpgradeChar4To5,
};

unsigned PrefUpgradeAcct(unsigned storedVersion, unsigned bytes, const void* data, TArray<uint8_t>* output) {
    ASSERT(storedVersion <= PREF_ACCT_VERSION);
    return DataUpgradeVersions(bytes, data, storedVersion, PREF_ACCT_VERSION, s_acctSteps, nullptr, output);
}

unsigned PrefUpgradeChar(unsigned storedVersion, unsigned bytes, const void* data, TArray<uint8_t>* output) {
    ASSERT(storedVersion <= PREF_CHAR_VERSION);
    return DataUpgradeVersions(bytes, data, storedVersion, PREF_CHAR_VERSION, s_charSteps, nullptr, output);
}
