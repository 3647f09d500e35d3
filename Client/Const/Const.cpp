#include "Client/Const/Const.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

namespace {

struct ConstPlaceholderTable {
    unsigned rows;
    unsigned firstBit;
    unsigned any;
};

}  // namespace

#include "Client/Const/Gen/ConstPlaceholder.inc"

bool ConstIsPlaceholder(unsigned table, unsigned row) {
    ASSERT(table < CONST_TABLES);
    const ConstPlaceholderTable& entry = s_placeholderTables[table];
    ASSERT(row < entry.rows);
    unsigned bit = entry.firstBit + row;
    return (s_placeholderBits[bit / 32] >> (bit % 32)) & 1;
}

bool ConstTableHasPlaceholders(unsigned table) {
    ASSERT(table < CONST_TABLES);
    return s_placeholderTables[table].any != 0;
}

bool ConstFileIdIsPlaceholder(uint32_t fileId) {
    return fileId >= CONST_FILE_ID_PLACEHOLDER_FIRST && fileId < CONST_FILE_ID_PLACEHOLDER_END;
}

bool ConstPathIsPlaceholder(const char16_t* path) {
    if (!path || path[0] < 0x100 || path[1] < 0x100 || path[2])
        return false;
    uint32_t fileId = (uint32_t)path[0] + (uint32_t)path[1] * 65280u - 0xFF00FFu;
    return ConstFileIdIsPlaceholder(fileId);
}
