#include "Engine/Gr/GrMaterialFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Gr/GrMaterialData.h"

#include <string.h>

#define GRMF_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

TArray<GrMaterialFile*> s_registry{16};
// In the order they are worked on: a file whose read started moves to the tail.
TArray<GrMaterialFile*> s_pending{16};

void Remove(TArray<GrMaterialFile*>* list, GrMaterialFile* file) {
    for (unsigned i = 0; i < list->Count(); ++i)
        if ((*list)[i] == file) {
            list->DeleteOrdered(i);
            return;
        }
}

void LeavePending(GrMaterialFile* file) {
    file->m_pending = false;
    Remove(&s_pending, file);
    if (file->m_data->m_file == file)
        file->m_data->m_file = nullptr;
}

GrMaterialFile* Find(const char16_t* name) {
    for (unsigned i = 0; i < s_registry.Count(); ++i)
        if (!StrCmp(s_registry[i]->m_name, name))
            return s_registry[i];
    return nullptr;
}

}  // namespace

void IGrMaterialFileGetPrintableName(const GrMaterialFile* file, char16_t* out, unsigned outChars) {
    unsigned stream = 0;
    if (uint32_t id = ExtractArchiveFileId(file->m_name, &stream))
        StrPrintf(out, outChars, u"%#08x", id);
    else
        StrPrintf(out, outChars, u"%s", file->m_name);
}

void IGrMaterialFileDestroy(GrMaterialFile* file) {
    if (file->m_pending)
        LeavePending(file);
    Remove(&s_registry, file);
    if (file->m_file)
        HandleClose(file->m_file);
    MemFree(file->m_name);
    delete file;
}

uint32_t IGrMaterialFileLoad(GrMaterialFile* file, bool forced) {
    if (!file->m_pending)
        return 1;
    unsigned stream = 0;
    bool archive = ExtractArchiveFileId(file->m_name, &stream) != 0;
    if (!file->m_file) {
        file->m_file = FileOpenPath(file->m_name, FILE_OPEN_READ, nullptr);
        if (!file->m_file) {
            // An archive file may still arrive from the file server: the poll tries again.
            if (archive)
                return 1;
            LeavePending(file);
            char16_t name[280];
            IGrMaterialFileGetPrintableName(file, name, 280);
            LogWrite(LOG_TYPE_ERROR, "Material '%S' file not found", name);
            return 0;
        }
        Remove(&s_pending, file);
        s_pending.Add(file);
    }
    if (!forced && !FileIsReadDone(file->m_file))
        return 1;
    uint32_t bytes = 0;
    void* data = FileReadAll(file->m_file, &bytes);
    const uint8_t* p = (const uint8_t*)data;
    const char* reason = nullptr;
    if (!data || bytes < GR_MMAT_HEADER_BYTES)
        reason = "No or insufficient data";
    else if (memcmp(p, "MMAT", 4))
        reason = "Incorrect signature";
    else if ((uint32_t)(p[4] | p[5] << 8 | p[6] << 16 | (uint32_t)p[7] << 24) != GR_MMAT_VERSION)
        reason = "Incorrect version";
    GrMaterialData* target = file->m_data;
    if (reason) {
        char16_t name[280];
        IGrMaterialFileGetPrintableName(file, name, 280);
        LogWrite(LOG_TYPE_ERROR, "Failed to load material from '%S': %s", name, reason);
    } else {
        target->m_bytes.Clear();
        target->m_bytes.Add(p, bytes);
        target->m_hasBytes = true;
    }
    if (data)
        FileReleaseData(file->m_file, data);
    HandleClose(file->m_file);
    file->m_file = nullptr;
    LeavePending(file);
    return 1;
}

void GrMaterialPollFiles() {
    if (!s_pending.Count())
        return;
    // A load moves or removes its file; work on a copy of the list.
    TArray<GrMaterialFile*> files;
    files.Add(s_pending.Ptr(), s_pending.Count());
    for (unsigned i = 0; i < files.Count(); ++i)
        IGrMaterialFileLoad(files[i], false);
}

unsigned IGrMaterialFileGetPendingCount() {
    return s_pending.Count();
}

HGrMaterial GrMaterialCreateFromFile(const char16_t* filename, uint32_t textureCount, const HGrTexture* texture,
                                     uint32_t texTransformCount, const uint32_t* texTransform,
                                     uint32_t materialFlags) {
    GRMF_CHECK(filename, "filename");
    GRMF_CHECK(!textureCount || texture, "!textureCount || texture");
    GRMF_CHECK(!texTransformCount || texTransform, "!texTransformCount || texTransform");
    GrMaterialFile* file = Find(filename);
    GrMaterialData* data;
    bool fresh = !file;
    if (file) {
        data = file->m_data;
        data->IncRef();
    } else {
        data = new GrMaterialData;
        data->IncRef();
        file = new GrMaterialFile{StrDup(filename), nullptr, data, true};
        data->m_source = file;
        s_registry.Add(file);
        s_pending.Add(file);
    }
    GrMaterial* material =
        IGrMaterialCreateOnData(data, textureCount, texture, texTransformCount, texTransform, materialFlags);
    data->DecRef();
    HGrMaterial handle = IGrMaterialCreateHandle(material);
    material->DecRef();
    if (fresh) {
        GRMF_CHECK(!data->m_file, "!m_file");
        if (IGrMaterialFileLoad(file, false)) {
            if (file->m_pending)
                data->m_file = file;
        } else {
            data->m_source = nullptr;
            IGrMaterialFileDestroy(file);
        }
    }
    return handle;
}
