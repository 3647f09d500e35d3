// DCX files from outside: every page of the chain the probe reports must load and save.
// Input: the file.

#include "Engine/Gr/Img/ImgPcx.h"
#include "fuzz/FuzzImgFile.h"

static const FuzzImgCodec CODEC = {ImgDcxProbe, ImgDcxLoad, ImgDcxSave, true, true, true};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImgFileOne(CODEC, data, size);
}
