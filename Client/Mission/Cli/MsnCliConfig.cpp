#include "Client/Mission/Cli/MsnCliConfig.h"

#include <string>
#include <unordered_map>

// Names are the server's own texts, matched as they stand.
static std::unordered_map<std::string, uint32_t>& Table() {
    static std::unordered_map<std::string, uint32_t> s_table;
    return s_table;
}

uint32_t MissionCliConfigGetInt(const char* name, uint32_t fallback) {
    auto found = Table().find(name);
    return found == Table().end() ? fallback : found->second;
}

bool MissionCliConfigGetBool(const char* name, bool fallback) {
    return MissionCliConfigGetInt(name, fallback ? 1 : 0) != 0;
}

void IMissionCliConfigSetInt(const char* name, uint32_t value) {
    Table()[name] = value;
}

void IMissionCliConfigClear() {
    Table().clear();
}
