#include "Client/Ui/UiCardSelect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/UiStartupData.h"
#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrText.h"

#include <cmath>
#include <string>

namespace {

constexpr float PI = 3.14159265f;
constexpr float SETTLED = 0.001f;
constexpr float SCROLL_EDGE = 0.75f;  // the pointer scrolls the row beyond this part of the width

UiCardState NewCard(bool available) {
    UiCardState card = {};
    card.flags = available ? (uint32_t)UI_CARD_FLAG_AVAILABLE : 0u;
    card.fade = {0.2f, 0, 1, 0};
    card.scale = {0.1f, 1, 1, 0};
    return card;
}

}  // namespace

CUiCardSelect::CUiCardSelect(const UiCardSelectParams& params, IUiCardSelectSink* sink)
    : m_params(params), m_sink(sink) {
    ASSERT_MSG(m_params.visibleCards >= 2, "m_params.visibleCards >= 2");
    LayoutPath(1, 1);
}

const UiCardState& CUiCardSelect::Card(uint32_t index) const {
    ASSERT_MSG(index < m_cards.size(), "cardIndex < m_cards.Count()");
    return m_cards[index];
}

void CUiCardSelect::SetScroll(float scroll) {
    m_scroll.current = m_scroll.target = scroll;
    m_scroll.velocity = 0;
}

void CUiCardSelect::AddCard(bool available) {
    m_cards.push_back(NewCard(available));
}

void CUiCardSelect::RemoveAll() {
    m_cards.clear();
    m_selected = -1;
}

void CUiCardSelect::SetAvailable(uint32_t index, bool available) {
    ASSERT_MSG(index < m_cards.size(), "msg.index < m_cards.Count()");
    if (available) {
        m_cards[index].flags |= UI_CARD_FLAG_AVAILABLE;
        return;
    }
    m_cards[index].flags &= ~UI_CARD_FLAG_AVAILABLE;
    if (m_selected != (int32_t)index)
        return;
    // The selection passes on to the next available card; with none it stays.
    uint32_t n = Count();
    for (uint32_t k = 1; k < n; ++k) {
        uint32_t next = (index + k) % n;
        if (m_cards[next].flags & UI_CARD_FLAG_AVAILABLE) {
            Select(next, false);
            return;
        }
    }
}

void CUiCardSelect::Select(uint32_t index, bool activated) {
    ASSERT_MSG(index < m_cards.size(), "cardIndex < m_cards.Count()");
    m_sink->OnCardSound(UI_CARD_SOUND_SELECT);
    m_selected = (int32_t)index;
    m_sink->OnCardNotify(UI_CARD_SELECT_NOTIFY_SELECT, activated ? 1 : 0, index);
    if (activated)
        return;
    for (UiCardState& card : m_cards)
        card.flags &= ~UI_CARD_FLAG_SELECTED;
    m_cards[index].flags |= UI_CARD_FLAG_SELECTED;
    ScrollIntoView();
}

void CUiCardSelect::SelectQuiet(uint32_t index) {
    // -1 selects none.
    ASSERT_MSG(index < m_cards.size() || index == UI_CARD_SELECT_NONE, "cardIndex < m_cards.Count()");
    for (UiCardState& card : m_cards)
        card.flags &= ~UI_CARD_FLAG_SELECTED;
    if (index == UI_CARD_SELECT_NONE) {
        m_selected = -1;
        return;
    }
    m_selected = (int32_t)index;
    m_cards[index].flags |= UI_CARD_FLAG_SELECTED;
    ScrollIntoView();
}

void CUiCardSelect::Step(int32_t direction) {
    int32_t n = (int32_t)Count();
    if (!n)
        return;
    int32_t at = m_selected >= 0 ? m_selected : (direction < 0 ? 0 : n - 1);
    for (int32_t k = 0; k < n; ++k) {
        at = ((at + direction) % n + n) % n;
        if (m_cards[at].flags & UI_CARD_FLAG_AVAILABLE) {
            Select((uint32_t)at, false);
            return;
        }
    }
}

void CUiCardSelect::Press(uint32_t index, bool activating) {
    ASSERT_MSG(index < m_cards.size(), "cardIndex < m_cards.Count()");
    if (m_cards[index].flags & UI_CARD_FLAG_AVAILABLE)
        Select(index, activating);
    else
        m_sink->OnCardNotify(UI_CARD_SELECT_NOTIFY_UNAVAILABLE, index, 0);
}

void CUiCardSelect::RestartTurnIn() {
    for (UiCardState& card : m_cards) {
        card.fade.current = 0;
        card.fade.target = 1;
        card.fade.velocity = 0;
        card.flags &= ~UI_CARD_FLAG_FADED_IN;
    }
    m_fadeClock = 0;
    m_framesSinceRestart = 0;
}

float CUiCardSelect::Position(uint32_t index) const {
    float n = (float)Count(), v = (float)m_params.visibleCards;
    return 0.5f - (n - 1) * 0.5f / (v - 1) + (float)index / (v - 1) + m_scroll.current;
}

bool CUiCardSelect::InView(uint32_t index) const {
    float p = Position(index);
    return p >= 0 && p <= 1;
}

void CUiCardSelect::ScrollIntoView() {
    if (m_selected < 0)
        return;
    int32_t first = -1;
    for (uint32_t i = 0; i < Count() && first < 0; ++i)
        if (InView(i))
            first = (int32_t)i;
    if (first < 0)
        first = 0;
    // Positions are linear in the index, so cards past the end still have a place to aim at.
    float v = (float)m_params.visibleCards;
    float p = Position((uint32_t)m_selected);
    auto place = [&](float index) { return Position(0) + index / (v - 1); };
    if (p > 0.9f)
        m_scroll.target = m_scroll.current - (p - place((float)first + v - 3));
    else if (p < 0.1f)
        m_scroll.target = m_scroll.current - (p - place((float)first + 1));
}

bool CUiCardSelect::ScrollSettled() const {
    return std::fabs(m_scroll.current - m_scroll.target) < SETTLED;
}

void CUiCardSelect::AnalogueScroll(float d, bool mouseOver) {
    if (!mouseOver || !ScrollSettled())
        return;
    SetScroll(m_scroll.current + d * (-0.013333334f / (float)m_params.visibleCards));
}

void CUiCardSelect::ClampScroll() {
    float n = (float)Count(), v = (float)m_params.visibleCards;
    float e = ((n - 1) * 0.5f - (0.5f * v - 2)) / (v - 1);
    if (e >= 0 && n > v - 2) {
        // A target beyond the end stops there; a scroll beyond it is held at the end.
        m_scroll.target = std::fmax(-e, std::fmin(e, m_scroll.target));
        if (m_scroll.current < -e || m_scroll.current > e)
            SetScroll(std::fmax(-e, std::fmin(e, m_scroll.current)));
    } else {
        m_scroll.current = m_scroll.target = 0;
    }
}

void CUiCardSelect::Animate(float dt, const UiCardPointer& pointer) {
    uint32_t n = Count();
    bool firstFrame = m_framesSinceRestart == 0;
    if (m_framesSinceRestart < 2)
        ++m_framesSinceRestart;
    else
        m_fadeClock += dt;
    for (uint32_t i = 0; i < n; ++i) {
        float start = n > 1 ? 0.5f * (float)i / (float)(n - 1) : 0;
        if (m_fadeClock - start <= 0 || (n == 1 && m_fadeClock <= 0))
            continue;
        UiCardState& card = m_cards[i];
        MathSmoothDamp1(&card.fade, dt);
        if (!(card.flags & UI_CARD_FLAG_FADED_IN)) {
            card.flags |= UI_CARD_FLAG_FADED_IN;
            m_sink->OnCardSound(UI_CARD_SOUND_TURN_IN);
        }
    }

    MathSmoothDamp1(&m_scroll, dt);
    float v = (float)m_params.visibleCards;
    if (pointer.hovered && ScrollSettled()) {
        float step = 0;
        if (pointer.x < -SCROLL_EDGE)
            step = std::pow((-SCROLL_EDGE - pointer.x) * 4, 2.0f) * (8 / v) * dt;
        else if (pointer.x > SCROLL_EDGE)
            step = -std::pow((pointer.x - SCROLL_EDGE) * 4, 2.0f) * (8 / v) * dt;
        if (step != 0)
            SetScroll(m_scroll.current + step);
    }
    ClampScroll();

    for (uint32_t i = 0; i < n; ++i) {
        UiCardState& card = m_cards[i];
        if (!InView(i)) {
            card.flags &= ~UI_CARD_FLAG_DRAWN;
            continue;
        }
        if (card.fade.current > 0)
            card.flags |= UI_CARD_FLAG_DRAWN;
        else
            card.flags &= ~UI_CARD_FLAG_DRAWN;
        card.scale.target = (card.flags & UI_CARD_FLAG_SELECTED)      ? 1.2f
                            : (card.flags & UI_CARD_FLAG_HIGHLIGHTED) ? 1.1f
                                                                      : 1.0f;
        MathSmoothDamp1(&card.scale, dt);
        card.shinePhase = std::fmod(card.shinePhase + dt / 2, 1.0f);
    }

    for (uint32_t i = 0; i < n; ++i) {
        UiCardState& card = m_cards[i];
        bool hovered = pointer.hovered && pointer.hitCard == (int32_t)i && InView(i);
        bool highlighted = hovered || m_selected == (int32_t)i;
        if (highlighted == ((card.flags & UI_CARD_FLAG_HIGHLIGHTED) != 0))
            continue;
        card.flags ^= UI_CARD_FLAG_HIGHLIGHTED;
        m_sink->OnCardNotify(UI_CARD_SELECT_NOTIFY_HIGHLIGHT, hovered ? 1 : 0, i);
        if (!firstFrame)
            m_sink->OnCardSound(UI_CARD_SOUND_HIGHLIGHT);
        if (pointer.buttonDown && hovered && m_selected != (int32_t)i && (card.flags & UI_CARD_FLAG_AVAILABLE))
            Select(i, false);
    }
}

void CUiCardSelect::LayoutPath(float w, float h) {
    float a = h > 0 ? w / h : 1;
    float b = 1.2f * m_params.cardHeight;
    if (2 / a > b) {
        m_halfWidth = 2;
        m_fov = 1.308997f;
    } else {
        m_halfWidth = a * b;
        m_fov = 2 * std::atan(0.3836635f * a * b);
    }
    float f = (m_params.cardWidth + m_halfWidth) / 2;
    m_points.clear();
    int32_t v = m_params.visibleCards;
    if (v == 2) {
        // Two cards: a straight path through the middle.
        m_points.push_back({-f, 0, m_params.middleDepth});
        m_points.push_back({f, 0, m_params.middleDepth});
        return;
    }
    for (int32_t k = 0; k <= v - 2; ++k) {
        float angle = (float)k / (float)(v - 2) * PI;
        m_points.push_back({-f * std::cos(angle), 0,
                            (m_params.middleDepth - m_params.endDepth) * f * std::sin(angle) + m_params.endDepth});
    }
}

void CUiCardSelect::PathPlace(float t, Vec3* place, Vec3* direction) const {
    ASSERT_MSG(t >= 0.0f && t <= 1.0f, "t >= 0.0f && t <= 1.0f");
    int32_t m = (int32_t)m_points.size();
    if (m < 2) {
        *place = m_points[0];
        *direction = {1, 0, 0};
        return;
    }
    float at = t * (float)(m - 1);
    int32_t i1 = (int32_t)std::floor(at);
    if (i1 > m - 2)
        i1 = m - 2;
    float u = at - (float)i1;
    auto point = [&](int32_t k) { return m_points[k < 0 ? 0 : (k >= m ? m - 1 : k)]; };
    Vec3 p0 = point(i1 - 1), p1 = point(i1), p2 = point(i1 + 1), p3 = point(i1 + 2);
    // Catmull-Rom: q(u) = 0.5 (2 p1 + (p2 - p0) u + (2 p0 - 5 p1 + 4 p2 - p3) u^2 + (3 p1 - p0 - 3 p2 + p3) u^3).
    auto eval = [&](float p0c, float p1c, float p2c, float p3c, float* value, float* slope) {
        float b = p2c - p0c, c = 2 * p0c - 5 * p1c + 4 * p2c - p3c, d = 3 * p1c - p0c - 3 * p2c + p3c;
        *value = 0.5f * (2 * p1c + b * u + c * u * u + d * u * u * u);
        *slope = 0.5f * (b + 2 * c * u + 3 * d * u * u);
    };
    eval(p0.x, p1.x, p2.x, p3.x, &place->x, &direction->x);
    eval(p0.y, p1.y, p2.y, p3.y, &place->y, &direction->y);
    eval(p0.z, p1.z, p2.z, p3.z, &place->z, &direction->z);
    float length = std::sqrt(direction->x * direction->x + direction->y * direction->y + direction->z * direction->z);
    if (length < 1e-8f)
        *direction = {1, 0, 0};
}

namespace {

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalised(const Vec3& v) {
    float length = std::sqrt(Dot(v, v));
    return length > 1e-8f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{1, 0, 0};
}

Vec3 Along(const Vec3& base, const Vec3& axis, float k) {
    return {base.x + axis.x * k, base.y + axis.y * k, base.z + axis.z * k};
}

constexpr float PICK_TOLERANCE = 0.01f;

}  // namespace

bool CUiCardSelect::CardFrame(uint32_t index, Vec3* centre, Vec3 axes[3]) const {
    ASSERT_MSG(index < m_cards.size(), "cardIndex < m_cards.Count()");
    if (!InView(index))
        return false;
    const UiCardState& card = m_cards[index];
    Vec3 direction;
    PathPlace(Position(index), centre, &direction);
    Vec3 x = Normalised(direction);
    Vec3 up = {0, 1, 0};
    Vec3 z = Normalised(Cross(x, up));
    Vec3 y = Cross(z, x);
    // Edge-on before the turn-in, facing the viewer after it.
    float angle = (card.fade.current - 1) * PI / 2;
    float c = std::cos(angle), s = std::sin(angle);
    Vec3 swungY = {y.x * c + z.x * s, y.y * c + z.y * s, y.z * c + z.z * s};
    Vec3 swungZ = {z.x * c - y.x * s, z.y * c - y.y * s, z.z * c - y.z * s};
    float k = card.scale.current;
    axes[0] = {x.x * k, x.y * k, x.z * k};
    axes[1] = {swungY.x * k, swungY.y * k, swungY.z * k};
    axes[2] = swungZ;
    return true;
}

int32_t CUiCardSelect::Pick(float x, float y, float aspect) const {
    float tangent = std::tan(m_fov / 2);
    Vec3 eye = {0, 0, -UI_CARD_SELECT_EYE_DISTANCE};
    Vec3 ray = Normalised({x * tangent, y * tangent / (aspect > 0 ? aspect : 1), 1});
    int32_t best = -1;
    float nearest = 1e30f;
    for (uint32_t i = 0; i < Count(); ++i) {
        Vec3 centre, axes[3];
        if (!CardFrame(i, &centre, axes))
            continue;
        float facing = Dot(ray, axes[2]);
        if (std::fabs(facing) < 1e-6f)
            continue;
        Vec3 toCentre = {centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
        float t = Dot(toCentre, axes[2]) / facing;
        if (t <= 0 || t >= nearest)
            continue;
        Vec3 hit = Along(eye, ray, t);
        Vec3 offset = {hit.x - centre.x, hit.y - centre.y, hit.z - centre.z};
        float lengthX = std::sqrt(Dot(axes[0], axes[0])), lengthY = std::sqrt(Dot(axes[1], axes[1]));
        float u = Dot(offset, axes[0]) / lengthX, v = Dot(offset, axes[1]) / lengthY;
        if (std::fabs(u) <= m_params.cardWidth / 2 * lengthX + PICK_TOLERANCE &&
            std::fabs(v) <= m_params.cardHeight / 2 * lengthY + PICK_TOLERANCE) {
            nearest = t;
            best = (int32_t)i;
        }
    }
    return best;
}

bool CUiCardSelect::CaptionBox(float w, float h, float* boxWidth, float* boxHeight, float* scale) const {
    float depth = m_params.middleDepth + UI_CARD_SELECT_EYE_DISTANCE;
    float tangent = std::tan(m_fov / 2);
    if (w <= 0 || h <= 0 || depth <= 1e-6f || tangent <= 1e-6f || m_params.textScale <= 0)
        return false;
    // The projection keeps units square: a card unit spans as much of the width as the height.
    float perUnit = w / 2 / depth / tangent;
    *boxWidth = m_params.cardWidth * 0.875f * perUnit / m_params.textScale;
    *boxHeight = m_params.cardHeight * 0.875f * perUnit / m_params.textScale;
    *scale = m_params.textScale / perUnit;
    return true;
}

bool CUiCardSelect::ProjectCentre(uint32_t index, float aspect, float* x, float* y) const {
    Vec3 centre, axes[3];
    if (!CardFrame(index, &centre, axes))
        return false;
    // The inverse of Pick's ray: the eye looks along +z from -UI_CARD_SELECT_EYE_DISTANCE.
    float depth = centre.z + UI_CARD_SELECT_EYE_DISTANCE;
    float tangent = std::tan(m_fov / 2);
    if (depth <= 1e-6f || tangent <= 1e-6f)
        return false;
    *x = centre.x / depth / tangent;
    *y = centre.y / depth * (aspect > 0 ? aspect : 1) / tangent;
    return true;
}

int32_t CUiCardSelect::PointerTarget(float x, float aspect, float* targetX, float* targetY) const {
    int32_t best = -1;
    float nearest = 1e30f;
    for (uint32_t i = 0; i < Count(); ++i) {
        float p = Position(i);
        float px, py;
        if (p < 0.1f || p > 0.9f || !ProjectCentre(i, aspect, &px, &py))
            continue;
        if (std::fabs(px - x) < nearest) {
            nearest = std::fabs(px - x);
            best = (int32_t)i;
            *targetX = px;
            *targetY = py;
        }
    }
    return best;
}

int32_t CUiCardSelect::FlickTarget(float x, float dirX, float aspect, float* targetX, float* targetY) const {
    int32_t best = -1;
    float nearest = 1e30f;
    for (uint32_t i = 0; i < Count(); ++i) {
        float p = Position(i);
        float px, py;
        if (p < 0.1f || p > 0.9f || !ProjectCentre(i, aspect, &px, &py))
            continue;
        float ahead = (px - x) * dirX;
        if (ahead > 1e-4f && ahead < nearest) {
            nearest = ahead;
            best = (int32_t)i;
            *targetX = px;
            *targetY = py;
        }
    }
    return best;
}

// The shared card body.

namespace {

constexpr uint32_t BODY_TEXTURE = 164307;
constexpr uint32_t GLOW_SIZE = 32;
constexpr uint32_t BODY_MATERIAL_FLAGS = 384;
constexpr uint32_t BODY_SORT = 1;
// The card mesh's own extent, which the body is stretched from to the card's size.
constexpr float BODY_WIDTH = 0.389176f;
constexpr float BODY_HEIGHT = 0.387435f;

uint32_t s_cardCount;
HGrModel s_bodyModel;

// A soft grey spot, brightest in the middle, that lights the body's second layer.
HGrTexture MakeGlowTexture() {
    static uint32_t texels[GLOW_SIZE * GLOW_SIZE];
    for (uint32_t j = 0; j < GLOW_SIZE; ++j) {
        for (uint32_t i = 0; i < GLOW_SIZE; ++i) {
            float x = ((float)i / GLOW_SIZE - 0.5f) * 2, y = ((float)j / GLOW_SIZE - 0.5f) * 2;
            float fall = std::fmax(0.0f, 1 - std::sqrt(x * x + y * y));
            uint32_t v = (uint32_t)(200 * fall * fall);
            texels[j * GLOW_SIZE + i] = 0xFF000000u | (v << 16) | (v << 8) | v;
        }
    }
    void* levels[1] = {texels};
    return GrTextureCreate(levels, GR_FORMAT_ARGB_8888, {GLOW_SIZE, GLOW_SIZE}, 1, 0x10);
}

HGrModel MakeBodyModel() {
    HGrGeoset geoset = GrGeosetCreateGrouped(UI_CARD_MESH_VERTEX_COUNT, UI_CARD_MESH_FVF, UI_CARD_MESH_VERTICES,
                                             UI_CARD_MESH_INDEX_COUNT, UI_CARD_MESH_INDICES, UI_CARD_MESH_GROUPS,
                                             nullptr, 0, nullptr, 0);
    if (!geoset)
        return nullptr;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, BODY_TEXTURE);
    HGrTexture textures[2] = {GrTextureCreateFromFile(path, 0), MakeGlowTexture()};
    const uint32_t ops[2] = {0, 3};
    const uint32_t flags[2] = {0x64, 0xE00};
    HGrMaterial material = GrMaterialCreate(2, textures, ops, flags, nullptr, nullptr, BODY_MATERIAL_FLAGS, BODY_SORT);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleCloseOptional(material);
    HandleCloseOptional(textures[0]);
    HandleCloseOptional(textures[1]);
    return model;
}

// The card's picture: one quad over the picture rectangle just in front of the body.
HGrModel MakePictureModel(const UiCardSelectParams& params, const UiCardSelectAddMsg& msg) {
    float w = params.cardWidth * 0.875f / 2, h = params.cardHeight * 0.875f / 2;
    struct Vertex {
        float x, y, z, u, v;
    };
    const Vertex vertices[4] = {
        {-w, -h, -0.005f, msg.u0, msg.v1}, {w, -h, -0.005f, msg.u1, msg.v1},
        {w, h, -0.005f, msg.u1, msg.v0}, {-w, h, -0.005f, msg.u0, msg.v0},
    };
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    HGrGeoset geoset = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 6, indices, 0);
    if (!geoset)
        return nullptr;
    HGrMaterial material = msg.material ? (HGrMaterial)msg.material : GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    if (!msg.material)
        HandleCloseOptional(material);
    return model;
}

constexpr uint32_t BORDER_TEXTURE = 164397;
constexpr float BORDER_WIDTH = 0.0234375f;
constexpr float BORDER_DEPTH = -0.015f;
constexpr uint32_t BORDER_SORT = 15;
constexpr uint32_t BORDER_LAYER_FLAGS = 0x300;
constexpr uint32_t SHINE_LAYER_FLAG = 0x800;

}  // namespace

void UiCardBorderBand(float halfWidth, float halfHeight, float v0, float v1,
                      float vertices[UI_CARD_BORDER_VERTICES * 5], uint16_t indices[UI_CARD_BORDER_INDICES]) {
    // Corners counter-clockwise from the bottom left, the first again at the end so that u can
    // run 0 .. 1 round the band without wrapping back.
    const float cx[5] = {-1, 1, 1, -1, -1}, cy[5] = {-1, -1, 1, 1, -1};
    for (uint32_t k = 0; k < 5; ++k) {
        float* outer = vertices + k * 10;
        float* in = outer + 5;
        outer[0] = cx[k] * halfWidth;
        outer[1] = cy[k] * halfHeight;
        in[0] = cx[k] * (halfWidth - BORDER_WIDTH);
        in[1] = cy[k] * (halfHeight - BORDER_WIDTH);
        outer[2] = in[2] = BORDER_DEPTH;
        outer[3] = in[3] = (float)k * 0.25f;
        outer[4] = v0;
        in[4] = v1;
    }
    for (uint16_t k = 0; k < 4; ++k) {
        uint16_t o0 = (uint16_t)(2 * k), i0 = (uint16_t)(o0 + 1), o1 = (uint16_t)(o0 + 2), i1 = (uint16_t)(o0 + 3);
        const uint16_t quad[6] = {o0, i1, o1, o0, i0, i1};
        for (uint32_t q = 0; q < 6; ++q)
            indices[k * 6 + q] = quad[q];
    }
}

namespace {

// The border: the frame band (submodel 0) and the shine band over it (submodel 1), whose
// texture slides along the band by the card's shine phase.
HGrModel MakeBorderModel(const UiCardSelectParams& params) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, BORDER_TEXTURE);
    HGrTexture texture = GrTextureCreateFromFile(path, 32);
    float w = params.cardWidth * 0.875f / 2, h = params.cardHeight * 0.875f / 2;
    HGrGeoset geosets[2] = {};
    HGrMaterial materials[2] = {};
    for (uint32_t band = 0; band < 2; ++band) {
        float vertices[UI_CARD_BORDER_VERTICES * 5];
        uint16_t indices[UI_CARD_BORDER_INDICES];
        UiCardBorderBand(w, h, band ? 0.0f : 0.5f, band ? 0.5f : 1.0f, vertices, indices);
        geosets[band] = GrGeosetCreate(UI_CARD_BORDER_VERTICES, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices,
                                       UI_CARD_BORDER_INDICES, indices, 0);
        const uint32_t op = 3, flags = BORDER_LAYER_FLAGS | (band ? SHINE_LAYER_FLAG : 0);
        const int32_t transform = band ? 0 : -1;
        materials[band] = GrMaterialCreate(1, &texture, &op, &flags, nullptr, &transform, 0, BORDER_SORT);
    }
    HGrModel model = geosets[0] && geosets[1] ? GrModelCreate(2, geosets, materials, nullptr, nullptr) : nullptr;
    for (uint32_t band = 0; band < 2; ++band) {
        HandleCloseOptional(geosets[band]);
        HandleCloseOptional(materials[band]);
    }
    HandleCloseOptional(texture);
    return model;
}

// The shine's texture slid along the band by phase.
void SetShinePhase(HGrModel border, float phase) {
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {phase, 0, 0});
    GrModelSetTextureTransform(border, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

// A card's own instance of the body; null when the body could not be made (logged there).
HGrModel CardBodyAddRef() {
    if (!s_cardCount++)
        s_bodyModel = MakeBodyModel();
    return s_bodyModel ? GrModelClone(s_bodyModel) : nullptr;
}

void CardBodyRelease(HGrModel instance) {
    ASSERT_MSG(s_cardCount, "s_cardCount");
    HandleCloseOptional(instance);
    if (!--s_cardCount && s_bodyModel) {
        HandleClose(s_bodyModel);
        s_bodyModel = nullptr;
    }
}

}  // namespace

uint32_t UiCardSelectBodyCount() {
    return s_cardCount;
}

bool UiCardSelectBodyExists() {
    return s_bodyModel != nullptr;
}

// The window.

namespace {

// A card's caption: its coded text, the decoded one, its models and how it is laid out.
struct Caption {
    std::u16string coded;
    std::u16string text;
    bool stacked = false;
    bool decoded = false;
    bool pending = false;  // decoded before the control had a size
    TArray<HGrModel> models{4};
    float offsetY = 0;     // the laid-out text's place on the card, caption units
    bool rotated = false;
};

class CCardSelectWindow : public UiCtlInstance, public IUiCardSelectSink {
public:
    // Clipped, so that the frame system gives it its 3-D pass.
    static void OnClassCreate(const FrameClassCreate& create) { *create.style |= FRAME_STYLE_CLIP; }
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void OnFrameCreate(uintptr_t wparam) override {
        const UiCardSelectParams* params = *(const UiCardSelectParams* const*)wparam;
        ASSERT_MSG(params, "msg.createParam");
        m_select = new CUiCardSelect(*params, this);
        uint32_t frame = ThisFrame();
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        FrameRegisterMessage(frame, FRAME_MSG_PREPARE);
        for (uint32_t key = UI_CARD_SELECT_KEY_FIRST; key <= UI_CARD_SELECT_KEY_LAST; ++key)
            FrameRegisterKey(frame, key, 4);
        FrameSetGamepadFlags(frame, 184, 0);
        FrameGamepadSetValue(frame, -40);
        FrameSetMouseFlags(frame, 64, 0);
        FrameEnableRender3d(frame, true);
    }
    void OnFrameDestroy() override {
        ReleaseCaptions();
        ReleaseBodies();
        delete m_select;
        m_select = nullptr;
    }
    void ReleaseBodies() {
        for (HGrModel body : m_bodies)
            CardBodyRelease(body);
        m_bodies.clear();
        for (HGrModel picture : m_pictures)
            HandleCloseOptional(picture);
        m_pictures.clear();
        for (HGrModel border : m_borders)
            HandleCloseOptional(border);
        m_borders.clear();
    }
    void ReleaseCaptions() {
        for (Caption& caption : m_captions)
            ClearModels(caption);
        m_captions.clear();
    }
    static void ClearModels(Caption& caption) {
        for (uint32_t k = 0; k < caption.models.Count(); ++k)
            HandleCloseOptional(caption.models[k]);
        caption.models.Clear();
    }
    void Decode(uint32_t index) {
        Caption& caption = m_captions[index];
        caption.decoded = false;
        ClearModels(caption);
        if (caption.coded.empty())
            return;
        FrameDecodeText(ThisFrame(), caption.coded.c_str(), (int32_t)index);
    }
    // A new language: every caption decoded again.
    void OnFrameMsg76(uintptr_t) override {
        for (uint32_t i = 0; i < m_captions.size(); ++i)
            Decode(i);
    }
    void OnFrameText(uintptr_t wparam) override {
        const FrameTextDecoded* decoded = (const FrameTextDecoded*)wparam;
        if (!decoded || decoded->index < 0 || (uint32_t)decoded->index >= m_captions.size())
            return;
        Caption& caption = m_captions[(uint32_t)decoded->index];
        caption.text = decoded->text ? decoded->text : u"";
        caption.decoded = true;
        LayCaption((uint32_t)decoded->index);
    }
    // The caption's text models: centred under the picture, or stacked along the card (one
    // character a line in language 7, else turned to run up the card's side).
    void LayCaption(uint32_t index) {
        if (index >= m_captions.size())
            return;
        Caption& caption = m_captions[index];
        ClearModels(caption);
        if (!caption.decoded || caption.text.empty())
            return;
        if (m_boxWidth <= 0 || m_boxHeight <= 0) {
            caption.pending = true;
            return;
        }
        caption.pending = false;
        uint32_t colour = (m_select->Card(index).flags & UI_CARD_FLAG_AVAILABLE) ? 0xFFFFFFFF : 0xFFA0A0A0;
        caption.rotated = false;
        if (!caption.stacked) {
            const float rect[4] = {-m_boxWidth / 2, -m_boxHeight, m_boxWidth / 2, 0};
            FrameBuildTextModels(ThisFrame(), caption.text.c_str(), -1, rect, FRAME_TEXT_CENTER,
                                 FRAME_TEXT_STYLE_DEFAULT, 0, colour, nullptr, &caption.models);
            caption.offsetY = -0.46875f * m_boxHeight;
            return;
        }
        if (UiLanguageIsSeven(UiLanguageGet(LANGUAGE_USE_TEXT))) {
            std::u16string lines;
            for (char16_t c : caption.text) {
                if (!lines.empty())
                    lines += u'\n';
                lines += c;
            }
            const float rect[4] = {-m_boxWidth / 2, -1e6f, m_boxWidth / 2, 0};
            float size[2];
            FrameMeasureText(size, ThisFrame(), lines.c_str(), -1, rect, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT,
                             0, nullptr);
            FrameBuildTextModels(ThisFrame(), lines.c_str(), -1, rect, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT, 0,
                                 colour, nullptr, &caption.models);
            caption.offsetY = size[1] / 2;
            return;
        }
        // Along the card: laid across the card's height, then turned a quarter.
        const float rect[4] = {-m_boxHeight / 2, -m_boxWidth, m_boxHeight / 2, 0};
        float size[2];
        FrameMeasureText(size, ThisFrame(), caption.text.c_str(), -1, rect, FRAME_TEXT_CENTER,
                         FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
        FrameBuildTextModels(ThisFrame(), caption.text.c_str(), -1, rect, FRAME_TEXT_CENTER, FRAME_TEXT_STYLE_DEFAULT,
                             0, colour, nullptr, &caption.models);
        caption.offsetY = size[1] / 2;
        caption.rotated = true;
    }
    // A caption's models on its card: text units scaled to card units just before the picture.
    void PlaceCaption(const Caption& caption, const Vec3& centre, const Vec3 axes[3]) {
        float s = m_captionScale;
        Vec3 colX, colY;
        Vec3 origin;
        if (caption.rotated) {
            // Turned by -pi/2: the text's x runs down the card, its y across it; the text's
            // middle line sits on the card's middle.
            colX = {-axes[1].x * s, -axes[1].y * s, -axes[1].z * s};
            colY = {axes[0].x * s, axes[0].y * s, axes[0].z * s};
            float shift = caption.offsetY * s;
            origin = {centre.x + axes[0].x * shift, centre.y + axes[0].y * shift, centre.z + axes[0].z * shift};
        } else {
            colX = {axes[0].x * s, axes[0].y * s, axes[0].z * s};
            colY = {axes[1].x * s, axes[1].y * s, axes[1].z * s};
            float shift = caption.offsetY * s;
            origin = {centre.x + axes[1].x * shift, centre.y + axes[1].y * shift, centre.z + axes[1].z * shift};
        }
        constexpr float CAPTION_DEPTH = -0.02f;  // in front of the picture and its border
        origin = {origin.x + axes[2].x * CAPTION_DEPTH, origin.y + axes[2].y * CAPTION_DEPTH,
                  origin.z + axes[2].z * CAPTION_DEPTH};
        GrMatrix m;
        GrMatrixSetRows(&m, {colX.x, colY.x, axes[2].x, origin.x}, {colX.y, colY.y, axes[2].y, origin.y},
                        {colX.z, colY.z, axes[2].z, origin.z});
        GrTransformLoadMatrix(GR_TRANSFORM_WORLD, m);
        for (uint32_t k = 0; k < caption.models.Count(); ++k) {
            GrModelSetTransform(caption.models[k], 0);
            m_drawList.Add(caption.models[k]);
        }
    }
    // The drawn cards' models placed on the path, picture first, after a depth clear.
    void OnFrameRender3d(uintptr_t) override {
        m_drawList.Clear();
        for (uint32_t i = 0; i < m_select->Count(); ++i) {
            if (!(m_select->Card(i).flags & UI_CARD_FLAG_DRAWN))
                continue;
            Vec3 centre, axes[3];
            if (!m_select->CardFrame(i, &centre, axes))
                continue;
            if (HGrModel picture = m_pictures[i]) {
                Place(centre, axes, 1, 1);
                GrModelSetTransform(picture, 0);
                m_drawList.Add(picture);
            }
            if (i < m_captions.size() && m_captions[i].models.Count())
                PlaceCaption(m_captions[i], centre, axes);
            // The border shows round the last selected card, activated or not.
            if (HGrModel border = m_borders[i]; border && (int32_t)i == m_select->Selected()) {
                Place(centre, axes, 1, 1);
                GrModelSetTransform(border, 0);
                SetShinePhase(border, m_select->Card(i).shinePhase);
                m_drawList.Add(border);
            }
            if (HGrModel body = m_bodies[i]) {
                const UiCardSelectParams& p = m_select->Params();
                Place(centre, axes, p.cardWidth / BODY_WIDTH, p.cardHeight / BODY_HEIGHT);
                GrModelSetTransform(body, 0);
                m_drawList.Add(body);
            }
        }
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        if (!m_drawList.Count())
            return;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -UI_CARD_SELECT_EYE_DISTANCE}, {0, 0, 0}, {0, 1, 0});
        FrameSetProjection(ThisFrame(), m_select->FieldOfView(), 100, 0);
        GrModelSetFrustums(m_drawList.Count(), m_drawList.Ptr());
        GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
        GrDeviceRenderModels(nullptr, m_drawList.Count(), m_drawList.Ptr(), 0);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }
    static void Place(const Vec3& centre, const Vec3 axes[3], float sx, float sy) {
        GrMatrix m;
        GrMatrixSetRows(&m, {axes[0].x * sx, axes[1].x * sy, axes[2].x, centre.x},
                        {axes[0].y * sx, axes[1].y * sy, axes[2].y, centre.y},
                        {axes[0].z * sx, axes[1].z * sy, axes[2].z, centre.z});
        GrTransformLoadMatrix(GR_TRANSFORM_WORLD, m);
    }
    void OnFrameKeyDown(uintptr_t wparam) override {
        uint32_t key = ((const FrameKeyDownMsg*)wparam)->key;
        if (key == 30 || key == 31)
            m_select->Step(+1);
        else if (key == 28 || key == 29)
            m_select->Step(-1);
    }
    void OnFrameMouseMove(uintptr_t wparam) override {
        const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
        m_buttonDown = (msg->buttonState & 2) != 0;
        Point(*msg, &m_pointerX, &m_pointerY);
        m_hitCard = m_select->Pick(m_pointerX, m_pointerY, Aspect());
    }
    void OnFrameMsg36(uintptr_t wparam) override {
        const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
        float x, y;
        Point(*msg, &x, &y);
        int32_t card = m_select->Pick(x, y, Aspect());
        if (card >= 0)
            m_select->Press((uint32_t)card, (msg->flags & 3) != 0);
    }
    // A sideways flick moves a gamepad's pointer to the next card's centre that way; the
    // flick is taken whenever it runs sideways.
    void OnFlick(const FrameGamepadFlickMsg& msg, uint32_t* handled) {
        if (msg.dirX == 0 || m_width <= 0 || m_height <= 0)
            return;
        *handled = 1;
        float x, y;
        if (m_select->FlickTarget(msg.x / m_width * 2 - 1, msg.dirX, Aspect(), &x, &y) < 0)
            return;
        FrameGamepadSetPointerPos(FrameMapPoint(ThisFrame(), {(x + 1) / 2 * m_width, (y + 1) / 2 * m_height}, 0));
    }
    // A gamepad's pointer lands on the centre of the card nearest it across the control.
    void OnFrameMsg19(uintptr_t wparam, uintptr_t lparam) override {
        const Vec2* hot = (const Vec2*)wparam;
        FrameGamepadQuery* query = (FrameGamepadQuery*)lparam;
        if (!hot || !query || m_width <= 0 || m_height <= 0)
            return;
        float x, y;
        if (m_select->PointerTarget(hot->x / m_width * 2 - 1, Aspect(), &x, &y) < 0)
            return;
        query->x = (x + 1) / 2 * m_width;
        query->y = (y + 1) / 2 * m_height;
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg* msg = (const FrameLayoutMsg*)wparam;
        m_width = msg->clientWidth;
        m_height = msg->clientHeight;
        m_select->LayoutPath(m_width, m_height);
        float boxWidth = 0, boxHeight = 0, scale = 0;
        if (!m_select->CaptionBox(m_width, m_height, &boxWidth, &boxHeight, &scale))
            return;
        bool changed = boxWidth != m_boxWidth || boxHeight != m_boxHeight;
        m_boxWidth = boxWidth;
        m_boxHeight = boxHeight;
        m_captionScale = scale;
        for (uint32_t i = 0; i < m_captions.size(); ++i)
            if (m_captions[i].pending || (changed && m_captions[i].decoded))
                LayCaption(i);
    }
    void OnFramePrepare(uintptr_t wparam) override {
        float dt = wparam ? *(const float*)wparam : 0;
        UiCardPointer pointer = {FrameIsMouseOver(ThisFrame()), m_pointerX, m_buttonDown, m_hitCard};
        m_select->Animate(dt, pointer);
    }
    void OnFrameMouse48(uintptr_t wparam) override {
        m_select->AnalogueScroll(((const FrameMouseMsg*)wparam)->amount, FrameIsMouseOver(ThisFrame()));
    }

    void OnCardNotify(uint32_t code, uint32_t first, uint32_t second) override {
        if (code == UI_CARD_SELECT_NOTIFY_UNAVAILABLE) {
            FrameNotify(ThisFrame(), code, first, 0);
            return;
        }
        UiCardSelectNotifyData data = {first, second};
        FrameNotify(ThisFrame(), code, (uintptr_t)&data, 0);
    }
    void OnCardSound(uint32_t fileId) override {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        UiPlaySound(path, false);
    }

    // The pointer in the control's normalised space, -1 .. 1 across each side.
    void Point(const FrameMouseMsg& msg, float* x, float* y) const {
        *x = m_width > 0 ? msg.x / m_width * 2 - 1 : 0;
        *y = m_height > 0 ? msg.y / m_height * 2 - 1 : 0;
    }
    float Aspect() const { return m_width > 0 && m_height > 0 ? m_width / m_height : 1; }

    CUiCardSelect* m_select = nullptr;
    std::vector<Caption> m_captions;
    float m_boxWidth = 0;
    float m_boxHeight = 0;
    float m_captionScale = 0;
    std::vector<HGrModel> m_bodies;  // each card's instance of the shared body
    std::vector<HGrModel> m_pictures;
    std::vector<HGrModel> m_borders;
    TArray<HGrModel> m_drawList{64};
    float m_width = 0;
    float m_height = 0;
    float m_pointerY = 0;
    float m_pointerX = 0;
    bool m_buttonDown = false;
    int32_t m_hitCard = -1;
};

CCardSelectWindow* Window(const FrameMsgHdr& hdr) {
    return static_cast<CCardSelectWindow*>(UiCtlInstanceGet(hdr));
}

bool CCardSelectWindow::OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                         uint32_t* result) {
    CCardSelectWindow* window = Window(hdr);
    CUiCardSelect* select = window->m_select;
    *result = 0;
    switch (hdr.msgId) {
        case UI_CARD_SELECT_MSG_ADD: {
            const UiCardSelectAddMsg* msg = (const UiCardSelectAddMsg*)wparam;
            select->AddCard(msg->available != 0);
            window->m_captions.emplace_back();
            window->m_bodies.push_back(CardBodyAddRef());
            window->m_pictures.push_back(MakePictureModel(select->Params(), *msg));
            window->m_borders.push_back(MakeBorderModel(select->Params()));
            return true;
        }
        case UI_CARD_SELECT_MSG_REMOVE_ALL:
            select->RemoveAll();
            window->ReleaseBodies();
            window->ReleaseCaptions();
            return true;
        case UI_CARD_SELECT_MSG_SET_UNAVAILABLE:
            select->SetAvailable((uint32_t)wparam, false);
            window->LayCaption((uint32_t)wparam);
            return true;
        case UI_CARD_SELECT_MSG_SET_AVAILABLE:
            select->SetAvailable((uint32_t)wparam, true);
            window->LayCaption((uint32_t)wparam);
            return true;
        case UI_CARD_SELECT_MSG_GET_SELECTED: *(int32_t*)wparam = select->Selected(); return true;
        case UI_CARD_SELECT_MSG_IN_VIEW:
            ASSERT_MSG(wparam < select->Count(), "msg.index < m_cards.Count()");
            *(uint32_t*)lparam = select->InView((uint32_t)wparam) ? 1 : 0;
            return true;
        case UI_CARD_SELECT_MSG_RESTART: select->RestartTurnIn(); return true;
        case UI_CARD_SELECT_MSG_SELECT: select->SelectQuiet((uint32_t)wparam); return true;
        case UI_CARD_SELECT_MSG_SET_PICTURE: {
            const UiCardSelectPictureMsg* msg = (const UiCardSelectPictureMsg*)wparam;
            ASSERT_MSG(msg->index < select->Count(), "msg.index < m_cards.Count()");
            HGrModel picture = window->m_pictures[msg->index];
            if (!picture)
                return true;
            HGrMaterial material = msg->material ? (HGrMaterial)msg->material : GrBuildColorMaterial(0xFFFFFFFF);
            GrModelSetMaterial(picture, 0, material);
            if (!msg->material)
                HandleCloseOptional(material);
            return true;
        }
        case UI_CARD_SELECT_MSG_SET_CAPTION: {
            const UiCardSelectCaptionMsg* msg = (const UiCardSelectCaptionMsg*)wparam;
            ASSERT_MSG(msg->index < select->Count(), "msg.index < m_cards.Count()");
            Caption& caption = window->m_captions[msg->index];
            caption.coded = msg->caption ? msg->caption : u"";
            caption.stacked = (msg->flags & 1) != 0;
            window->Decode(msg->index);
            return true;
        }
        default: return false;
    }
}

}  // namespace

uint32_t UiCardSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_GAMEPAD_FLICK && hdr.param && *hdr.param && wparam && lparam)
        Window(hdr)->OnFlick(*(const FrameGamepadFlickMsg*)wparam, (uint32_t*)lparam);
    return UiCtlInstanceProc<CCardSelectWindow>(hdr, wparam, lparam);
}
