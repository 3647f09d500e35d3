#include "Client/Ui/Game/Controls/GmCtlColorPick.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"

#include <math.h>

namespace {

constexpr float GAP = 2;
constexpr uint32_t RING_COLOR = 0xffffffff;
constexpr float RING = 2;

uint32_t Columns(uint32_t count, uint32_t rows) {
    return rows ? (count + rows - 1) / rows : count;
}

float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

float HueChannel(float p, float q, float t) {
    t -= floorf(t);
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

class CColorPick : public CCtlInstance {
public:
    void OnCreate(uintptr_t param) {
        const GmCtlColorPickParam* p = (const GmCtlColorPickParam*)param;
        if (p && p->colors) {
            m_count = p->count < GM_CTL_COLOR_PICK_MAX ? p->count : GM_CTL_COLOR_PICK_MAX;
            for (uint32_t i = 0; i < m_count; ++i)
                m_colors[i] = p->colors[i];
            m_rows = p->rows ? p->rows : 1;
            m_selected = p->initial >= 0 && (uint32_t)p->initial < m_count ? p->initial : -1;
        }
        FrameSetMouseFlags(ThisFrame(), 1, 0);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_BUILD_CONTENT:
            if (wparam)
                Build(*(const FrameBuildContentMsg*)wparam);
            return false;
        case FRAME_MSG_MOUSE_DOWN: {
            const FrameMouseMsg* m = (const FrameMouseMsg*)wparam;
            if (!m)
                return false;
            FrameBox box = FrameGetClientRect(ThisFrame());
            int32_t hit = GmCtlColorPickHit(m_count, m_rows, box.x1 - box.x0, box.y1 - box.y0, m->x, m->y);
            if (hit < 0)
                return false;
            Select(hit);
            FrameNotify(ThisFrame(), GM_CTL_COLOR_PICK_NOTIFY_PICKED, (uintptr_t)hit, 0);
            return false;
        }
        case GM_CTL_COLOR_PICK_MSG_GET: *result = (uint32_t)m_selected; return true;
        case GM_CTL_COLOR_PICK_MSG_SELECT: {
            int32_t index = (int32_t)wparam;
            ASSERT_MSG(index == -1 || (index >= 0 && (uint32_t)index < m_count), "colorIndex < m_colorCount");
            Select(index);
            *result = 0;
            return true;
        }
        default: return false;
        }
    }

private:
    void Select(int32_t index) {
        if (index == m_selected)
            return;
        m_selected = index;
        FrameInvalidate(ThisFrame());
    }

    // The picked swatch stands in a light frame of its own, drawn first so the swatch covers
    // its middle.
    void Build(const FrameBuildContentMsg& msg) {
        if (!(msg.layers & 1))
            return;
        for (uint32_t i = 0; i < m_count; ++i) {
            float rect[4];
            GmCtlColorPickSwatchRect(i, m_count, m_rows, msg.width, msg.height, rect);
            if ((int32_t)i == m_selected) {
                float ring[4] = {rect[0] - RING, rect[1] - RING, rect[2] + RING, rect[3] + RING};
                CtlSetContentColor(ThisFrame(), ring, RING_COLOR, 0, nullptr);
                float inset[4] = {rect[0] + RING, rect[1] + RING, rect[2] - RING, rect[3] - RING};
                CtlSetContentColor(ThisFrame(), inset, GmCtlColorPickSwatchColor(m_colors[i]), 0, nullptr);
                continue;
            }
            CtlSetContentColor(ThisFrame(), rect, GmCtlColorPickSwatchColor(m_colors[i]), 0, nullptr);
        }
    }

    uint32_t m_colors[GM_CTL_COLOR_PICK_MAX] = {};
    uint32_t m_count = 0;
    uint32_t m_rows = 1;
    int32_t m_selected = -1;
};

}  // namespace

void GmCtlColorPickSwatchRect(uint32_t index, uint32_t count, uint32_t rows, float width, float height,
                              float rect[4]) {
    if (!rows)
        rows = 1;
    uint32_t columns = Columns(count, rows);
    if (!columns)
        columns = 1;
    float w = (width - GAP * (float)(columns - 1)) / (float)columns;
    float h = (height - GAP * (float)(rows - 1)) / (float)rows;
    uint32_t column = index % columns, row = index / columns;
    rect[0] = (float)column * (w + GAP);
    rect[2] = rect[0] + w;
    // The first row at the top: y grows upward.
    rect[3] = height - (float)row * (h + GAP);
    rect[1] = rect[3] - h;
}

int32_t GmCtlColorPickHit(uint32_t count, uint32_t rows, float width, float height, float x, float y) {
    for (uint32_t i = 0; i < count; ++i) {
        float rect[4];
        GmCtlColorPickSwatchRect(i, count, rows, width, height, rect);
        if (x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3])
            return (int32_t)i;
    }
    return -1;
}

uint32_t GmCtlColorPickSwatchColor(uint32_t dye) {
    // A mid-red base taken through the dye's hue, saturation and lightness; a dye the colour
    // table leaves unchanged gets a hue of its own, so the swatches still tell apart.
    float hue = (float)(dye % 12) / 12, saturation = 0.6f, lightness = 0.5f;
    const ConstColorRecord* record = dye < ITEM_COLORS ? ConstItemGetMaterialColor(dye, 0) : nullptr;
    if (record && (record->c2 || record->c3 != 0x40)) {
        ColorAdjust adjust;
        ConstColorRecordToAdjust(*record, &adjust);
        hue = adjust.hue / 6.2831853f;
        saturation = Clamp01(0.6f * adjust.saturation);
        lightness = Clamp01((0.5f * adjust.lightness + adjust.brightness - 0.5f) * adjust.contrast + 0.5f);
    }
    float q = lightness < 0.5f ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    float p = 2 * lightness - q;
    float r = HueChannel(p, q, hue + 1.0f / 3), g = HueChannel(p, q, hue), b = HueChannel(p, q, hue - 1.0f / 3);
    auto byte = [](float v) { return (uint32_t)lroundf(Clamp01(v) * 255); };
    return 0xff000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

uint32_t GmCtlColorPickProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CColorPick>(hdr, wparam, lparam);
}
