#include "Engine/Gr/GrTextureSheet.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgBltRect.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgMem.h"

#define GRTS_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

typedef CIGrRectangleSheet::Node Node;
typedef CIGrRectangleSheet::Entry Entry;

static const char s_nodeLabel[] = "CIGrRectangleSheet::Node";

static uint32_t Width(const Node* node) {
    return node->x1 - node->x0;
}

static uint32_t Height(const Node* node) {
    return node->y1 - node->y0;
}

static Node* NewNode(Pool* pool, Node* parent, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    Node* node = (Node*)PoolAlloc(pool, sizeof(Node), s_nodeLabel);
    *node = {Node::GUARD_VALUE, parent, {nullptr, nullptr}, 0, x0, y0, x1, y1};
    return node;
}

CIGrRectangleSheet::CIGrRectangleSheet(const Coord2u& dims, uint32_t format, uint32_t flags)
    : m_flags(flags),
      m_format(format),
      m_totalTexels((uint64_t)dims.x * dims.y),
      m_freeTexels(m_totalTexels),
      m_root(nullptr),
      m_backing(nullptr) {
    PoolInit(&m_nodePool);
    m_root = NewNode(&m_nodePool, nullptr, 0, 0, dims.x, dims.y);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    if (m_backing)
        m_backing->DecRef();
    m_backing = nullptr;
    for (unsigned i = 0; i < m_freeEntries.Count(); ++i)
        delete m_freeEntries[i];
    m_freeEntries.Clear();
    // Rectangles still handed out outlive the sheet: their release deletes only the entry.
    while (Entry* entry = m_allocations.Head()) {
        entry->m_sheet = nullptr;
        entry->m_node = nullptr;
        m_allocations.Unlink(entry);
    }
    PoolFreeAll(&m_nodePool);
    m_root = nullptr;
}

Node* CIGrRectangleSheet::Insert(uint32_t w, uint32_t h, Node* node, bool probe) {
    while (node->child[0]) {
        GRTS_CHECK(node->child[1], "node->child[1]");
        bool heightMatches = h == Height(node->child[0]);
        Node* first = node->child[heightMatches ? 0 : 1];
        if (Node* hit = Insert(w, h, first, probe))
            return hit;
        node = node->child[heightMatches ? 1 : 0];
    }
    for (;;) {
        uint32_t width = Width(node), height = Height(node);
        if (node->used || width < w || height < h)
            return nullptr;
        if (width == w && height == h) {
            if (!probe)
                node->used = 1;
            return node;
        }
        bool vertical = h == height || (node->parent && node->parent->child[0] == node && w != width);
        if (vertical) {
            node->child[0] = NewNode(&m_nodePool, node, node->x0, node->y0, node->x0 + w, node->y1);
            node->child[1] = NewNode(&m_nodePool, node, node->x0 + w, node->y0, node->x1, node->y1);
        } else {
            node->child[0] = NewNode(&m_nodePool, node, node->x0, node->y0, node->x1, node->y0 + h);
            node->child[1] = NewNode(&m_nodePool, node, node->x0, node->y0 + h, node->x1, node->y1);
        }
        node = node->child[0];
    }
}

void CIGrRectangleSheet::FreeNode(Node* node) {
    uint64_t rootTexels = m_totalTexels;
    for (;;) {
        GRTS_CHECK(node->guardValue == Node::GUARD_VALUE, "node->guardValue == Node::GUARD_VALUE");
        GRTS_CHECK(!node->child[0] && !node->child[1], "!node->child[0] && !node->child[1]");
        if (node->used) {
            m_freeTexels += (uint64_t)Width(node) * Height(node);
            GRTS_CHECK(m_freeTexels <= rootTexels, "m_freeTexels <= rootWidth * rootHeight");
        }
        node->used = 0;
        Node* parent = node->parent;
        if (!parent)
            return;
        Node* sibling = parent->child[parent->child[0] == node ? 1 : 0];
        if (sibling->child[0] || sibling->used)
            return;
        PoolFree(&m_nodePool, parent->child[0]);
        PoolFree(&m_nodePool, parent->child[1]);
        parent->child[0] = parent->child[1] = nullptr;
        node = parent;
    }
}

CIGrTexture* CIGrRectangleSheet::GetBacking() {
    if (m_backing)
        return m_backing;
    CIGrTexture2dData* data = new CIGrTexture2dData(m_flags | GR_TEXTURE_ENABLE_MODIFICATION);
    Coord2u dims = {m_root->x1, m_root->y1};
    data->m_format = m_format;
    data->m_dims[0] = dims.x;
    data->m_dims[1] = dims.y;
    data->m_levels = (data->m_flags & GR_TEXTURE_ONE_LEVEL) ? 1 : ImgCalcLevelCount(dims);
    data->m_ready = 1;
    data->Invalidate();
    m_backing = new CIGrTexture(data, false);
    m_backing->IncRef();
    return m_backing;
}

static void ReleaseEntry(CIGrTexture*, void* context) {
    IGrTextureSheetFreeRect((Entry*)context);
}

CIGrTexture* CIGrRectangleSheet::Reserve(const Coord2u& dims, uint32_t rect[4]) {
    if (m_freeTexels < (uint64_t)dims.x * dims.y)
        return nullptr;
    Node* node = Insert(dims.x, dims.y, m_root, false);
    if (!node)
        return nullptr;
    m_freeTexels -= (uint64_t)dims.x * dims.y;
    GRTS_CHECK(rect, "rect");
    rect[0] = node->x0;
    rect[1] = node->y0;
    rect[2] = node->x1;
    rect[3] = node->y1;
    CIGrTexture* backing = GetBacking();
    Entry* entry = m_freeEntries.Count() ? m_freeEntries.Pop() : new Entry;
    entry->m_node = node;
    entry->m_sheet = this;
    m_allocations.Link(entry);
    CIGrTexture* instance = new CIGrTexture(backing->m_data, false);
    entry->m_instance = instance;
    IGrTextureSetReleaseCallback(instance, ReleaseEntry, entry);
    instance->IncRef();
    return instance;
}

void IGrTextureSheetFreeRect(Entry* entry) {
    // The instance may go later; its release must not free the rectangle a second time.
    if (entry->m_instance)
        IGrTextureSetReleaseCallback(entry->m_instance, nullptr, nullptr);
    entry->m_instance = nullptr;
    entry->m_link.Unlink();
    CIGrRectangleSheet* sheet = entry->m_sheet;
    if (!sheet) {
        delete entry;
        return;
    }
    sheet->FreeNode(entry->m_node);
    entry->m_node = nullptr;
    entry->m_sheet = nullptr;
    sheet->m_freeEntries.Add(entry);
}

HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims) {
    ASSERT(PropIsInteractive());
    CIGrRectangleSheet* sheet = new CIGrRectangleSheet(dims, GR_FORMAT_ARGB_8888, GR_TEXTURE_SHEET_DEFAULT_FLAGS);
    return HandleCreate(sheet, "HGrTextureSheet", GR_TEXTURE_SHEET_ACCESS_KEY);
}

CIGrRectangleSheet* IGrTextureSheetCreate(const Coord2u& dims, uint32_t format, uint32_t flags) {
    CIGrRectangleSheet* sheet = new CIGrRectangleSheet(dims, format, flags);
    sheet->IncRef();
    return sheet;
}

uint32_t IGrTextureSheetDestroy(CIGrRectangleSheet* sheet) {
    if (!sheet)
        return 0;
    sheet->DecRef();
    return 1;
}

CIGrRectangleSheet* IGrTextureSheetGet(HGrTextureSheet sheet) {
    CIGrRectangleSheet* ptr =
        static_cast<CIGrRectangleSheet*>(HandleGetObject(sheet, GR_TEXTURE_SHEET_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, uint32_t rect[4]) {
    CIGrTexture* instance = IGrTextureSheetGet(sheet)->Reserve(dims, rect);
    if (!instance)
        return nullptr;
    HGrTexture texture = IGrTextureCreateHandle(instance);
    instance->DecRef();
    return texture;
}

CIGrTexture* IGrTextureSheetAddImage(CIGrRectangleSheet* sheet, const Coord2u& dataDims, void* const* bits,
                                     uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t rect[4]) {
    GRTS_CHECK(dataDims.x <= dims.x && dataDims.y <= dims.y, "dataDims.x <= dims.x && dataDims.y <= dims.y");
    CIGrTexture* instance = sheet->Reserve(dataDims, rect);
    if (!instance)
        return nullptr;
    CIGrTexture2dData* data = instance->m_data;
    if (data->m_levels == 1)
        GRTS_CHECK(levels <= 1, "!mipLevels || levels == 1");
    GRTS_CHECK(data->m_ready, "m_ready");
    bool allocated = false;
    if (!data->m_bits) {
        data->m_bits = ImgMemAlloc(data->m_format, Coord2u{data->m_dims[0], data->m_dims[1]}, data->m_levels, nullptr);
        ASSERT(data->m_bits);
        allocated = true;
    }
    uint32_t count = levels ? levels : 1;
    if (count > data->m_levels)
        count = data->m_levels;
    ImgRect source = {0, 0, dataDims.x, dataDims.y};
    unsigned passes = 1;
    ImgBltRect(data->m_bits, nullptr, data->m_format, Coord2u{rect[0], rect[1]},
               Coord2u{data->m_dims[0], data->m_dims[1]}, nullptr, bits, nullptr, format, source, dims, nullptr, count,
               0, &passes);
    if (passes > 1)
        LogWrite(LOG_TYPE_DEBUG, "ProcessBlt(): slow blit from format %u to %u, flags 0x%x", format, data->m_format,
                 0u);
    if (allocated)
        data->Invalidate();
    else
        IGrTextureAddDirtyRect(data, rect);
    return instance;
}

uint32_t IGrTextureSheetCanFit(CIGrRectangleSheet* sheet, const Coord2u& dims) {
    uint64_t area = (uint64_t)dims.x * dims.y;
    if (sheet->m_freeTexels < area)
        return 0;
    if (area * 4 >= sheet->m_totalTexels)
        return 1;
    Node* node = sheet->Insert(dims.x, dims.y, sheet->m_root, true);
    if (!node)
        return 0;
    sheet->FreeNode(node);
    return 1;
}

uint32_t GrTextureSheetCanFit(HGrTextureSheet sheet, const Coord2u& dims) {
    return IGrTextureSheetCanFit(IGrTextureSheetGet(sheet), dims);
}

HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet) {
    return IGrTextureCreateHandle(IGrTextureSheetGet(sheet)->GetBacking());
}

uint32_t GrTextureSheetIsFull(HGrTextureSheet sheet) {
    return IGrTextureSheetGet(sheet)->m_freeTexels == 0;
}
