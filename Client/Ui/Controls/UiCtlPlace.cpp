#include "Client/Ui/Controls/UiCtlPlace.h"

#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrBuild.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t ELEMENT_STYLE_FORCE_EDGE = 0x800;
constexpr uint32_t COLOR_FOCUS = 0xFFFFFF00;
constexpr uint32_t COLOR_HOT = 0xFFFFFFFF;
constexpr uint32_t COLOR_PLAIN = 0xFFC8C8C8;
constexpr uint32_t COLOR_FILL = 0x0F0F0F0F;
constexpr uint32_t TITLE_FORMAT = 64;
constexpr uint32_t CURSOR_MOVE = 1;
constexpr float SIZE_DIFFERENCE_SQ = 64;
constexpr uint32_t FILL_MATERIAL_FLAGS = 0x20003E0;
constexpr uint32_t KEY_DOWN_ARROW = 28;
constexpr uint32_t KEY_LEFT_ARROW = 29;
constexpr uint32_t KEY_RIGHT_ARROW = 30;
constexpr uint32_t KEY_UP_ARROW = 31;

// The zones' square centres, zone 4 first, as fractions of the rectangle.
const float ZONE_POINTS[8][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.5f, 1}, {1, 0.5f}, {0.5f, 0}, {0, 0.5f}};

// A one-pixel frame round rect as four filled strips, which every device draws.
void Outline(uint32_t frame, const float rect[4], uint32_t color) {
    float w = FrameGetUnitsPerPixel();
    HGrMaterial material = GrBuildColorMaterialEx(color, 0x20003E0, 0);
    const float strips[4][4] = {{rect[0], rect[1], rect[2], rect[1] + w},
                                {rect[0], rect[3] - w, rect[2], rect[3]},
                                {rect[0], rect[1], rect[0] + w, rect[3]},
                                {rect[2] - w, rect[1], rect[2], rect[3]}};
    for (const auto& strip : strips)
        FrameSetContentTexture(frame, strip, material, {1, 1}, {0, 0}, 0, nullptr);
    HandleCloseOptional(material);
}

class CPlace;
// The live handles, for the tests' look at their state.
std::vector<CPlace*> s_handles;

class CPlace : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        const UiCtlPlaceParam& param = *(const UiCtlPlaceParam*)createParam;
        m_code = param.elementCode;
        m_pref = param.windowPref;
        s_handles.push_back(this);
        Place();
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, UI_MSG_CUSTOMIZE_END);
        FrameRegisterMessage(frame, UI_MSG_CUSTOMIZE_MODE);
        FrameRegisterMessage(frame, UI_MSG_PREF_WINDOW_CHANGED);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (hdr.msgId) {
        case FRAME_MSG_FRAME_TIME:
            Place();
            return false;
        case FRAME_MSG_BUILD_CONTENT:
            Draw(*(const FrameBuildContentMsg*)wparam);
            return false;
        case FRAME_MSG_HIT_TEST: {
            const FrameHitTestMsg& hit = *(const FrameHitTestMsg*)wparam;
            *hit.result = UiCtlPlaceZone(hit.point, hit.size);
            *result = 0;
            return true;
        }
        case FRAME_MSG_NONCLIENT_STATE: {
            const FrameNcStateMsg& state = *(const FrameNcStateMsg*)wparam;
            if (state.clickElement && state.clickElement != m_zone)
                GrabStart(state.clickElement);
            return false;
        }
        case FRAME_MSG_RECT_CHANGED:
            Follow(*(const FrameRectChangedMsg*)wparam);
            return false;
        case FRAME_MSG_KEY_DOWN: {
            uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
            if (key < KEY_DOWN_ARROW || key > KEY_UP_ARROW)
                return false;
            Nudge(key);
            *result = 1;
            return true;
        }
        case FRAME_MSG_MOVE_END:
        case FRAME_MSG_SIZE_END:
            m_zone = 0;
            Store();
            return false;
        case FRAME_MSG_FOCUS:
            FrameInvalidateLayers(ThisFrame(), FRAME_CONTENT_ALL_LAYERS);
            return false;
        case UI_MSG_CUSTOMIZE_MODE:
            FrameShow(ThisFrame(), wparam != 0);
            return false;
        case UI_MSG_CUSTOMIZE_END:
            FrameDestroy(ThisFrame());
            *result = 0;
            return true;
        case UI_MSG_PREF_WINDOW_CHANGED:
            if (wparam == m_pref && !m_waiting)
                Wait();
            return false;
        default:
            break;
        }
        (void)lparam;
        return false;
    }

    void OnDestroy() { s_handles.erase(std::find(s_handles.begin(), s_handles.end(), this)); }

    bool IsWaiting() const { return m_waiting; }

private:
    uint32_t Element() const { return FrameGetChild(FrameGetParent(ThisFrame()), m_code); }

    uint32_t FlagsFor(uint32_t element, const Vec2& position, const Vec2& size, const Vec2& parentSize) const {
        bool force = FrameTestStyles(element, ELEMENT_STYLE_FORCE_EDGE) != 0;
        return UiCtlPlaceFlags(position, size, parentSize, force);
    }

    void Wait() {
        if (m_waiting)
            return;
        m_waiting = true;
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
    }

    void Place() {
        uint32_t element = Element();
        Vec2 position = {}, size = {}, parentSize = {};
        if (element)
            FrameGetScreenInfo(element, &position, &size, &parentSize, nullptr);
        if (!element || (size.x == 0 && size.y == 0)) {
            Wait();
            return;
        }
        if (m_waiting) {
            m_waiting = false;
            FrameUnregisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
        }
        // The handle's own rect follows at once, so a drag starts from the element.
        m_placing = true;
        FrameSetRectEx(ThisFrame(), position, size, FlagsFor(element, position, size, parentSize));
        m_placing = false;
        FrameInvalidateLayers(ThisFrame(), FRAME_CONTENT_ALL_LAYERS);
    }

    void GrabStart(uint32_t zone) {
        FrameSetFocus(ThisFrame());
        m_zone = zone;
        FrameSetCursor(ThisFrame(), CURSOR_MOVE);
    }

    void Follow(const FrameRectChangedMsg& rect) {
        if (m_waiting || m_placing)
            return;
        uint32_t element = Element();
        if (!element)
            return;
        Vec2 size = FrameGetDesiredSize(element);
        if (size.x == 0)
            size.x = rect.size.x;
        if (size.y == 0)
            size.y = rect.size.y;
        Vec2 position = UiCtlPlaceElementPosition(m_zone, rect.position, rect.size, size);
        FrameSetRectEx(element, position, size, FlagsFor(element, position, size, rect.parentClientSize));
        FrameInvalidateLayers(ThisFrame(), FRAME_CONTENT_ALL_LAYERS);
    }

    void Nudge(uint32_t key) {
        uint32_t element = Element();
        if (!element)
            return;
        float step = FrameGetUnitsPerPixel();
        Vec2 position, size, parentSize;
        FrameGetScreenInfo(element, &position, &size, &parentSize, nullptr);
        Vec2 delta = {0, 0};
        if (key == KEY_DOWN_ARROW)
            delta.y = -step;
        else if (key == KEY_LEFT_ARROW)
            delta.x = -step;
        else if (key == KEY_RIGHT_ARROW)
            delta.x = step;
        else
            delta.y = step;
        Vec2 moved = {position.x + delta.x, position.y + delta.y};
        FrameSetRectEx(element, moved, size, FlagsFor(element, moved, size, parentSize));
        m_placing = true;
        FrameSetRectEx(ThisFrame(), moved, size, FlagsFor(element, moved, size, parentSize));
        m_placing = false;
        StoreElement(element);
    }

    void Store() {
        Place();
        if (uint32_t element = Element())
            StoreElement(element);
    }

    void StoreElement(uint32_t element) {
        FramePlacement placement;
        FrameGetPlacement(element, &placement);
        FramePosition position = {placement.flags, {placement.x1, placement.y1, placement.x2, placement.y2}};
        PrefWindow record;
        PrefWindowFromPosition(m_pref, &position, &record);
        PrefSetWindow(m_pref, &record);
    }

    void Draw(const FrameBuildContentMsg& msg) {
        uint32_t frame = ThisFrame();
        uint32_t element = Element();
        if (!element)
            return;
        Vec2 handlePos, handleSize, elementPos, elementSize;
        FrameGetScreenInfo(frame, &handlePos, &handleSize, nullptr, nullptr);
        FrameGetScreenInfo(element, &elementPos, &elementSize, nullptr, nullptr);
        float rect[4] = {elementPos.x - handlePos.x, elementPos.y - handlePos.y,
                         elementPos.x - handlePos.x + elementSize.x, elementPos.y - handlePos.y + elementSize.y};
        bool focus = FrameHasFocus(frame);
        if (msg.layers & 1) {
            uint32_t color = focus ? COLOR_FOCUS : FrameIsMouseOver(frame) ? COLOR_HOT : COLOR_PLAIN;
            float dx = elementSize.x - handleSize.x, dy = elementSize.y - handleSize.y;
            if (dx * dx + dy * dy > SIZE_DIFFERENCE_SQ) {
                HGrMaterial fill = GrBuildColorMaterialEx(COLOR_FILL, FILL_MATERIAL_FLAGS, 0);
                FrameSetContentTexture(frame, msg.clientRect, fill, {1, 1}, {0, 0}, 0, nullptr);
                HandleCloseOptional(fill);
            }
            Outline(frame, rect, color);
            if (focus)
                for (const auto& point : ZONE_POINTS) {
                    float x = point[0] * msg.width, y = point[1] * msg.height, h = UI_CTL_PLACE_ZONE_SIZE / 2;
                    float square[4] = {x - h, y - h, x + h, y + h};
                    Outline(frame, square, color);
                }
        }
        if (msg.layers & (1u << 3)) {
            const char16_t* title = FrameGetTitle(element);
            if (title && title[0]) {
                float inside[4] = {rect[0] + 1, rect[1] + 1, rect[2] - 1, rect[3] - 1};
                FrameSetContentText(frame, title, -1, inside, TITLE_FORMAT, -1, 0, COLOR_FOCUS, nullptr, nullptr, 3);
            }
        }
    }

    uint32_t m_code = 0;
    uint32_t m_pref = 0;
    uint32_t m_zone = 0;
    bool m_waiting = false;
    bool m_placing = false;
};

}  // namespace

uint32_t UiCtlPlaceZone(const Vec2& point, const Vec2& size) {
    const float half = UI_CTL_PLACE_ZONE_SIZE / 2;
    for (unsigned i = 0; i < 8; ++i) {
        float x = ZONE_POINTS[i][0] * size.x, y = ZONE_POINTS[i][1] * size.y;
        if (fabsf(point.x - x) <= half && fabsf(point.y - y) <= half)
            return FRAME_HIT_TOPLEFT + i;
    }
    if (point.x >= 0 && point.y >= 0 && point.x <= size.x && point.y <= size.y)
        return FRAME_HIT_CAPTION;
    return FRAME_HIT_NONE;
}

Vec2 UiCtlPlaceElementPosition(uint32_t zone, const Vec2& position, const Vec2& size, const Vec2& elementSize) {
    // Dragging a left-side zone moves the left edge: the element stays at the right edge.
    bool keepRight = zone == FRAME_HIT_TOPLEFT || zone == FRAME_HIT_BOTTOMLEFT || zone == FRAME_HIT_LEFT;
    // Dragging a top-side zone moves the top edge: the element stays at the bottom edge.
    bool keepBottom = zone == FRAME_HIT_TOPLEFT || zone == FRAME_HIT_TOPRIGHT || zone == FRAME_HIT_TOP;
    Vec2 out;
    out.x = keepRight ? position.x + size.x - elementSize.x : position.x;
    out.y = keepBottom ? position.y : position.y + size.y - elementSize.y;
    return out;
}

uint32_t UiCtlPlaceFlags(const Vec2& position, const Vec2& size, const Vec2& parentSize, bool forceEdge) {
    return UiPlacementAnchor(position, size, parentSize, forceEdge);
}

uint32_t UiCtlPlaceProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CPlace>(hdr, wparam, lparam);
}

bool IUiCtlPlaceIsWaiting(uint32_t frameId) {
    for (const CPlace* handle : s_handles)
        if (handle->ThisFrame() == frameId)
            return handle->IsWaiting();
    return false;
}
