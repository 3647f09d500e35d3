#include "Client/Const/Programmer/ConstMusic.h"

#include "Client/Const/Const.h"

struct ConstMusicMode {
    uint32_t mode;
    uint32_t variant;
};

#include "Client/Const/Gen/ConstMusic.inc"

static_assert(arrsize(s_musicMode) == CONST_MUSIC_MODES);

bool ConstMusicGet(uint32_t index, uint32_t* mode, uint32_t* variant) {
    if (index >= arrsize(s_musicMode))
        return false;
    *mode = s_musicMode[index].mode;
    *variant = s_musicMode[index].variant;
    return true;
}
