// PSD files as users give them: an image that loads is raw-writable and must save.
// Input: the file.

#include "Engine/Gr/Img/ImgPsd.h"
#include "fuzz/FuzzImgFile.h"

static const FuzzImgCodec CODEC = {ImgPsdProbe, ImgPsdLoad, ImgPsdSave, false, false, true};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImgFileOne(CODEC, data, size);
}
