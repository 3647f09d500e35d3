#include "Client/Const/Tool/ConstManifest.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstManifest.inc"

static constexpr uint32_t CONST_MANIFEST_PROGRAM_FILE_ID = 387035;

const uint32_t* ConstManifestGet(unsigned manifest, unsigned* count) {
    switch (manifest) {
        case 0:
            *count = arrsize(s_manifest0);
            return s_manifest0;
        case 1:
            *count = arrsize(s_manifest1);
            return s_manifest1;
        case 2:
            *count = arrsize(s_manifest2);
            return s_manifest2;
        default:
            ASSERT_SWITCH(manifest);
    }
}

uint32_t ConstManifestGetProgramFileId() {
    return CONST_MANIFEST_PROGRAM_FILE_ID;
}
