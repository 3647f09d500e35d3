#include "Client/Mission/Cli/MsCliConfig.h"

#include "Base/Rtl/Str.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

const MissionCliConfigEntry* MissionCliConfigFind(const MissionCliConfigTable* table, const char* name) {
    auto slot = table->slots.find(StrHashA(name));
    if (slot == table->slots.end())
        return nullptr;
    for (const MissionCliConfigEntry& entry : slot->second) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

uint32_t MissionCliConfigGetInt(const char* name, uint32_t fallback) {
    const MissionCliConfigEntry* entry = MissionCliConfigFind(&IMissionCliGetContext()->numbers, name);
    return entry ? entry->value : fallback;
}

bool MissionCliConfigGetBool(const char* name, uint32_t fallback) {
    return MissionCliConfigGetInt(name, fallback ? 1 : 0) != 0;
}

static void AppendUtf8(std::string* out, uint32_t cp) {
    char bytes[4];
    unsigned n;
    if (cp < 0x80) {
        bytes[0] = (char)cp;
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = (char)(0xc0 | (cp >> 6));
        bytes[1] = (char)(0x80 | (cp & 0x3f));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = (char)(0xe0 | (cp >> 12));
        bytes[1] = (char)(0x80 | ((cp >> 6) & 0x3f));
        bytes[2] = (char)(0x80 | (cp & 0x3f));
        n = 3;
    } else {
        bytes[0] = (char)(0xf0 | (cp >> 18));
        bytes[1] = (char)(0x80 | ((cp >> 12) & 0x3f));
        bytes[2] = (char)(0x80 | ((cp >> 6) & 0x3f));
        bytes[3] = (char)(0x80 | (cp & 0x3f));
        n = 4;
    }
    if (out->size() + n <= MISSION_CONFIG_NAME_MAX_BYTES)
        out->append(bytes, n);
}

std::string MissionCliConfigName(const char16_t* name) {
    std::string out;
    for (unsigned i = 0; name[i] && out.size() < MISSION_CONFIG_NAME_MAX_BYTES; ++i) {
        uint32_t cp = name[i];
        if (cp >= 0xd800 && cp < 0xdc00 && name[i + 1] >= 0xdc00 && name[i + 1] < 0xe000) {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (name[i + 1] - 0xdc00);
            ++i;
        } else if (cp >= 0xd800 && cp < 0xe000) {
            cp = 0xfffd;  // a lone surrogate
        }
        size_t before = out.size();
        AppendUtf8(&out, cp);
        if (out.size() == before)
            break;  // the character does not fit whole
    }
    return out;
}

// The entry of that name, made when missing; null when the table is full.
static MissionCliConfigEntry* Store(MissionCliConfigTable* table, const std::string& name) {
    std::vector<MissionCliConfigEntry>& slot = table->slots[StrHashA(name.c_str())];
    for (MissionCliConfigEntry& entry : slot) {
        if (entry.name == name)
            return &entry;
    }
    if (table->count >= MISSION_CONFIG_MAX_NAMES) {
        if (slot.empty())
            table->slots.erase(StrHashA(name.c_str()));
        return nullptr;
    }
    ++table->count;
    slot.push_back({name, 0, {}});
    return &slot.back();
}

static int StoreNumber(MissionCliConfigTable* table, unsigned msgId, const char16_t* name, uint32_t value) {
    MissionCliConfigEntry* entry = Store(table, MissionCliConfigName(name));
    if (!entry)
        return MsgModuleDrop("MissionCliConfigStore", msgId, "name beyond a full table", value);
    entry->value = value;
    return 1;
}

int MissionCliConfigOnFirstNumber(const char16_t* name, uint32_t value) {
    return StoreNumber(&IMissionCliGetContext()->firstNumbers, MISSION_SC_CONFIG_FIRST_NUMBER, name, value);
}

int MissionCliConfigOnNumber(const char16_t* name, uint32_t value) {
    return StoreNumber(&IMissionCliGetContext()->numbers, MISSION_SC_CONFIG_NUMBER, name, value);
}

int MissionCliConfigOnText(const char16_t* name, const char16_t* value) {
    MissionCliConfigEntry* entry = Store(&IMissionCliGetContext()->texts, MissionCliConfigName(name));
    if (!entry)
        return MsgModuleDrop("MissionCliConfigStore", MISSION_SC_CONFIG_TEXT, "name beyond a full table", 0);
    unsigned length = 0;
    while (length < MISSION_CONFIG_TEXT_CHARS - 1 && value[length])
        ++length;
    entry->text.assign(value, length);
    return 1;
}

void IMissionCliConfigSetInt(const char* name, uint32_t value) {
    MissionCliConfigEntry* entry = Store(&IMissionCliGetContext()->numbers, name);
    if (entry)
        entry->value = value;
}

void IMissionCliConfigClear() {
    MissionCliContext* context = IMissionCliGetContext();
    for (MissionCliConfigTable* table : {&context->firstNumbers, &context->numbers, &context->texts}) {
        table->slots.clear();
        table->count = 0;
    }
}
