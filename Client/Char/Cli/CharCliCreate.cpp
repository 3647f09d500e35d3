#include "Client/Char/Cli/CharCliCreate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Net/Msg/MsgModule.h"

bool CharCliRequestCreateProfession(uint32_t chapter, uint32_t profession) {
    ASSERT(chapter <= 3);
    ASSERT(profession && profession < CHAR_PROFESSIONS);
    uint32_t record[3] = {CHAR_CS_CREATE_PROFESSION, chapter, profession};
    return MsgModuleSend(sizeof(record), record);
}
