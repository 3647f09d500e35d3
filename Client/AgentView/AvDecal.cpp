#include "Client/AgentView/AvDecal.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Map/Overlay/MapOverlay.h"

#include <math.h>

namespace {

constexpr uint32_t DECAL_TEXTURE_FLAGS = 32;

enum : uint32_t {
    STAGE_SHOW = 0x1,
    STAGE_FADE_IN = 0x2,
    STAGE_FADE_OUT = 0x4,
    STAGE_SCALE = 0x8,
};

const AvDecalClass s_decalClass[AV_DECAL_CLASSES] = {
    {0, 180, 0, 0, 0, 1, 160, 180, 1, 1, 255, 0},
    {0, 30, 0, 0, 0, 0, 20, 30, 1, 1, 128, 0},
};
HGrTexture s_classTexture[AV_DECAL_CLASSES];

struct Decal {
    uint32_t decalClass;
    HMapOverlay overlay;
    float age;
    uint32_t stages;
};
TArray<Decal> s_decals;

uint8_t Opacity(uint8_t ceiling, float fraction) {
    float value = (float)ceiling * fraction;
    return (uint8_t)lroundf(fminf(fmaxf(value, 0), (float)ceiling));
}

}  // namespace

const AvDecalClass* AvDecalGetClass(uint32_t decalClass) {
    return decalClass < AV_DECAL_CLASSES ? &s_decalClass[decalClass] : nullptr;
}

void AvDecalInit() {
    for (uint32_t i = 0; i < AV_DECAL_CLASSES; ++i) {
        if (!s_decalClass[i].textureFile || s_classTexture[i])
            continue;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, s_decalClass[i].textureFile);
        s_classTexture[i] = GrTextureCreateFromFile(path, DECAL_TEXTURE_FLAGS);
    }
}

void AvDecalShutdown() {
    for (unsigned i = 0; i < s_decals.Count(); ++i)
        MapOverlayClose(s_decals[i].overlay);
    s_decals.Clear();
    for (HGrTexture& texture : s_classTexture) {
        HandleCloseOptional(texture);
        texture = nullptr;
    }
}

void AvDecalAdd(uint32_t decalClass, HMapOverlay overlay) {
    if (!overlay)
        return;
    if (decalClass >= AV_DECAL_CLASSES) {
        LogWrite(LOG_TYPE_ERROR, "Decal of class %u refused: %u classes", decalClass, AV_DECAL_CLASSES);
        MapOverlayClose(overlay);
        return;
    }
    MapOverlayHide(overlay);
    s_decals.Add(Decal{decalClass, overlay, 0, STAGE_SHOW | STAGE_FADE_IN | STAGE_FADE_OUT | STAGE_SCALE});
}

unsigned AvDecalCount() {
    return s_decals.Count();
}

void AvDecalTick(float dt) {
    unsigned before = s_decals.Count();
    for (unsigned i = 0; i < s_decals.Count();) {
        Decal& d = s_decals[i];
        ASSERT_MSG(d.decalClass < AV_DECAL_CLASSES, "ptr->decalClass < arrsize(s_decalClass)");
        const AvDecalClass& c = s_decalClass[d.decalClass];
        d.age += dt;
        if (d.stages & STAGE_SCALE) {
            if (d.age > c.scaleEnd) {
                MapOverlaySetScale(d.overlay, c.endScale);
                d.stages &= ~STAGE_SCALE;
            } else if (d.age > c.scaleStart) {
                MapOverlaySetScale(d.overlay, c.startScale + (c.endScale - c.startScale) * (d.age - c.scaleStart) /
                                                                 (c.scaleEnd - c.scaleStart));
            }
        }
        if (d.stages & STAGE_FADE_IN) {
            if (d.age > c.fadeInEnd) {
                MapOverlaySetOpacity(d.overlay, c.opacity);
                d.stages &= ~STAGE_FADE_IN;
            } else if (d.age > c.fadeInStart) {
                MapOverlaySetOpacity(d.overlay,
                                     Opacity(c.opacity, (d.age - c.fadeInStart) / (c.fadeInEnd - c.fadeInStart)));
            }
        }
        if (d.stages & STAGE_FADE_OUT) {
            if (d.age > c.fadeOutEnd) {
                MapOverlayHide(d.overlay);
                d.stages &= ~STAGE_FADE_OUT;
            } else if (d.age > c.fadeOutStart) {
                MapOverlaySetOpacity(
                    d.overlay, Opacity(c.opacity, 1 - (d.age - c.fadeOutStart) / (c.fadeOutEnd - c.fadeOutStart)));
            }
        }
        if ((d.stages & STAGE_SHOW) && d.age > c.show) {
            MapOverlayShow(d.overlay);
            d.stages &= ~STAGE_SHOW;
        }
        if (d.age > c.lifetime) {
            MapOverlayClose(d.overlay);
            // The last record takes its place and is processed next.
            s_decals.DeleteUnordered(i);
            continue;
        }
        ++i;
    }
    if (s_decals.Count() < before)
        s_decals.SetCapacity(s_decals.Count());
}
