#include "Engine/Model/MdlDecomp.h"

int IMdlDecompUnpackUiImpostor(uint32_t fileId) {
    (void)fileId;
    return 0;
}
