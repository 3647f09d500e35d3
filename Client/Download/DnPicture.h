#pragma once
// The download windows' pictures, all built into the program: BC1 pictures stored
// compressed (the logo in two variants, a folder icon, a side picture), and the large
// window's PNG and JPEG files (title, progress fill, background) decoded with stb_image.
// Each is decoded once, when first asked for, and shared by the windows after.

#include "Client/Download/DnCtl.h"

#include <stddef.h>
#include <stdint.h>
#include <memory>

enum : unsigned {
    DNPICTURE_LOGO = 0,
    DNPICTURE_LOGO_EAST = 1,  // for East-Asian code pages with language 6
    DNPICTURE_FOLDER = 2,
    DNPICTURE_SIDE = 3,
    DNPICTURE_COUNT = 4,
};

enum : unsigned {
    DNPICTURE_FILE_TITLE = 0,       // PNG
    DNPICTURE_FILE_FILL = 1,        // PNG, the progress bar's fill
    DNPICTURE_FILE_BACKGROUND = 2,  // JPEG
    DNPICTURE_FILE_COUNT = 3,
};

// A picture as stored: {u32 width, u32 height, u32 compressed bytes, u32 output bytes},
// then the compressed BC1 blocks (Base/Compress), rows of blocks top first.
constexpr unsigned DNPICTURE_HEADER_BYTES = 16;

// Null only when the program's own data are broken, which is logged.
std::shared_ptr<const DnImage> DnPictureGet(unsigned picture);
// The logo variant for the user's code page kind and language.
std::shared_ptr<const DnImage> DnPictureGetLogo();
std::shared_ptr<const DnImage> DnPictureGetFile(unsigned file);

// The decoders behind them. False, with a log line, for data that do not decode.
bool DnPictureDecode(const void* record, size_t bytes, DnImage* out);
// PNG or JPEG into four channels.
bool DnPictureDecodeFile(const void* data, size_t bytes, DnImage* out);
// The built-in bytes of a picture or file, for tests.
void IDnPictureGetBytes(bool file, unsigned index, const uint8_t** data, size_t* bytes);
