#include "Engine/Gr/Img/ImgJpeg.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsJpeg.h"
#include "Base/Rtl/Array.h"

void ImgJpegStreamWrite(void* context, const void* bytes, size_t count) {
    TArray<uint8_t>* fileData = (TArray<uint8_t>*)context;
    ASSERT(count <= UINT32_MAX - fileData->Count());
    fileData->Add((const uint8_t*)bytes, (unsigned)count);
}

bool ImgJpegSave(const void* const* levelSlots, const uint32_t* palette, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData) {
    (void)palette;
    if (format != GR_FORMAT_XRGB_8888 || levels != 1 || !dims.x || !dims.y)
        return false;
    return OsJpegEncodeBgrx(levelSlots[0], dims.x, dims.y, IMG_JPEG_QUALITY, ImgJpegStreamWrite, fileData);
}
