#include "Engine/Gr/GrTextureMod.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrTextureAccess.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgAdj.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgBltRect.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/Img/ImgMip.h"
#include "Engine/Gr/Img/ImgUnpack.h"

#include <string.h>

#define GRTM_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

static TList<CIGrTexture2dData> s_pending(&CIGrTexture2dData::m_pendingLink);
static TList<CIGrTexture2dData> s_dirty(&CIGrTexture2dData::m_dirtyLink);
static uint32_t s_frameCount;
static uint32_t s_frameLimit = GR_TEXMOD_FRAME_LIMIT;

static uint32_t LevelSide(uint32_t side, uint32_t level) {
    uint32_t s = level < 32 ? side >> level : 0;
    return s ? s : 1;
}

static bool BudgetLeft() {
    return s_frameCount < s_frameLimit;
}

// The record's side that stands in data's queue.
static GrTextureModLink* SideOf(GrTextureMod* mod, const CIGrTexture2dData* data) {
    if (mod->m_linkTarget.data == data)
        return &mod->m_linkTarget;
    GRTM_CHECK(mod->m_linkSource.data == data, "m_linkSource.data == data");
    return &mod->m_linkSource;
}

static void LinkSide(GrTextureMod* mod, GrTextureModLink* side, CIGrTexture2dData* data) {
    side->data = data;
    side->prev = data->m_modTail;
    side->next = nullptr;
    if (data->m_modTail) {
        SideOf(data->m_modTail, data)->next = mod;
    } else {
        GRTM_CHECK(!data->m_modHead, "!data->m_modHead");
        data->m_modHead = mod;
    }
    data->m_modTail = mod;
    s_pending.Link(data);
}

static void UnlinkSide(GrTextureModLink* side) {
    CIGrTexture2dData* data = side->data;
    if (!data) {
        GRTM_CHECK(!side->prev, "!prev");
        GRTM_CHECK(!side->next, "!next");
        return;
    }
    if (side->prev)
        SideOf(side->prev, data)->next = side->next;
    else
        data->m_modHead = side->next;
    if (side->next)
        SideOf(side->next, data)->prev = side->prev;
    else
        data->m_modTail = side->prev;
    side->data = nullptr;
    side->prev = side->next = nullptr;
    GRTM_CHECK(!data->m_modHead || data->m_modTail, "!data->m_modHead || data->m_modTail");
}

// Unlinks both sides, drops the source reference and frees the record.
static void FreeRecord(GrTextureMod* mod) {
    UnlinkSide(&mod->m_linkTarget);
    UnlinkSide(&mod->m_linkSource);
    CIGrTexture2dData* source = mod->source;
    MemFree(mod);
    if (source)
        source->DecRef();
}

static GrTextureMod* Queue(CIGrTexture2dData* target, CIGrTexture2dData* source, uint32_t type) {
    GRTM_CHECK(target != source, "target != source");
    GRTM_CHECK(!target->IsRenderTarget(), "!target->IsRenderTarget()");
    GRTM_CHECK(!source || !source->IsRenderTarget(), "!source || !source->IsRenderTarget()");
    GrTextureMod* mod = (GrTextureMod*)MEM_ALLOC(sizeof(GrTextureMod), MEM_FLAG_ZERO);
    mod->m_modType = type;
    LinkSide(mod, &mod->m_linkTarget, target);
    if (source) {
        source->IncRef();
        mod->source = source;
        LinkSide(mod, &mod->m_linkSource, source);
    }
    target->Invalidate();
    return mod;
}

void IGrTextureAddDirtyRect(CIGrTexture2dData* data, const uint32_t rect[4]) {
    if (data->m_recreatePending)
        return;
    if (!data->m_dirtyLink.IsLinked()) {
        memcpy(data->m_dirtyRect, rect, sizeof(data->m_dirtyRect));
        s_dirty.Link(data);
        return;
    }
    uint32_t* d = data->m_dirtyRect;
    d[0] = rect[0] < d[0] ? rect[0] : d[0];
    d[1] = rect[1] < d[1] ? rect[1] : d[1];
    d[2] = rect[2] > d[2] ? rect[2] : d[2];
    d[3] = rect[3] > d[3] ? rect[3] : d[3];
}

static void AddWholeDirtyRect(CIGrTexture2dData* data) {
    const uint32_t rect[4] = {0, 0, data->m_dims[0], data->m_dims[1]};
    IGrTextureAddDirtyRect(data, rect);
}

static void CheckTarget(const CIGrTexture2dData* data) {
    GRTM_CHECK(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION, "m_flags & GR_TEXTURE_ENABLE_MODIFICATION");
    GRTM_CHECK(!(data->m_flags & DDI_TEXTURE_RENDER_TARGET), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
}

static void FreeLevels(CIGrTexture2dData* data) {
    MemFree(data->m_bits);
    data->m_bits = nullptr;
}

static void ClearLevels(CIGrTexture2dData* data) {
    for (uint32_t level = 0; level < data->m_levels; ++level) {
        Coord2u dims = {data->m_dims[0], data->m_dims[1]};
        memset(data->m_bits[level], 0, (size_t)ImgCalcFormatLevelSize(data->m_format, dims, level));
    }
}

static void ProcessAdjustColor(CIGrTexture2dData* data, const float args[5]) {
    CheckTarget(data);
    // Nothing to recolour: a placeholder, or a drawing target never written.
    if (!data->m_valid || !data->m_bits)
        return;
    float brightness = args[0], contrast = args[1], hue = args[2], saturation = args[3], value = args[4];
    ImgAdjMatrix matrix;
    ImgAdjMatrixInit(&matrix);
    if (brightness != 0 || contrast != 1)
        ImgAdjMatrixContrast(brightness, contrast, &matrix);
    if (hue != 0 || saturation != 1 || value != 1)
        ImgAdjMatrixHueSaturation(hue, saturation, value, &matrix);
    ImgAdjColor(data->m_bits, data->m_format, Coord2u{data->m_dims[0], data->m_dims[1]}, data->m_levels, &matrix);
    AddWholeDirtyRect(data);
    ++s_frameCount;
}

static void ProcessUnpack(CIGrTexture2dData* data, uint32_t flag) {
    CheckTarget(data);
    if (!data->m_valid || !data->m_bits)
        return;
    ImgUnpackLevels(data->m_bits, data->m_format, Coord2u{data->m_dims[0], data->m_dims[1]}, data->m_levels, flag);
    AddWholeDirtyRect(data);
    ++s_frameCount;
}

static void ProcessRemoveLevel(CIGrTexture2dData* data, uint32_t invalidate) {
    CheckTarget(data);
    if (!data->m_valid)
        return;
    Coord2u block;
    ImgFmtGetBlockSize(&block, data->m_format);
    if (data->m_levels <= 1 || data->m_dims[0] == block.x || data->m_dims[1] == block.y) {
        LogWrite(LOG_TYPE_ERROR, "ProcessRemoveLevel(): Attempted to remove last level");
        return;
    }
    Coord2u dims = {LevelSide(data->m_dims[0], 1), LevelSide(data->m_dims[1], 1)};
    if (data->m_bits) {
        void** bits = ImgMemReallocFormatLevels(data->m_bits, data->m_format, dims, data->m_levels - 1);
        // A smaller chain always fits where the larger one did.
        ASSERT(bits);
        data->m_bits = bits;
    }
    data->m_levels -= 1;
    data->m_dims[0] = dims.x;
    data->m_dims[1] = dims.y;
    if (invalidate)
        data->Invalidate();
}

static void ProcessBlt(CIGrTexture2dData* data, CIGrTexture2dData* source, const uint32_t args[8]) {
    CheckTarget(data);
    if (!data->m_valid)
        return;
    GRTM_CHECK(data->m_ready, "m_ready");
    uint32_t x = args[0], y = args[1];
    uint32_t x0 = args[2], y0 = args[3], x1 = args[4], y1 = args[5];
    uint32_t level = args[6], flags = args[7];
    Coord2u dims = {data->m_dims[0], data->m_dims[1]};
    bool allocated = false;
    if (!data->m_bits) {
        data->m_bits = ImgMemAlloc(data->m_format, dims, data->m_levels, nullptr);
        ASSERT(data->m_bits);
        allocated = true;
        if (x1 - x0 != dims.x || y1 - y0 != dims.y)
            ClearLevels(data);
    }
    data->ReloadIfReleased(true);
    source->ReloadIfReleased(true);
    GRTM_CHECK(source->m_bits || !source->m_valid, "source.m_bits");
    GRTM_CHECK(source->m_ready, "source.m_ready");
    if (!source->m_valid || !source->m_bits) {
        if (allocated)
            data->Invalidate();
        return;
    }
    if (!data->m_levels || level >= source->m_levels) {
        LogWrite(LOG_TYPE_ERROR, "ProcessBlt(): Level offset beyond available level data");
        if (allocated)
            data->Invalidate();
        return;
    }
    uint32_t tw = dims.x ? dims.x : 1, th = dims.y ? dims.y : 1;
    uint32_t sw = LevelSide(source->m_dims[0], level), sh = LevelSide(source->m_dims[1], level);
    x = x < tw ? x : tw;
    y = y < th ? y : th;
    uint64_t xMax = (uint64_t)x0 + (tw - x), yMax = (uint64_t)y0 + (th - y);
    x1 = x1 < sw ? x1 : sw;
    y1 = y1 < sh ? y1 : sh;
    x1 = x1 < xMax ? x1 : (uint32_t)xMax;
    y1 = y1 < yMax ? y1 : (uint32_t)yMax;
    if (x1 <= x0 || y1 <= y0) {
        LogWrite(LOG_TYPE_ERROR, "ProcessBlt(): Rectangle entirely outside bounds");
        if (allocated)
            data->Invalidate();
        return;
    }
    if (!IGrTextureCanBlt(data->m_format, source->m_format, flags)) {
        LogWrite(LOG_TYPE_ERROR, "ProcessBlt(): No conversion from format %u to %u", source->m_format,
                 data->m_format);
        if (allocated)
            data->Invalidate();
        return;
    }
    uint32_t levels = source->m_levels - level;
    levels = levels < data->m_levels ? levels : data->m_levels;
    if (levels == 1 && data->m_levels > 1)
        LogWrite(LOG_TYPE_DEBUG, "ProcessBlt(): Mip level generation required");
    unsigned passes = 1;
    if (tw == sw && th == sh && x0 == 0 && y0 == 0 && x1 == sw && y1 == sh) {
        ImgBltLevels(data->m_bits, nullptr, data->m_format, nullptr, source->m_bits + level, nullptr,
                     source->m_format, nullptr, dims, levels, flags, &passes);
    } else {
        ImgRect rect = {x0, y0, x1, y1};
        ImgBltRect(data->m_bits, nullptr, data->m_format, Coord2u{x, y}, dims, nullptr, source->m_bits + level,
                   nullptr, source->m_format, rect, Coord2u{sw, sh}, nullptr, levels, flags, &passes);
    }
    // The source's chain ends before the target's: the rest follows from the last level written.
    if (levels < data->m_levels)
        ImgMipGenerate(data->m_bits, data->m_format, &dims, nullptr, levels, data->m_levels);
    if (passes > 1)
        LogWrite(LOG_TYPE_DEBUG, "ProcessBlt(): slow blit from format %u to %u, flags 0x%x", source->m_format,
                 data->m_format, flags);
    if (allocated) {
        data->Invalidate();
    } else if (!level) {
        const uint32_t rectDirty[4] = {x, y, x + (x1 - x0), y + (y1 - y0)};
        IGrTextureAddDirtyRect(data, rectDirty);
    } else {
        AddWholeDirtyRect(data);
    }
    if (flags & 1)
        s_frameCount += source->m_dims[0] <= 64 && source->m_dims[1] <= 64 ? 1 : 10;
}

void IGrTextureModCopy(CIGrTexture2dData* target, CIGrTexture2dData* source) {
    FreeLevels(target);
    target->m_format = source->m_format;
    target->m_dims[0] = source->m_dims[0];
    target->m_dims[1] = source->m_dims[1];
    Coord2u dims = {source->m_dims[0], source->m_dims[1]};
    target->m_levels = (target->m_flags & GR_TEXTURE_ONE_LEVEL) ? 1 : ImgCalcLevelCount(dims);
    target->m_valid = source->m_valid;
    if (source->m_bits) {
        target->m_bits = ImgMemAlloc(target->m_format, dims, target->m_levels, nullptr);
        ASSERT(target->m_bits);
        uint32_t levels = source->m_levels < target->m_levels ? source->m_levels : target->m_levels;
        IGrTextureCopyLevels(target->m_bits, source->m_bits, target->m_format, dims, levels);
        if (levels < target->m_levels)
            ImgMipGenerate(target->m_bits, target->m_format, &dims, nullptr, levels, target->m_levels);
    }
    target->m_ready = 1;
    target->Invalidate();
}

void IGrTextureModQueueCopy(CIGrTexture2dData* target, CIGrTexture2dData* source) {
    Queue(target, source, GR_TEXMOD_COPY);
}

static void Dispatch(GrTextureMod* mod) {
    CIGrTexture2dData* target = mod->m_linkTarget.data;
    GRTM_CHECK(target->m_modHead == mod, "m_linkTarget.data->m_modHead == this");
    GRTM_CHECK(!mod->m_linkSource.data || mod->m_linkSource.data->m_modHead == mod,
               "!m_linkSource.data || (m_linkSource.data->m_modHead == this)");
    switch (mod->m_modType) {
    case GR_TEXMOD_ADJUST_COLOR:
        ProcessAdjustColor(target, mod->m_args.adjust);
        break;
    case GR_TEXMOD_BLT:
        ProcessBlt(target, mod->source, mod->m_args.blt);
        break;
    case GR_TEXMOD_COPY:
        IGrTextureModCopy(target, mod->source);
        break;
    case GR_TEXMOD_REMOVE_LEVEL:
        ProcessRemoveLevel(target, mod->m_args.flag);
        break;
    case GR_TEXMOD_UNPACK:
        ProcessUnpack(target, mod->m_args.flag);
        break;
    case 0:
    case 2:
    case 5:
    case 6:
        break;
    default:
        ASSERT_SWITCH(m_modType);
    }
}

static bool CopyInto(const GrTextureMod* mod, const CIGrTexture2dData* data) {
    return mod->m_modType == GR_TEXMOD_COPY && mod->m_linkTarget.data == data;
}

void IGrTextureModApply(CIGrTexture2dData* data, bool force) {
    GrTextureMod* head = data->m_modHead;
    if (!head || (!data->m_ready && !CopyInto(head, data)) || (!force && !BudgetLeft()))
        return;
    data->IncRef();
    while (GrTextureMod* mod = data->m_modHead) {
        if (!force && !BudgetLeft())
            break;
        CIGrTexture2dData* other = mod->m_linkTarget.data == data ? mod->m_linkSource.data : mod->m_linkTarget.data;
        if (!data->m_ready && !CopyInto(mod, data))
            break;
        if (other && (other->m_modHead != mod || (!other->m_ready && !CopyInto(mod, other)))) {
            if (force && other->m_file && IGrTextureFileIsReadPending(other->m_file)) {
                IGrTextureFileLoad(other->m_file, true, nullptr);
                continue;
            }
            break;
        }
        if (other)
            other->IncRef();
        Dispatch(mod);
        FreeRecord(mod);
        if (other) {
            IGrTextureModApply(other, force);
            other->DecRef();
        }
    }
    if (!data->m_modHead)
        data->m_pendingLink.Unlink();
    data->DecRef();
}

void IGrTextureModDiscard(CIGrTexture2dData* data) {
    while (GrTextureMod* mod = data->m_modTail) {
        CIGrTexture2dData* target = mod->m_linkTarget.data;
        if (target != data && (target->m_ownerCount || target->m_modTail != mod))
            break;
        FreeRecord(mod);
    }
    if (!data->m_modHead)
        data->m_pendingLink.Unlink();
}

void IGrTextureModDestroyAll(CIGrTexture2dData* data) {
    while (GrTextureMod* mod = data->m_modHead)
        FreeRecord(mod);
}

uint32_t IGrTextureModGetFrameCount() {
    return s_frameCount;
}

// Every public change: the instance, its type, a private copy when shared, the flag.
static CIGrTexture2dData* Writable(HGrTexture texture) {
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    GRTM_CHECK(IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D, "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
    IGrTextureMakeWritable(texturePtr);
    CIGrTexture2dData* data = texturePtr->m_data;
    GRTM_CHECK(data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION, "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    return data;
}

static bool ApplyNow(const CIGrTexture2dData* target, const CIGrTexture2dData* source, bool budgeted) {
    if (target->m_modHead || !target->m_ready)
        return false;
    if (source && (source->m_modHead || !source->m_ready))
        return false;
    return !budgeted || BudgetLeft();
}

void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                          float value) {
    CIGrTexture2dData* data = Writable(texture);
    const float args[5] = {brightness, contrast, hue, saturation, value};
    if (ApplyNow(data, nullptr, true)) {
        ProcessAdjustColor(data, args);
        return;
    }
    GrTextureMod* mod = Queue(data, nullptr, GR_TEXMOD_ADJUST_COLOR);
    memcpy(mod->m_args.adjust, args, sizeof(args));
}

void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source, const uint32_t sourceRect[4],
                  uint32_t sourceLevel, uint32_t bltFlags) {
    CIGrTexture* destPtr = static_cast<CIGrTexture*>(HandleGetObject(dest, GR_TEXTURE_ACCESS_KEY));
    CIGrTexture* sourcePtr = static_cast<CIGrTexture*>(HandleGetObject(source, GR_TEXTURE_ACCESS_KEY));
    GRTM_CHECK(destPtr, "destPtr");
    GRTM_CHECK(sourcePtr, "sourcePtr");
    GRTM_CHECK(IGrTextureGetType(destPtr) == DDI_TEXTURE_2D, "IGrTextureGetType(destPtr) == DDI_TEXTURE_2D");
    GRTM_CHECK(IGrTextureGetType(sourcePtr) == DDI_TEXTURE_2D, "IGrTextureGetType(sourcePtr) == DDI_TEXTURE_2D");
    IGrTextureMakeWritable(destPtr);
    CIGrTexture2dData* destData = destPtr->m_data;
    CIGrTexture2dData* sourceData = sourcePtr->m_data;
    GRTM_CHECK(destData->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION,
               "destData.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    // Reading and writing one image at once would smear it.
    GRTM_CHECK(destData != sourceData, "target != source");
    GRTM_CHECK(!sourceData->IsRenderTarget(), "!source || !source->IsRenderTarget()");
    const uint32_t args[8] = {destPos.x,     destPos.y,     sourceRect[0], sourceRect[1],
                              sourceRect[2], sourceRect[3], sourceLevel,   bltFlags};
    if (ApplyNow(destData, sourceData, true)) {
        ProcessBlt(destData, sourceData, args);
        return;
    }
    GrTextureMod* mod = Queue(destData, sourceData, GR_TEXMOD_BLT);
    memcpy(mod->m_args.blt, args, sizeof(args));
}

void GrTextureBltWhole(HGrTexture dest, const Coord2u& destPos, HGrTexture source, uint32_t bltFlags) {
    const uint32_t whole[4] = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    GrTextureBlt(dest, destPos, source, whole, 0, bltFlags);
}

void GrTextureRemoveLevel(HGrTexture texture, uint32_t invalidate) {
    CIGrTexture2dData* data = Writable(texture);
    if (ApplyNow(data, nullptr, false)) {
        ProcessRemoveLevel(data, invalidate);
        return;
    }
    Queue(data, nullptr, GR_TEXMOD_REMOVE_LEVEL)->m_args.flag = invalidate;
}

void GrTextureUnpack(HGrTexture texture, uint32_t flag) {
    CIGrTexture2dData* data = Writable(texture);
    flag = flag ? 1 : 0;
    if (ApplyNow(data, nullptr, true)) {
        ProcessUnpack(data, flag);
        return;
    }
    Queue(data, nullptr, GR_TEXMOD_UNPACK)->m_args.flag = flag;
}

void GrTextureSetModificationLimit(uint32_t limited) {
    s_frameLimit = limited ? GR_TEXMOD_FRAME_LIMIT : 0xFFFFFFFF;
}

void IGrTextureResetFrameCount() {
    s_frameCount = 0;
}

void IGrTextureEndFrame() {
    IGrTextureFileEndFrame();
    // Held while the list is walked: applying one data's queue may release another.
    TArray<CIGrTexture2dData*> walk;
    for (CIGrTexture2dData* data = s_pending.Head(); data; data = s_pending.Next(data)) {
        data->IncRef();
        walk.Add(data);
    }
    for (unsigned i = 0; i < walk.Count(); ++i) {
        if (BudgetLeft() && walk[i]->m_modHead)
            IGrTextureModApply(walk[i], false);
    }
    for (unsigned i = 0; i < walk.Count(); ++i)
        walk[i]->DecRef();
}

void IGrTextureFlushUpdates() {
    while (CIGrTexture2dData* data = s_dirty.Head()) {
        GrIdTextureChanged(data->m_id, data->m_dirtyRect);
        s_dirty.Unlink(data);
    }
}
