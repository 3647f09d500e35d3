#include "Engine/Model/MdlDecomp.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Model/ModelFile.h"

enum : unsigned {
    STREAM_PACKED = 0,
    STREAM_UI_PICTURE = 1,
    STREAM_UI_PICTURE_2 = 12,
};

static void WritePicture(uint32_t fileId, unsigned stream, const void* data, uint32_t bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    bool ok = file && FileWrite(file, data, bytes);
    if (file)
        HandleClose(file);
    if (!ok)
        LogWrite(LOG_TYPE_ERROR, "Model %#08x: unable to write picture stream %u", fileId, stream);
}

bool ModelFileUnpackUiPictures(uint32_t fileId, HRiff packed) {
    static const uint32_t PICTURES[][2] = {{MODEL_CHUNK_UI_PICTURE, STREAM_UI_PICTURE},
                                           {MODEL_CHUNK_UI_PICTURE_2, STREAM_UI_PICTURE_2}};
    for (const auto& picture : PICTURES) {
        uint32_t bytes = 0;
        const void* data = RiffReadChunk(packed, picture[0], &bytes);
        if (!data)
            return picture[0] != MODEL_CHUNK_UI_PICTURE;
        WritePicture(fileId, picture[1], data, bytes);
        RiffReleaseChunk(packed, picture[0]);
    }
    return true;
}

int IMdlDecompUnpackUiImpostor(uint32_t fileId) {
    HFile file = FileOpenArchiveId(nullptr, fileId, STREAM_PACKED, FILE_OPEN_READ, nullptr);
    if (!file)
        return 0;
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    int result = 0;
    if (!data || !bytes) {
        LogWrite(LOG_TYPE_ERROR, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
    } else if (RiffDataGetType(bytes, data)) {
        if (HRiff packed = RiffOpen(RIFF_CREATE_BORROW, bytes, data)) {
            result = ModelFileUnpackUiPictures(fileId, packed) ? 1 : 0;
            HandleClose(packed);
        }
    }
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    return result;
}
