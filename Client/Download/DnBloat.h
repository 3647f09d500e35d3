#pragma once
// The expansion (bloat) of downloaded data files from their shipped form into the form the
// game reads, by file type; the file client's archive side calls it through the procedures
// DnBloatInstall registers. Textures expand into the stored file; models and maps write their
// expanded streams beside it (Engine/Model/MdlBloat.h, Engine/Map/MapFile.h). Files come from
// the server: a type this client cannot store fails its expansion with a logged reason, and
// the archive side fetches it again a bounded number of times, never stopping the program.

#include "Base/Rtl/Array.h"

#include <stdint.h>

enum : unsigned {
    DNBLOAT_TYPE_NONE = 0,
    DNBLOAT_TYPE_TEXTURE = 1,         // "MTEX"
    DNBLOAT_TYPE_SERVER_MAP = 2,      // container type 1: never sent to clients
    DNBLOAT_TYPE_MAP = 3,             // container type 3
    DNBLOAT_TYPE_MODEL = 4,           // container type 2
    DNBLOAT_TYPE_MODEL_ALT = 5,       // container type 5
    DNBLOAT_TYPE_TERRAIN_TEXTURE = 6, // "MTTX"
    DNBLOAT_TYPE_PLAIN_CONTAINER = 7, // container type 8
    DNBLOAT_TYPE_INVALID = 8,         // a container of a type no file may have
};

unsigned DnBloatGetType(uint32_t bytes, const void* data);
// The archive side's bloat flags: client context and stepwise for maps, else 0.
uint32_t DnBloatGetFlags(uint32_t bytes, const void* data);
// True when done: a stepwise expansion (state given) may return false to be called again
// with the same state. *failed on failure; out stays empty when the file is stored as is.
bool DnBloatFile(uint32_t fileId, uint32_t bytes, const void* data, bool* failed, TArray<uint8_t>* out,
                 void** state);
// True when the expansion stores these data as they are (models and maps write their streams
// beside the file; textures grow into a new stored form; files that fail are not stored): the
// file client then packs their stored form ahead, off its worker.
bool DnBloatKeepsData(uint32_t bytes, const void* data);
// Hands the expansion to the file client; start-up calls it before the file client starts.
void DnBloatInstall();
