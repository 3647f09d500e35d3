#pragma once
// Texture files and the name cache: one texture data object per (file name, mip wish),
// read asynchronously when first asked for and decoded later, a little each frame or at once
// when a driver needs it. Missing and unusable files become the transparent 4 x 4
// placeholder. A name that is an archive file id waits for the file to arrive.
// Cube textures keep a second name cache and load queue of their own, run by the same code.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// The frame step reads files until this many bytes were read.
constexpr uint32_t GR_TEXTURE_FILE_FRAME_BYTES = 0x10000;
// A waiting entry is tried at most once in this many frames.
constexpr uint32_t GR_TEXTURE_FILE_RETRY_FRAMES = 10;

// The two caches, each with its own name cache, load queue and frame counter.
enum : uint32_t {
    GR_TEXTURE_FILE_2D = 0,
    GR_TEXTURE_FILE_CUBE = 1,
    GR_TEXTURE_FILE_KINDS = 2,
};

// What decoding a file's contents gave (CIGrTextureData::SetImageFromFile).
enum : uint32_t {
    GR_TEXTURE_FILE_OK = 0,
    GR_TEXTURE_FILE_UNRECOGNIZED = 1,
    GR_TEXTURE_FILE_TOO_SMALL = 2,
    GR_TEXTURE_FILE_NOT_POW2 = 3,
};

struct GrTextureFileKey {
    const char16_t* m_name;
    uint32_t m_keyFlag;  // 1: a full mip chain is wanted

    unsigned GetHash() const;
    // Names compare ignoring case.
    bool operator==(const GrTextureFileKey& other) const;
};

class CIGrTextureFile : public GrTextureFileKey {
public:
    CIGrTextureFile(const char16_t* name, uint32_t keyFlag, CIGrTextureData* data,
                    uint32_t kind = GR_TEXTURE_FILE_2D);
    ~CIGrTextureFile();
    CIGrTextureFile(const CIGrTextureFile&) = delete;
    CIGrTextureFile& operator=(const CIGrTextureFile&) = delete;

    uint32_t m_kind;          // GR_TEXTURE_FILE_*
    uint32_t m_frameStamp;    // frame of the last load attempt
    CIGrTextureData* m_data;  // not counted
    HFile m_file;               // open while its read is under way
    bool m_inCache;
    THashLink m_hashLink;
    TLink m_queueLink;
};

// Asserts fileName and no GR_TEXTURE_TRANSFER_OWNERSHIP.
HGrTexture GrTextureCreateFromFile(const char16_t* fileName, uint32_t flags);

// Internal steps of the texture data and the device's end of frame.
// The entry of (name, key flag) in a kind's name cache, or null.
CIGrTextureFile* IGrTextureFileFind(uint32_t kind, const char16_t* name, uint32_t keyFlag);
// A new entry in a kind's name cache, queued for loading.
CIGrTextureFile* IGrTextureFileAdd(uint32_t kind, const char16_t* name, uint32_t keyFlag, CIGrTextureData* data);
// Moves the entry to the tail of its load queue.
void IGrTextureFileRequeue(CIGrTextureFile* entry);
// The kind's frame step: counts the frame, then loads waiting entries within the byte budget.
void IGrTextureFileStep(uint32_t kind);
uint32_t IGrTextureFileGetKindFrame(uint32_t kind);
// The problem of a decoded image of levels that no texture keeping kept levels can hold
// (a shorter chain must be completed, which some formats cannot be), or GR_TEXTURE_FILE_OK.
uint32_t IGrTextureFileCheckImage(uint32_t format, const Coord2u& dims, uint32_t levels = 1, uint32_t kept = 1);
// False only when an ordinary file cannot be opened (the data is then the placeholder).
bool IGrTextureFileLoad(CIGrTextureFile* entry, bool force, uint32_t* bytesRead);
// Waiting to load with its file open.
bool IGrTextureFileIsReadPending(const CIGrTextureFile* entry);
// Leaves the name cache; true when it was deleted too (it was not waiting to load).
bool IGrTextureFileDetach(CIGrTextureFile* entry);
void IGrTextureFileDelete(CIGrTextureFile* entry);
// The two-dimensional kind's step and frame count.
void IGrTextureFileEndFrame();
uint32_t IGrTextureFileGetFrame();
