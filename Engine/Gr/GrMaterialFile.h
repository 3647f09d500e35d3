#pragma once
// Material files: serialised material blocks read in the background. Files are shared by
// name; the device's per-frame poll moves every pending read forward, and a query that
// cannot wait forces it. An archive file that is not in the archive yet stays pending until
// it arrives, and its materials compile then.

#include "Base/Rtl/File.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

class GrMaterialData;

struct GrMaterialFile {
    char16_t* m_name;
    HFile m_file;  // while a read is under way
    GrMaterialData* m_data;
    bool m_pending;
};

HGrMaterial GrMaterialCreateFromFile(const char16_t* filename, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform,
                                     uint32_t materialFlags);
// 0 when a file outside the archive cannot be opened, else 1.
uint32_t IGrMaterialFileLoad(GrMaterialFile* file, bool forced);
void GrMaterialPollFiles();
// The name as messages give it: "%#08x" of an archive file id, else the path.
void IGrMaterialFileGetPrintableName(const GrMaterialFile* file, char16_t* out, unsigned outChars);
// The data is going: so is its file.
void IGrMaterialFileDestroy(GrMaterialFile* file);
unsigned IGrMaterialFileGetPendingCount();
