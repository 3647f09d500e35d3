#pragma once
// Texture files and the name cache: one texture data object per (file name, mip wish),
// read asynchronously when first asked for and decoded later, a little each frame or at once
// when a driver needs it. Missing and unusable files become the transparent 4 x 4
// placeholder. A name that is an archive file id waits for the file to arrive.

#include "Base/Rtl/File.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/List.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// The frame step reads files until this many bytes were read.
constexpr uint32_t GR_TEXTURE_FILE_FRAME_BYTES = 0x10000;
// A waiting entry is tried at most once in this many frames.
constexpr uint32_t GR_TEXTURE_FILE_RETRY_FRAMES = 10;

struct GrTextureFileKey {
    const char16_t* m_name;
    uint32_t m_keyFlag;  // 1: a full mip chain is wanted

    unsigned GetHash() const;
    // Names compare ignoring case.
    bool operator==(const GrTextureFileKey& other) const;
};

class CIGrTextureFile : public GrTextureFileKey {
public:
    CIGrTextureFile(const char16_t* name, uint32_t keyFlag, CIGrTexture2dData* data);
    ~CIGrTextureFile();
    CIGrTextureFile(const CIGrTextureFile&) = delete;
    CIGrTextureFile& operator=(const CIGrTextureFile&) = delete;

    uint32_t m_frameStamp;     // frame of the last load attempt
    CIGrTexture2dData* m_data;  // not counted
    HFile m_file;               // open while its read is under way
    bool m_inCache;
    THashLink m_hashLink;
    TLink m_queueLink;
};

// Asserts fileName and no GR_TEXTURE_TRANSFER_OWNERSHIP.
HGrTexture GrTextureCreateFromFile(const char16_t* fileName, uint32_t flags);

// Internal steps of the texture data and the device's end of frame.
// False only when an ordinary file cannot be opened (the data is then the placeholder).
bool IGrTextureFileLoad(CIGrTextureFile* entry, bool force, uint32_t* bytesRead);
// Waiting to load with its file open.
bool IGrTextureFileIsReadPending(const CIGrTextureFile* entry);
// Leaves the name cache; true when it was deleted too (it was not waiting to load).
bool IGrTextureFileDetach(CIGrTextureFile* entry);
void IGrTextureFileDelete(CIGrTextureFile* entry);
void IGrTextureFileEndFrame();
// Frames counted by the step.
uint32_t IGrTextureFileGetFrame();
