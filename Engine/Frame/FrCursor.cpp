#include "Engine/Frame/FrCursor.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"

#include <string.h>

namespace {

constexpr uint32_t FILE_TEXTURE_FLAGS = GR_TEXTURE_CURSOR | GR_TEXTURE_ENABLE_MODIFICATION;
constexpr uint32_t ART_TEXTURE_FLAGS = GR_TEXTURE_CURSOR | GR_TEXTURE_ENABLE_MODIFICATION;
// The art drawn over everything, blended by its alpha, as the frames' art quads are.
constexpr uint32_t MODEL_LAYER_FLAGS = 0x192;
constexpr uint32_t MODEL_MATERIAL_FLAGS = 0x20003e0;
constexpr uint32_t MODEL_SORT_ORDER = 12;

struct CachedFile {
    char16_t* name;
    HGrTexture texture;
};

// The software cursor: a quad in root coordinates, rebuilt when it moves or takes an art.
struct SwModel {
    HGrModel model = nullptr;
    bool stale = true;
};

FrameCursorArt s_sysArt[FRAME_CURSORS];
HGrTexture s_placeholder;
FrameCursorArt* s_activeArt;
FrameCursor* s_owner;
uint32_t s_defaultCursor;
int s_showCounter;
SwModel* s_swCursorModel;
unsigned s_cursorCount;
TArray<CachedFile> s_fileCache;
Vec2 s_pointer;

// The built-in art of a cursor the game has not set: a magenta and black checker of 4-pixel
// squares with a white border, so that a missing art shows at once.
HGrTexture MakePlaceholder() {
    const Coord2u dims = {GR_CURSOR_SIZE, GR_CURSOR_SIZE};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* texels = (uint32_t*)slots[0];
    for (uint32_t row = 0; row < GR_CURSOR_SIZE; ++row) {
        for (uint32_t column = 0; column < GR_CURSOR_SIZE; ++column) {
            const bool border = !row || !column || row == GR_CURSOR_SIZE - 1 || column == GR_CURSOR_SIZE - 1;
            const bool magenta = ((row / 4) + (column / 4)) % 2 == 0;
            texels[row * GR_CURSOR_SIZE + column] = border ? 0xFFFFFFFF : magenta ? 0xFFFF00FF : 0xFF000000;
        }
    }
    return GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1, ART_TEXTURE_FLAGS | GR_TEXTURE_TRANSFER_OWNERSHIP);
}

// The default device, once it has a mode. Asked through the driver's side, which sends
// the device nothing.
bool HasDevice() {
    const uint32_t deviceId = GrDeviceGetDefaultId();
    uint32_t mode = GR_MODES;
    return deviceId != DDI_INVALID_ID && IGrDeviceGetMode(deviceId, &mode) && mode != GR_MODES;
}

// The capability word's hardware-cursor bit; a word not set reads as none.
bool DeviceHasHardwareCursor() {
    uint32_t caps = 0;
    IGrDeviceGetMetric(GrDeviceGetDefaultId(), GR_METRIC_CAPS, &caps);
    return (caps & FRAME_CURSOR_CAPS_HARDWARE) != 0;
}

void DropMaterial(FrameCursorArt* art) {
    if (art->material) {
        HandleClose(art->material);
        art->material = nullptr;
    }
}

// A fresh texture of the art's own with a copy of source (the device's blit cuts a larger
// source at 32 x 32); the material goes with the old texture.
void CopyTexture(FrameCursorArt* art, HGrTexture source) {
    HGrTexture texture = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {GR_CURSOR_SIZE, GR_CURSOR_SIZE}, 0,
                                              ART_TEXTURE_FLAGS);
    GrTextureBltWhole(texture, {0, 0}, source, 0);
    if (art->texture)
        HandleClose(art->texture);
    art->texture = texture;
    DropMaterial(art);
    art->dirty = true;
    if (art == s_activeArt && s_swCursorModel)
        s_swCursorModel->stale = true;
}

// The standard arts' textures are made when first needed, not with the root frame, so that
// frames made where no textures can be (outside an interactive context) carry none.
void EnsureTextures() {
    if (s_placeholder || !s_cursorCount)
        return;
    s_placeholder = MakePlaceholder();
    for (FrameCursorArt& art : s_sysArt)
        if (!art.texture)
            CopyTexture(&art, s_placeholder);
}

void CopyArt(FrameCursorArt* art, const FrameCursorArt& source) {
    EnsureTextures();
    CopyTexture(art, source.texture);
    art->hotX = source.hotX;
    art->hotY = source.hotY;
    art->arrow = source.arrow;
}

void FreeArtParts(FrameCursorArt* art) {
    DropMaterial(art);
    if (art->texture) {
        HandleClose(art->texture);
        art->texture = nullptr;
    }
}

// The file's texture from the cache, loaded at once; null (logged) when the file cannot be
// used, so that the caller's art keeps what it shows.
HGrTexture FileTexture(const char16_t* filename) {
    FRAME_CHECK(filename, "filename");
    for (unsigned i = 0; i < s_fileCache.Count(); ++i)
        if (StrCmpI(s_fileCache[i].name, filename) == 0)
            return s_fileCache[i].texture;
    HGrTexture texture = GrTextureCreateFromFile(filename, FILE_TEXTURE_FLAGS);
    if (texture) {
        CIGrTexture* instance = IGrTextureGet(texture);
        IGrTexturePrepare(instance);
        if (instance->m_data && !instance->m_data->m_valid) {
            HandleClose(texture);
            texture = nullptr;
        }
    }
    if (!texture) {
        LogWriteW(LOG_TYPE_ERROR, u"Frame: The cursor art file '%s' cannot be loaded; the cursor keeps its art.",
                  filename);
        return nullptr;
    }
    s_fileCache.Add({StrDup(filename), texture});
    return texture;
}

void MirrorToGamepad(const FrameCursorArt* art) {
    const bool own = art && (art < s_sysArt || art >= s_sysArt + FRAME_CURSORS);
    IFrameGamepadMirrorCursorArt(own && !art->arrow ? art->texture : nullptr);
}

HGrMaterial ArtMaterial(FrameCursorArt* art) {
    if (!art->material && art->texture) {
        const uint32_t op = GR_TEXOP_BLEND, layerFlags = MODEL_LAYER_FLAGS;
        art->material = GrMaterialCreate(1, &art->texture, &op, &layerFlags, nullptr, nullptr, MODEL_MATERIAL_FLAGS,
                                         MODEL_SORT_ORDER);
    }
    return art->material;
}

void DropModel() {
    if (s_swCursorModel->model) {
        HandleClose(s_swCursorModel->model);
        s_swCursorModel->model = nullptr;
    }
    s_swCursorModel->stale = true;
}

// The model takes the art in force: its material, placed so that the centre of the hot spot
// pixel lies on the pointer.
void BuildModel() {
    EnsureTextures();
    DropModel();
    s_swCursorModel->stale = false;
    HGrMaterial material = s_activeArt ? ArtMaterial(s_activeArt) : nullptr;
    if (!material)
        return;
    const Vec2 screen = IFrameGetScreenSize();
    const float unit = FrameGetUnitsPerPixel();
    const float side = (float)GR_CURSOR_SIZE * unit;
    const float x0 = s_pointer.x * screen.x - ((float)s_activeArt->hotX + 0.5f) * unit;
    const float y0 = s_pointer.y * screen.y - ((float)GR_CURSOR_SIZE - 0.5f - (float)s_activeArt->hotY) * unit;
    const float rect[4] = {x0, y0, x0 + side, y0 + side};
    // The device samples half a texel back, so the texture coordinates start half a texel in.
    const float h = 0.5f / (float)GR_CURSOR_SIZE;
    s_swCursorModel->model = FrameBuildQuad(rect, {h, h}, {1 + h, 1 + h}, material);
}

// Choosing the art, from its second step on.
void SetActive(FrameCursorArt* art, FrameCursor* owner) {
    if (art != s_activeArt) {
        s_activeArt = art;
        if (s_swCursorModel)
            s_swCursorModel->stale = true;
        else
            art->dirty = true;
        MirrorToGamepad(art);
    }
    s_owner = owner;
}

FrameCursorArt* EnsureArt(Frame* frame, bool* made) {
    *made = !frame->cursor.m_art;
    if (*made)
        frame->cursor.m_art = new FrameCursorArt;
    return frame->cursor.m_art;
}

// The frame setters' switch rule.
void AfterFrameSetter(Frame* frame, bool made) {
    if (s_owner != &frame->cursor)
        return;
    if (made)
        SetActive(frame->cursor.m_art, s_owner);
    else
        MirrorToGamepad(frame->cursor.m_art);
}

Frame* GetFrame(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    return IFrameGet(frameId);
}

}  // namespace

void IFrameCursorInit(Frame* frame) {
    frame->cursor.m_art = nullptr;
    if (s_cursorCount++)
        return;
    for (FrameCursorArt& art : s_sysArt) {
        art = FrameCursorArt();
        art.dirty = true;
        art.arrow = true;
    }
    if (HasDevice() && !DeviceHasHardwareCursor())
        s_swCursorModel = new SwModel;
    s_activeArt = nullptr;
    SetActive(&s_sysArt[s_defaultCursor], nullptr);
}

void IFrameCursorDestroy(Frame* frame) {
    FrameCursor* part = &frame->cursor;
    if (s_owner == part)
        SetActive(&s_sysArt[s_defaultCursor], nullptr);
    if (part->m_art) {
        FreeArtParts(part->m_art);
        delete part->m_art;
        part->m_art = nullptr;
    }
    FRAME_CHECK(s_cursorCount, "s_cursorCount");
    if (--s_cursorCount)
        return;
    if (s_swCursorModel) {
        DropModel();
        delete s_swCursorModel;
        s_swCursorModel = nullptr;
    }
    for (FrameCursorArt& art : s_sysArt)
        FreeArtParts(&art);
    if (s_placeholder) {
        HandleClose(s_placeholder);
        s_placeholder = nullptr;
    }
    for (unsigned i = 0; i < s_fileCache.Count(); ++i) {
        HandleClose(s_fileCache[i].texture);
        MemFree(s_fileCache[i].name);
    }
    s_fileCache.Trim(0);
    s_activeArt = nullptr;
    s_owner = nullptr;
}

void FrameSetStandardCursorArt(uint32_t cursor, const char16_t* filename, int32_t hotX, int32_t hotY) {
    FRAME_CHECK(cursor < FRAME_CURSORS, "cursor < FRAME_CURSORS");
    HGrTexture texture = FileTexture(filename);
    if (!texture)
        return;
    EnsureTextures();
    FrameCursorArt& art = s_sysArt[cursor];
    CopyTexture(&art, texture);
    art.hotX = hotX;
    art.hotY = hotY;
}

void FrameSetCursor(uint32_t frameId, uint32_t cursor) {
    Frame* frame = GetFrame(frameId);
    FRAME_CHECK(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    bool made;
    FrameCursorArt* art = EnsureArt(frame, &made);
    CopyArt(art, s_sysArt[cursor]);
    art->arrow = cursor == FRAME_CURSOR_ARROW;
    AfterFrameSetter(frame, made);
}

void FrameSetCursorTexture(uint32_t frameId, HGrTexture texture) {
    Frame* frame = GetFrame(frameId);
    FRAME_CHECK(texture, "texture");
    bool made;
    FrameCursorArt* art = EnsureArt(frame, &made);
    if (made)
        CopyArt(art, s_sysArt[FRAME_CURSOR_ARROW]);
    CopyTexture(art, texture);
    AfterFrameSetter(frame, made);
}

void FrameSetCursorImage(uint32_t frameId, const char16_t* filename) {
    GetFrame(frameId);
    HGrTexture texture = FileTexture(filename);
    if (texture)
        FrameSetCursorTexture(frameId, texture);
}

void FrameSetCursorArt(uint32_t frameId, const char16_t* filename, int32_t hotX, int32_t hotY) {
    Frame* frame = GetFrame(frameId);
    HGrTexture texture = FileTexture(filename);
    bool made;
    FrameCursorArt* art = EnsureArt(frame, &made);
    if (texture) {
        CopyTexture(art, texture);
        art->hotX = hotX;
        art->hotY = hotY;
    } else if (made) {
        // Nothing to show of the file: the new art shows the placeholder.
        EnsureTextures();
        CopyTexture(art, s_placeholder);
    }
    art->dirty = true;
    SetActive(art, &frame->cursor);
}

void FrameClearCursor(uint32_t frameId) {
    Frame* frame = GetFrame(frameId);
    FrameCursorArt* art = frame->cursor.m_art;
    if (!art)
        return;
    if (s_owner == &frame->cursor)
        SetActive(&s_sysArt[FRAME_CURSOR_ARROW], s_owner);
    FreeArtParts(art);
    delete art;
    frame->cursor.m_art = nullptr;
}

bool FrameIsCursorShown() {
    return s_showCounter >= 0;
}

void FrameSetDefaultCursor(uint32_t cursor) {
    FRAME_CHECK(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    s_defaultCursor = cursor;
    if (!s_owner && s_cursorCount)
        SetActive(&s_sysArt[cursor], nullptr);
}

void IFrameCursorChoose(Frame* hovered) {
    if (!s_cursorCount)
        return;
    FrameCursorArt* art = !hovered                 ? &s_sysArt[s_defaultCursor]
                          : hovered->cursor.m_art ? hovered->cursor.m_art
                                                   : &s_sysArt[FRAME_CURSOR_ARROW];
    SetActive(art, hovered ? &hovered->cursor : nullptr);
}

void IFrameCursorOnPointer(const Vec2& fraction) {
    s_pointer = fraction;
    if (s_swCursorModel)
        s_swCursorModel->stale = true;
}

void IFrameCursorOnShowState(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 4))
        return;
    // 0: the mouse lock began and hides the cursor; 1: it ended.
    FrameShowCursor(EventGetU32(data, 0) != 0);
}

bool FrameShowCursor(bool show) {
    const bool was = s_showCounter >= 0;
    s_showCounter += show ? 1 : -1;
    const bool now = s_showCounter >= 0;
    // Only a flip of the shown state acts, so the device never disagrees with the counter.
    if (now == was || s_swCursorModel || !s_cursorCount)
        return was;
    if (now) {
        if (s_activeArt)
            s_activeArt->dirty = true;
    } else if (HasDevice()) {
        GrDeviceSetCursor(nullptr, nullptr, 0, 0);
    }
    IFrameBroadcast(FRAME_MSG_CURSOR_SHOW, now ? 1 : 0, 0);
    return was;
}

void IFrameCursorUpdate() {
    if (s_swCursorModel || s_showCounter < 0 || !s_activeArt || !s_activeArt->dirty || !HasDevice())
        return;
    EnsureTextures();
    GrDeviceSetCursor(nullptr, s_activeArt->texture, s_activeArt->hotX, s_activeArt->hotY);
    s_activeArt->dirty = false;
}

void IFrameCursorDraw() {
    if (!s_swCursorModel || s_showCounter < 0 || !HasDevice())
        return;
    if (s_swCursorModel->stale)
        BuildModel();
    HGrModel model = s_swCursorModel->model;
    if (!model)
        return;
    Frame* root = IFrameGetRoot();
    if (!root)
        return;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    FrameSetupClientProjection(root);
    GrModelSetFrustum(model);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrDeviceSetViewport(nullptr, {0, 0, 1, 1});
    GrDeviceRenderModels(nullptr, 1, &model, 0);
}

void IFrameCursorOnScreenChange() {
    if (s_swCursorModel)
        DropModel();
}

bool IFrameCursorIsSoftware() {
    return s_swCursorModel != nullptr;
}

const FrameCursorArt* IFrameCursorGetActiveArt() {
    EnsureTextures();
    return s_activeArt;
}

const FrameCursorArt* IFrameCursorGetStandardArt(uint32_t cursor) {
    ASSERT(cursor < FRAME_CURSORS);
    EnsureTextures();
    return &s_sysArt[cursor];
}
