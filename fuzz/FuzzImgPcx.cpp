// PCX files from outside.
// Input: the file.

#include "Engine/Gr/Img/ImgPcx.h"
#include "fuzz/FuzzImgFile.h"

static const FuzzImgCodec CODEC = {ImgPcxProbe, ImgPcxLoad, ImgPcxSave, false, false, false};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImgFileOne(CODEC, data, size);
}
