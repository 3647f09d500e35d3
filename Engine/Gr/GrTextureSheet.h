#pragma once
// Texture sheets: one large two-dimensional texture whose area is handed out in rectangles
// (glyph pages, impostors). A binary tree of rectangles is split to fit each request
// exactly and merged back as rectangles are released. Each reserved rectangle is a texture
// instance of the sheet's backing texture; releasing that instance frees the rectangle.
// Nodes come from a pool and entries are recycled, so the steady state allocates neither.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Pool.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

typedef HandleRec* HGrTextureSheet;

constexpr uint32_t GR_TEXTURE_SHEET_ACCESS_KEY = HandleKey("grts");
// A render target of one level.
constexpr uint32_t GR_TEXTURE_SHEET_DEFAULT_FLAGS = 0x10110;
constexpr unsigned GR_TEXTURE_SHEET_ENTRY_GROWTH = 64;

class CIGrRectangleSheet : public CRefObject {
public:
    struct Node {
        static constexpr uint32_t GUARD_VALUE = 0xC4EE1C4E;
        uint32_t guardValue;
        Node* parent;
        Node* child[2];
        uint32_t used;
        uint32_t x0, y0, x1, y1;  // x1 and y1 exclusive
    };
    // One handed-out rectangle.
    struct Entry {
        TLink m_link;  // in the sheet's allocation list
        Node* m_node;
        CIGrRectangleSheet* m_sheet;  // null once the sheet is gone
        CIGrTexture* m_instance;      // whose release frees the rectangle
    };

    CIGrRectangleSheet(const Coord2u& dims, uint32_t format, uint32_t flags);
    ~CIGrRectangleSheet() override;

    // A leaf of exactly w x h, or null. probe: nothing is marked used, though leaves may be
    // split on the way to an exact fit.
    Node* Insert(uint32_t w, uint32_t h, Node* node, bool probe);
    // Frees a leaf and merges free siblings up the tree.
    void FreeNode(Node* node);
    // The instance of a new reservation with one reference, or null when it does not fit.
    CIGrTexture* Reserve(const Coord2u& dims, uint32_t rect[4]);
    CIGrTexture* GetBacking();

    TList<Entry> m_allocations{&Entry::m_link};
    uint32_t m_flags;
    uint32_t m_format;
    uint64_t m_totalTexels;
    uint64_t m_freeTexels;
    Node* m_root;
    Pool m_nodePool;
    TArray<Entry*> m_freeEntries{GR_TEXTURE_SHEET_ENTRY_GROWTH};
    CIGrTexture* m_backing;  // one reference, or null until first needed
};

// A render-target sheet (ARGB 8888).
HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims);
// A sheet with one reference, without handle.
CIGrRectangleSheet* IGrTextureSheetCreate(const Coord2u& dims, uint32_t format, uint32_t flags);
// Drops the reference IGrTextureSheetCreate gave; 0 for a null sheet, else 1.
uint32_t IGrTextureSheetDestroy(CIGrRectangleSheet* sheet);

// A texture of a rectangle of exactly dims, its rectangle {x0, y0, x1, y1} in rect; null
// when it does not fit.
HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, uint32_t rect[4]);
// Reserves a rectangle of dataDims and converts that part of the image (dims, levels, in
// format) into it; the instance with one reference, or null when it does not fit.
CIGrTexture* IGrTextureSheetAddImage(CIGrRectangleSheet* sheet, const Coord2u& dataDims, void* const* bits,
                                     uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t rect[4]);
// 1 when a rectangle of dims could be reserved now. A request of at least a quarter of the
// sheet answers from the free-texel count alone.
uint32_t GrTextureSheetCanFit(HGrTextureSheet sheet, const Coord2u& dims);
uint32_t IGrTextureSheetCanFit(CIGrRectangleSheet* sheet, const Coord2u& dims);
// The whole backing texture.
HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet);
uint32_t GrTextureSheetIsFull(HGrTextureSheet sheet);
// Releases a rectangle directly, as releasing its instance does; the instance's own later
// release then frees nothing more.
void IGrTextureSheetFreeRect(CIGrRectangleSheet::Entry* entry);

CIGrRectangleSheet* IGrTextureSheetGet(HGrTextureSheet sheet);
