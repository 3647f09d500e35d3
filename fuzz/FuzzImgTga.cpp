// TGA files from outside.
// Input: the file.

#include "Engine/Gr/Img/ImgTga.h"
#include "fuzz/FuzzImgFile.h"

static const FuzzImgCodec CODEC = {ImgTgaProbe, ImgTgaLoad, ImgTgaSave, false, false, false};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImgFileOne(CODEC, data, size);
}
