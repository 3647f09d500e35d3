#include "Client/Const/Programmer/ConstGuild.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

struct ConstGuildTabardBase {
    uint32_t files[2];
};

#include "Client/Const/Gen/ConstGuild.inc"

static_assert(arrsize(s_guildService) == GUILD_SERVICES);

// The last two emblems are not offered to the player.
static constexpr unsigned GUILD_EMBLEMS_HIDDEN = 2;

unsigned ConstGuildGetEmblemCount() {
    return arrsize(s_guildEmblemFile);
}

unsigned ConstGuildGetValidEmblemCount() {
    return ConstGuildGetEmblemCount() - GUILD_EMBLEMS_HIDDEN;
}

const uint32_t* ConstGuildGetEmblemFile(unsigned emblem) {
    return &s_guildEmblemFile[emblem < arrsize(s_guildEmblemFile) ? emblem : 0];
}

unsigned ConstGuildGetTabardBaseCount() {
    return arrsize(s_tabardBaseFile);
}

const uint32_t* ConstGuildGetTabardBaseFiles(unsigned piece) {
    return s_tabardBaseFile[piece < arrsize(s_tabardBaseFile) ? piece : 0].files;
}

unsigned ConstGuildGetTabardPatternCount() {
    return arrsize(s_tabardPatternFile);
}

const uint32_t* ConstGuildGetTabardPatternFile(unsigned pattern) {
    return &s_tabardPatternFile[pattern < arrsize(s_tabardPatternFile) ? pattern : 0];
}

void ConstGuildGetService(unsigned service, uint32_t* cost, uint32_t* second) {
    ASSERT(service < GUILD_SERVICES);
    *cost = s_guildService[service];
    *second = 0;
}

bool ConstGuildFindService(uint32_t service, uint32_t* cost, uint32_t* second) {
    if (service >= GUILD_SERVICES)
        return false;
    ConstGuildGetService(service, cost, second);
    return true;
}
