#include "Client/Download/DnPicture.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLocale.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <string.h>
#include <mutex>

// Only the two formats the windows carry; no file reading, no symbols beyond this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_ASSERT(x) ASSERT(x)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// The generated arrays of the committed pictures (Pictures/ in the source tree).
#include "Client/Download/Gen/DnPictureData.inc"

struct Bytes {
    const uint8_t* data;
    size_t bytes;
};

static const Bytes PICTURES[DNPICTURE_COUNT] = {
    {s_pictureLogo, sizeof(s_pictureLogo)},
    {s_pictureLogoEast, sizeof(s_pictureLogoEast)},
    {s_pictureFolder, sizeof(s_pictureFolder)},
    {s_pictureSide, sizeof(s_pictureSide)},
};
static const Bytes FILES[DNPICTURE_FILE_COUNT] = {
    {s_fileTitle, sizeof(s_fileTitle)},
    {s_fileFill, sizeof(s_fileFill)},
    {s_fileBackground, sizeof(s_fileBackground)},
};

// Pictures larger than a window are no picture of ours.
constexpr uint32_t PICTURE_MAX_SIDE = 4096;
// The East-Asian code page kind and the language whose logo differs.
constexpr int CODE_PAGE_EAST_ASIAN = 3;
constexpr int LANGUAGE_EAST = 6;

static std::mutex s_lock;
static std::shared_ptr<const DnImage> s_pictures[DNPICTURE_COUNT];
static std::shared_ptr<const DnImage> s_files[DNPICTURE_FILE_COUNT];

static uint32_t ReadU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

bool DnPictureDecode(const void* record, size_t bytes, DnImage* out) {
    ASSERT(out);
    const uint8_t* p = (const uint8_t*)record;
    if (bytes < DNPICTURE_HEADER_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "Picture: %zu bytes are no picture", bytes);
        return false;
    }
    uint32_t width = ReadU32(p), height = ReadU32(p + 4);
    uint32_t compressed = ReadU32(p + 8), output = ReadU32(p + 12);
    if (!width || !height || width > PICTURE_MAX_SIDE || height > PICTURE_MAX_SIDE || width % 4 || height % 4 ||
        output != width * height / 2 || compressed != bytes - DNPICTURE_HEADER_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "Picture: a header of %u x %u, %u bytes from %u does not hold", width, height, output,
                 compressed);
        return false;
    }
    void* blocks = nullptr;
    if (!CmpDecompressAlloc(&blocks, output, output, p + DNPICTURE_HEADER_BYTES, compressed, nullptr, 0)) {
        LogWrite(LOG_TYPE_ERROR, "Picture: its blocks do not decompress");
        return false;
    }
    out->width = (int)width;
    out->height = (int)height;
    out->rgba.assign((size_t)width * height * 4, 0);
    const uint8_t* block = (const uint8_t*)blocks;
    for (uint32_t by = 0; by < height; by += 4)
        for (uint32_t bx = 0; bx < width; bx += 4, block += 8)
            DnCtlDecodeBc1Block(block, out->rgba.data() + ((size_t)by * width + bx) * 4, width);
    MemFree(blocks);
    return true;
}

bool DnPictureDecodeFile(const void* data, size_t bytes, DnImage* out) {
    ASSERT(out);
    int width = 0, height = 0, channels = 0;
    if (bytes > INT32_MAX)
        return false;
    uint8_t* pixels = stbi_load_from_memory((const stbi_uc*)data, (int)bytes, &width, &height, &channels, 4);
    if (!pixels) {
        LogWrite(LOG_TYPE_ERROR, "Picture file: %s", stbi_failure_reason());
        return false;
    }
    out->width = width;
    out->height = height;
    out->rgba.assign(pixels, pixels + (size_t)width * height * 4);
    stbi_image_free(pixels);
    return true;
}

std::shared_ptr<const DnImage> DnPictureGet(unsigned picture) {
    ASSERT(picture < DNPICTURE_COUNT);
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_pictures[picture]) {
        auto image = std::make_shared<DnImage>();
        if (DnPictureDecode(PICTURES[picture].data, PICTURES[picture].bytes, image.get()))
            s_pictures[picture] = image;
    }
    return s_pictures[picture];
}

std::shared_ptr<const DnImage> DnPictureGetLogo() {
    bool east = OsGetAnsiCodePageKind() == CODE_PAGE_EAST_ASIAN && OsGetUserLanguage() == LANGUAGE_EAST;
    return DnPictureGet(east ? DNPICTURE_LOGO_EAST : DNPICTURE_LOGO);
}

std::shared_ptr<const DnImage> DnPictureGetFile(unsigned file) {
    ASSERT(file < DNPICTURE_FILE_COUNT);
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_files[file]) {
        auto image = std::make_shared<DnImage>();
        if (DnPictureDecodeFile(FILES[file].data, FILES[file].bytes, image.get()))
            s_files[file] = image;
    }
    return s_files[file];
}

void IDnPictureGetBytes(bool file, unsigned index, const uint8_t** data, size_t* bytes) {
    ASSERT(data && bytes);
    ASSERT(index < (file ? (unsigned)DNPICTURE_FILE_COUNT : (unsigned)DNPICTURE_COUNT));
    const Bytes& b = file ? FILES[index] : PICTURES[index];
    *data = b.data;
    *bytes = b.bytes;
}
