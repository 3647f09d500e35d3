#include "Engine/Frame/FrImgList.h"

#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"

namespace {

constexpr uint32_t LAYERS = 2;
// Full size, one level, modifiable: pages are written texel for texel.
constexpr uint32_t PAGE_TEXTURE_FLAGS = 112;
constexpr uint32_t LAYER_FLAGS_ADDED = 0x180;
constexpr uint32_t MATERIAL_LAYER_FLAGS = 0x20003e0;

class CFrameImageList : public CRefObject {
public:
    ~CFrameImageList() override {
        for (uint32_t layer = 0; layer < LAYERS; ++layer) {
            for (unsigned i = 0; i < m_pages[layer].Count(); ++i)
                HandleCloseOptional(m_pages[layer][i]);
        }
        for (unsigned i = 0; i < m_materials.Count(); ++i)
            HandleCloseOptional(m_materials[i]);
    }

    uint32_t m_layerCount = 1;
    uint32_t m_format[LAYERS] = {};
    uint32_t m_texOp[LAYERS] = {};
    uint32_t m_texFlags[LAYERS] = {};
    TArray<HGrTexture> m_pages[LAYERS];
    TArray<HGrMaterial> m_materials;
    Coord2u m_imgDims = {0, 0};
    Coord2u m_pageDims = {0, 0};
    uint32_t m_nextIndex = 0;
    TArray<uint32_t> m_freeIndices;
    uint32_t m_materialFlags = 0;
    uint32_t m_sortOrder = 0;
};

CFrameImageList* Get(HFrameImageList list, const char* what) {
    FRAME_CHECK(list, what);
    return static_cast<CFrameImageList*>(HandleGetObject(list, FRAME_IMAGE_LIST_ACCESS_KEY));
}

uint32_t PowerOfTwoAtLeast(uint32_t v) {
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

void CheckIndex(const CFrameImageList* l, uint32_t index) {
    FRAME_CHECK(index < l->m_nextIndex, "index < m_nextIndex");
    for (unsigned i = 0; i < l->m_freeIndices.Count(); ++i)
        FRAME_CHECK(index != l->m_freeIndices[i], "index != *ptr");
}

void Cell(const CFrameImageList* l, uint32_t index, uint32_t* page, Coord2u* pos) {
    const uint32_t perRow = l->m_pageDims.x / l->m_imgDims.x;
    const uint32_t perPage = perRow * (l->m_pageDims.y / l->m_imgDims.y);
    *page = index / perPage;
    const uint32_t inPage = index % perPage;
    pos->x = inPage % perRow * l->m_imgDims.x;
    pos->y = inPage / perRow * l->m_imgDims.y;
    FRAME_CHECK(pos->x < l->m_pageDims.x, "pos->x < m_pageDims.x");
    FRAME_CHECK(pos->y < l->m_pageDims.y, "pos->y < m_pageDims.y");
}

HGrTexture PageTexture(const CFrameImageList* l, uint32_t layer, uint32_t page) {
    return page < l->m_pages[layer].Count() ? l->m_pages[layer][page] : nullptr;
}

// The start of every write: the page's texture of the layer exists, and a material built
// without it is dropped.
HGrTexture PageForWrite(CFrameImageList* l, uint32_t layer, uint32_t page) {
    TArray<HGrTexture>& pages = l->m_pages[layer];
    while (pages.Count() <= page)
        pages.Add(nullptr);
    if (!pages[page]) {
        pages[page] = GrTextureCreateEmpty(l->m_format[layer], l->m_pageDims, 0, PAGE_TEXTURE_FLAGS);
        if (page < l->m_materials.Count() && l->m_materials[page]) {
            HandleClose(l->m_materials[page]);
            l->m_materials[page] = nullptr;
        }
    }
    return pages[page];
}

// An empty page that was never written has no texels yet; the texture blit refuses such a
// source, and there is nothing to copy from it anyway.
bool HasTexels(HGrTexture texture) {
    const CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
    return data->m_bits || data->m_modHead || !data->m_ready || !data->m_valid;
}

HFrameImageList MakeHandle(CFrameImageList* l) {
    return HandleCreate(l, "HFrameImageList", FRAME_IMAGE_LIST_ACCESS_KEY);
}

void InitLayer0(CFrameImageList* l, uint32_t format, uint32_t texOp, uint32_t texFlags, Coord2u imgDims) {
    l->m_format[0] = format;
    l->m_texOp[0] = texOp;
    l->m_texFlags[0] = texFlags | LAYER_FLAGS_ADDED;
    l->m_imgDims = imgDims;
}

}  // namespace

HFrameImageList FrameImageListCreate(uint32_t format, uint32_t texOp, uint32_t texFlags, Coord2u imgDims) {
    ASSERT(imgDims.x && imgDims.y);
    ASSERT(imgDims.x <= FRAME_IMAGE_LIST_PAGE_MAX && imgDims.y <= FRAME_IMAGE_LIST_PAGE_MAX);
    CFrameImageList* l = new CFrameImageList;
    InitLayer0(l, format, texOp, texFlags, imgDims);
    l->m_pageDims = {PowerOfTwoAtLeast(imgDims.x), PowerOfTwoAtLeast(imgDims.y)};
    return MakeHandle(l);
}

HFrameImageList FrameImageListLoad(uint32_t format, uint32_t texOp, uint32_t texFlags, Coord2u imgDims,
                                   Coord2u artDims, const char16_t* artFilename, uint32_t imageCount) {
    if (!artFilename || !imgDims.x || !imgDims.y || artDims.x < imgDims.x || artDims.y < imgDims.y)
        return nullptr;
    CFrameImageList* l = new CFrameImageList;
    InitLayer0(l, format, texOp, texFlags, imgDims);
    l->m_pageDims = artDims;
    l->m_pages[0].Add(GrTextureCreateFromFile(artFilename, PAGE_TEXTURE_FLAGS));
    l->m_nextIndex = imageCount;
    return MakeHandle(l);
}

void FrameImageListAddImage(HFrameImageList list, uint32_t format, uint32_t texOp, uint32_t texFlags) {
    CFrameImageList* l = Get(list, "imgList");
    const uint32_t layer = l->m_layerCount;
    FRAME_CHECK(layer < LAYERS, "layer < LAYERS");
    l->m_format[layer] = format;
    l->m_texOp[layer] = texOp;
    l->m_texFlags[layer] = texFlags | LAYER_FLAGS_ADDED;
    l->m_layerCount = layer + 1;
}

void FrameImageListSetMaterialParams(HFrameImageList list, uint32_t materialFlags, uint32_t sortOrder) {
    CFrameImageList* l = Get(list, "imgList");
    l->m_materialFlags = materialFlags;
    l->m_sortOrder = sortOrder;
}

Vec2 FrameImageListGetDims(HFrameImageList list) {
    const CFrameImageList* l = Get(list, "imgList");
    return {(float)l->m_imgDims.x, (float)l->m_imgDims.y};
}

uint32_t FrameImageListAllocIndex(HFrameImageList list) {
    CFrameImageList* l = Get(list, "imgList");
    if (l->m_freeIndices.Count())
        return l->m_freeIndices.Pop();
    return l->m_nextIndex++;
}

void FrameImageListFreeIndex(HFrameImageList list, uint32_t index) {
    CFrameImageList* l = Get(list, "imgList");
    CheckIndex(l, index);
    l->m_freeIndices.Add(index);
}

HGrMaterial FrameImageListGetImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos) {
    CFrameImageList* l = Get(list, "imgList");
    FRAME_CHECK(texDims, "texDims");
    FRAME_CHECK(texPos, "texPos");
    CheckIndex(l, index);
    uint32_t page;
    Coord2u pos;
    Cell(l, index, &page, &pos);
    const float pw = (float)l->m_pageDims.x, ph = (float)l->m_pageDims.y;
    *texPos = {((float)pos.x + 0.5f) / pw, ((float)pos.y + 0.5f) / ph};
    *texDims = {((float)l->m_imgDims.x - 1) / pw, ((float)l->m_imgDims.y - 1) / ph};

    while (l->m_materials.Count() <= page)
        l->m_materials.Add(nullptr);
    if (!l->m_materials[page]) {
        HGrTexture textures[LAYERS];
        uint32_t ops[LAYERS], flags[LAYERS];
        uint32_t count = 0;
        for (uint32_t layer = 0; layer < l->m_layerCount; ++layer) {
            if (HGrTexture texture = PageTexture(l, layer, page)) {
                textures[count] = texture;
                ops[count] = l->m_texOp[layer];
                flags[count] = l->m_texFlags[layer];
                ++count;
            }
        }
        // A page never written draws as an empty page.
        if (!count) {
            textures[0] = PageForWrite(l, 0, page);
            ops[0] = l->m_texOp[0];
            flags[0] = l->m_texFlags[0];
            count = 1;
        }
        l->m_materials[page] = GrMaterialCreate(count, textures, ops, flags, nullptr, nullptr,
                                                l->m_materialFlags | MATERIAL_LAYER_FLAGS, l->m_sortOrder);
    }
    return HandleDuplicate(l->m_materials[page]);
}

HGrTexture FrameImageListCreateImage(HFrameImageList list, uint32_t index, Vec2* texDims, Vec2* texPos) {
    CFrameImageList* l = Get(list, "imgList");
    FRAME_CHECK(texDims, "texDims");
    FRAME_CHECK(texPos, "texPos");
    CheckIndex(l, index);
    uint32_t page;
    Coord2u pos;
    Cell(l, index, &page, &pos);
    const Coord2u dims = {PowerOfTwoAtLeast(l->m_imgDims.x), PowerOfTwoAtLeast(l->m_imgDims.y)};
    *texPos = {0.5f / (float)dims.x, 0.5f / (float)dims.y};
    *texDims = {((float)l->m_imgDims.x - 1) / (float)dims.x, ((float)l->m_imgDims.y - 1) / (float)dims.y};
    HGrTexture result = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, dims, 0, PAGE_TEXTURE_FLAGS);
    HGrTexture scratch = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, dims, 0, PAGE_TEXTURE_FLAGS);
    const uint32_t rect[4] = {pos.x, pos.y, pos.x + l->m_imgDims.x, pos.y + l->m_imgDims.y};
    for (uint32_t layer = 0; layer < l->m_layerCount; ++layer) {
        HGrTexture texture = PageTexture(l, layer, page);
        if (!texture || !HasTexels(texture))
            continue;
        GrTextureBlt(scratch, {0, 0}, texture, rect, 0, 0);
        // The texture blit converts and never blends: a later layer replaces the texels.
        GrTextureBltWhole(result, {0, 0}, scratch, 0);
    }
    HandleClose(scratch);
    return result;
}

void FrameImageListCopyTextureRect(HFrameImageList list, uint32_t index, const int32_t offset[2], HGrTexture source,
                                   const uint32_t sourceRect[4], uint32_t mode, uint32_t flags) {
    CFrameImageList* l = Get(list, "imgList");
    CheckIndex(l, index);
    uint32_t page;
    Coord2u pos;
    Cell(l, index, &page, &pos);
    const uint32_t layer = (flags >> 1) & 1;
    FRAME_CHECK(layer < l->m_layerCount, "layer < m_layerCount");
    HGrTexture dest = PageForWrite(l, layer, page);
    const Coord2u at = {(uint32_t)((int32_t)pos.x + offset[0]), (uint32_t)((int32_t)pos.y + offset[1])};
    GrTextureBlt(dest, at, source, sourceRect, mode, flags & 1);
}

void FrameImageListCopyTexture(HFrameImageList list, uint32_t index, HGrTexture source, const Coord2u& sourcePos,
                               uint32_t mode, uint32_t flags) {
    const CFrameImageList* l = Get(list, "imgList");
    const uint32_t rect[4] = {sourcePos.x, sourcePos.y, sourcePos.x + l->m_imgDims.x, sourcePos.y + l->m_imgDims.y};
    const int32_t offset[2] = {0, 0};
    FrameImageListCopyTextureRect(list, index, offset, source, rect, mode, flags);
}

void FrameImageListCopyImage(HFrameImageList dstList, uint32_t dstIndex, HFrameImageList srcList, uint32_t srcIndex,
                             uint32_t flags) {
    CFrameImageList* dst = Get(dstList, "dstList");
    CFrameImageList* src = Get(srcList, "srcList");
    FRAME_CHECK(dst->m_imgDims.x == src->m_imgDims.x && dst->m_imgDims.y == src->m_imgDims.y,
                "m_imgDims == srcList.m_imgDims");
    CheckIndex(src, srcIndex);
    uint32_t srcPage;
    Coord2u srcPos;
    Cell(src, srcIndex, &srcPage, &srcPos);
    HGrTexture source = PageForWrite(src, 0, srcPage);
    const uint32_t rect[4] = {srcPos.x, srcPos.y, srcPos.x + src->m_imgDims.x, srcPos.y + src->m_imgDims.y};
    const int32_t offset[2] = {0, 0};
    if (HasTexels(source)) {
        FrameImageListCopyTextureRect(dstList, dstIndex, offset, source, rect, 0, flags);
    } else {
        // Nothing to copy; the cell's page still comes into being as with any write.
        CheckIndex(dst, dstIndex);
        uint32_t dstPage;
        Coord2u dstPos;
        Cell(dst, dstIndex, &dstPage, &dstPos);
        PageForWrite(dst, (flags >> 1) & 1, dstPage);
    }
}

void IFrameImageListGetCell(HFrameImageList list, uint32_t index, uint32_t* page, Coord2u* pos) {
    Cell(Get(list, "imgList"), index, page, pos);
}

HGrTexture IFrameImageListGetPage(HFrameImageList list, uint32_t layer, uint32_t page) {
    return PageTexture(Get(list, "imgList"), layer, page);
}

Coord2u IFrameImageListGetPageDims(HFrameImageList list) {
    return Get(list, "imgList")->m_pageDims;
}
