#include "Client/Download/DnBloat.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Model/MdlBloat.h"
#include "Net/FileCli/FcArchive.h"

#include <string.h>

unsigned DnBloatGetType(uint32_t bytes, const void* data) {
    switch (RiffDataGetType(bytes, data)) {
        case RIFF_TYPE_INVALID:
            break;
        case 1:
            return DNBLOAT_TYPE_SERVER_MAP;
        case 2:
            return DNBLOAT_TYPE_MODEL;
        case 3:
            return DNBLOAT_TYPE_MAP;
        case 5:
            return DNBLOAT_TYPE_MODEL_ALT;
        case 8:
            return DNBLOAT_TYPE_PLAIN_CONTAINER;
        default:
            return DNBLOAT_TYPE_INVALID;
    }
    if (bytes >= 4 && !memcmp(data, "MTEX", 4))
        return DNBLOAT_TYPE_TEXTURE;
    if (bytes >= 4 && !memcmp(data, "MTTX", 4))
        return DNBLOAT_TYPE_TERRAIN_TEXTURE;
    return DNBLOAT_TYPE_NONE;
}

uint32_t DnBloatGetFlags(uint32_t bytes, const void* data) {
    return DnBloatGetType(bytes, data) == DNBLOAT_TYPE_MAP ? FCBLOAT_CLIENT_CONTEXT | FCBLOAT_STEPWISE : 0;
}

bool DnBloatFile(uint32_t fileId, uint32_t bytes, const void* data, bool* failed, TArray<uint8_t>* out,
                 void** state) {
    ASSERT(failed && out);
    unsigned type = DnBloatGetType(bytes, data);
    *failed = false;
    bool ok = true;
    switch (type) {
        case DNBLOAT_TYPE_NONE:
        case DNBLOAT_TYPE_PLAIN_CONTAINER:
            return true;
        case DNBLOAT_TYPE_TEXTURE:
            // All at once: a texture expands in one call wherever it runs.
            ok = GrImageBloatTexture(bytes, data, out, nullptr) != 0;
            break;
        case DNBLOAT_TYPE_MAP:
            ok = MapBloatForDownload(fileId, bytes, data, nullptr, nullptr, nullptr) != 0;
            break;
        case DNBLOAT_TYPE_MODEL:
        case DNBLOAT_TYPE_MODEL_ALT:
            ok = ModelFileBloat(fileId, bytes, data, state) != 0;
            if (state && *state)
                return false;  // the rest on the next call
            break;
        case DNBLOAT_TYPE_TERRAIN_TEXTURE:
            // Always taken as expanded: the file is kept when nothing came out.
            MapBloatTerrainTexture(bytes, data, out);
            break;
        // The data come from a server: a file no client may store fails, the program goes on.
        case DNBLOAT_TYPE_SERVER_MAP:
            LogWrite(LOG_TYPE_ERROR, "File %#x: a server map cannot be stored", fileId);
            ok = false;
            break;
        default:
            LogWrite(LOG_TYPE_ERROR, "File %#x: invalid riff type %u", fileId, ((const uint8_t*)data)[4]);
            ok = false;
            break;
    }
    if (!ok) {
        out->Clear();
        *failed = true;
        return true;
    }
    if (out->Count() && (out->Count() < bytes || memcmp(out->Ptr(), data, bytes)))
        LogWrite(LOG_TYPE_ERROR, "Bloating mismatch %#x type %u", fileId, type);
    return true;
}

bool DnBloatKeepsData(uint32_t bytes, const void* data) {
    switch (DnBloatGetType(bytes, data)) {
        case DNBLOAT_TYPE_NONE:
        case DNBLOAT_TYPE_PLAIN_CONTAINER:
        case DNBLOAT_TYPE_MAP:
        case DNBLOAT_TYPE_MODEL:
        case DNBLOAT_TYPE_MODEL_ALT:
            return true;
        default:
            return false;
    }
}

void DnBloatInstall() {
    static const FcBloatProcs procs = {DnBloatGetFlags, DnBloatFile, DnBloatKeepsData};
    FcArchiveSetBloatProcs(&procs);
}
