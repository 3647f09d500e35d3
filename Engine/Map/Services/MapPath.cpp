#include "Engine/Map/Services/MapPath.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"

#include <stdio.h>
#include <string.h>

constexpr uint32_t HEADER_BYTES = 5;

void MapPathPrintable(const char16_t* name, char* out, unsigned bytes) {
    unsigned stream = 0;
    if (uint32_t fileId = ExtractArchiveFileId(name, &stream))
        snprintf(out, bytes, "%#08x", fileId);
    else
        StrUtf16ToUtf8(out, bytes, name);
}

bool MapPathRead(uint32_t dataBytes, const void* data, TArray<char16_t>* names) {
    ASSERT(data);
    ASSERT(names);
    const uint8_t* p = (const uint8_t*)data;
    if (dataBytes < HEADER_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "MapPath: Invalid size");
        return false;
    }
    uint32_t signature = p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
    if (signature != MAP_PATH_SIGNATURE && signature != MAP_PATH_SIGNATURE_OLD) {
        LogWrite(LOG_TYPE_ERROR, "MapPath: Invalid signature (expected %x, found %x)", MAP_PATH_SIGNATURE, signature);
        return false;
    }
    if (p[4] != MAP_PATH_VERSION) {
        LogWrite(LOG_TYPE_ERROR, "MapPath: Invalid version (found %u, expected %u)", p[4], MAP_PATH_VERSION);
        return false;
    }
    unsigned kept = names->Count();
    uint32_t chars = (dataBytes - HEADER_BYTES) / 2;
    const uint8_t* text = p + HEADER_BYTES;
    auto at = [&](uint32_t i) { return (char16_t)(text[2 * i] | text[2 * i + 1] << 8); };
    for (uint32_t start = 0; start < chars;) {
        uint32_t end = start;
        while (end < chars && at(end))
            ++end;
        // A last name without its NUL is a fragment: the names before it stand.
        if (end == chars)
            break;
        uint32_t length = end - start;
        if (!length || length > MAP_PATH_NAME_MAX) {
            char16_t name[MAP_PATH_NAME_MAX + 1];
            uint32_t shown = length < MAP_PATH_NAME_MAX ? length : MAP_PATH_NAME_MAX;
            for (uint32_t i = 0; i < shown; ++i)
                name[i] = at(start + i);
            name[shown] = 0;
            char printable[MAP_PATH_NAME_MAX * 3 + 1];
            MapPathPrintable(name, printable, sizeof(printable));
            LogWrite(LOG_TYPE_ERROR, "MapPath: Invalid filename '%s'", printable);
            names->SetCount(kept);
            return false;
        }
        for (uint32_t i = start; i <= end; ++i)
            names->Add(at(i));
        start = end + 1;
    }
    return true;
}

void MapPathWrite(const char16_t* names, TArray<uint8_t>* buffer) {
    ASSERT(names);
    ASSERT(buffer);
    const uint8_t header[HEADER_BYTES] = {(uint8_t)MAP_PATH_SIGNATURE, (uint8_t)(MAP_PATH_SIGNATURE >> 8),
                                          (uint8_t)(MAP_PATH_SIGNATURE >> 16), (uint8_t)(MAP_PATH_SIGNATURE >> 24),
                                          MAP_PATH_VERSION};
    buffer->Add(header, HEADER_BYTES);
    size_t total = 0;
    for (const char16_t* name = names; *name;) {
        size_t length = 0;
        while (name[length])
            ++length;
        if (length > MAP_PATH_NAME_MAX) {
            char printable[64];
            snprintf(printable, sizeof(printable), "(a name of %zu characters)", length);
            LogWrite(LOG_TYPE_ERROR, "MapPath: Invalid filename '%s'", printable);
        }
        bool pathValid = length <= MAP_PATH_NAME_MAX;
        ASSERT(pathValid);
        total += length + 1;
        name += length + 1;
    }
    for (size_t i = 0; i < total; ++i) {
        const uint8_t unit[2] = {(uint8_t)names[i], (uint8_t)(names[i] >> 8)};
        buffer->Add(unit, 2);
    }
}
