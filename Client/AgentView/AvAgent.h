#pragma once
// The agent view: one object per agent shown in the world. It owns the agent's model,
// follows the agent model's position and facing, keeps the model on the ground, fades it
// with the camera distance and tells the interface when the agent's name plate must appear,
// change or vanish and when a floating text or number rises over it. Character, gadget and
// item views derive from it; the registry (AvManager) creates, ticks and removes them.

#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Services/Partition.h"

#include <stdint.h>

// The kind is also a bit set that filter masks test.
enum : uint32_t {
    AV_KIND_CHAR = 219,
    AV_KIND_GADGET = 512,
    AV_KIND_ITEM = 1024,
};

enum : uint32_t {
    AV_FLAG_GROUND_FAILED = 0x1,
    AV_FLAG_DRAWN = 0x2,
    AV_FLAG_KEEP_ALPHA = 0x4,
    AV_FLAG_UNDER_CURSOR = 0x8,
    AV_FLAG_HOVER = 0x10,
    AV_FLAG_NEAR = 0x20,
    AV_FLAG_GROUND_ALIGNED = 0x40,
    AV_FLAG_SELECTED = 0x80,
    AV_FLAG_SECONDARY = 0x100,
    AV_FLAG_HIDDEN = 0x200,
    AV_FLAG_NAME_FILTER = 0x400,
    AV_FLAG_NO_NEAR_NAME = 0x800,
    AV_FLAG_NEAR_NAME_FILTER = 0x1000,
    AV_FLAG_TURN_POSITIVE = 0x2000,
    AV_FLAG_TURN_NEGATIVE = 0x4000,
};

// Any of these shows the plate outright.
constexpr uint32_t AV_FLAG_PLATE_SHOWING = 0x598;
constexpr float AV_NEAR_DISTANCE_SQ = 2250000;
constexpr float AV_FADE_START = 4750;
constexpr float AV_FADE_END = 5000;
constexpr float AV_FACING_SNAP = 0.017453292f;
constexpr float AV_TURN_RATE = 6.3661976f;
constexpr float AV_TURN_MIN_SPEED = 5;
// Model effect of the hover mark.
constexpr uint32_t AV_HOVER_EFFECT = 5;

// Plate and extra records of GetNamePlate; the text and colour travel as pointer-sized words.
struct AvNamePlate {
    const void* text;  // coded text; no plate when null
    uintptr_t full;
    uintptr_t colour;
    uintptr_t nearColour;
    uintptr_t extra;
};
struct AvNamePlateExtra {
    uintptr_t words[5];
};

// UI_MSG_AGENT_NAMEPLATE_SHOW and _UPDATE.
struct AvNamePlateMsg {
    uintptr_t agent;
    uintptr_t full[2];
    const void* text;
    uintptr_t style;
    uintptr_t colour;
    uintptr_t plateWord;
    uintptr_t hover;  // 0x100 with the hover mark
    uintptr_t extra[3];
};
// UI_MSG_AGENT_FLOAT_TEXT.
struct AvFloatTextMsg {
    uintptr_t agent;
    uintptr_t a;
    const void* text;
    const void* colour;
    uintptr_t b;
    uintptr_t c;
};
// UI_MSG_AGENT_FLOAT_NUMBER; words a plain number does not use are zero.
struct AvFloatNumberMsg {
    uintptr_t agent;
    uintptr_t c;
    const void* skillName;
    uintptr_t zero;
    uintptr_t skillKind;  // 7 for a skill number
    uintptr_t skillId;
    uintptr_t style;      // 1, or 2 for a skill number in the second number style
    uintptr_t source;
    intptr_t amount;
};
// UI_MSG_AGENT_FLOAT_MODEL_TEXT.
struct AvFloatModelTextMsg {
    uintptr_t agent;
    uintptr_t c;
    const void* p;
    uintptr_t a;
    uintptr_t b;
    uintptr_t zero[4];
};

struct AvSelectionStyle {
    uint32_t colour;
    uint32_t art;
};

namespace IAgentView {
struct CTrigger;
}
typedef HandleRec* HAvMark;  // a ground overlay
typedef HandleRec* HGrModel;

// Something another module hangs on a view; unlinked (not freed) when the view dies.
struct AvAttached {
    TLink m_link;
};

class CAgentView {
public:
    CAgentView(uint32_t agentId, uint32_t kind);
    CAgentView(const CAgentView&) = delete;
    CAgentView& operator=(const CAgentView&) = delete;

    // Slot order of the view classes' operations.
    virtual void GetSelectionStyle(bool selected, AvSelectionStyle* style);
    virtual void GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra);
    virtual ~CAgentView();
    virtual void Update(float dt);
    virtual void FlushPending();
    virtual bool IntersectRay(const Vec3& origin, const Vec3& direction, float* distance);
    virtual bool CollectModels(bool culled, float dt, TArray<HGrModel>* models) = 0;
    virtual uint32_t Matches(uint32_t mask, float* priority);
    // A due trigger of this view's agent; the receiver takes what it needs before returning.
    virtual void OnTrigger(IAgentView::CTrigger* trigger);

    void SetFlag(uint32_t mask, bool on);
    void RefreshNamePlate(uint32_t oldFlags, uint32_t newFlags, bool force);
    bool IsNamePlateShown() const;
    void SetModel(HModel model);
    void ReleaseModel();
    void SetScale(float scale, bool applyToModel);
    void SetMaxAlpha(uint8_t alpha);
    void SetKeepAlpha(bool on);
    void SetGroundAligned(bool on);
    void SetHover(bool on);
    void SetSelected(bool on);
    void SetSecondary(bool on);
    float GetGroundZ(const PathPosition& position, Vec3* normal);
    void GetActionPoint(uint32_t key, Vec3* point);
    void GetVelocity(Vec3* velocity) const;
    bool NearRay(const Vec3& origin, const Vec3& direction, float maxDistance, float tolerance) const;
    bool IntersectModels(HGrModel model, const Vec3& origin, const Vec3& direction, float* distance) const;
    void UpdateFade();

    // Floating texts; dropped while the interface is off, beyond 5000 units of the camera eye or
    // below an opacity ceiling of 2.
    void FloatText(int a, const void* text, const void* colour, int b, int c);
    void FloatNumber(int amount, uint32_t source, int c);
    void FloatSkillNumber(uint32_t skillId, int amount, uint32_t source, int d);
    void FloatModelText(const void* p, int a, int b, int c);

    // Plate rule and style of a flag word.
    static bool PlateShown(uint32_t flags);
    static bool PlateNearOnly(uint32_t flags);
    static uint32_t PlateStyle(uint32_t flags);

    TList<AvAttached> m_attachList{&AvAttached::m_link};
    PartitionEntry m_partitionEntry;
    TLink m_drawLink;
    TLink m_selectLink;
    uint32_t m_agentId;
    float m_groundZ = 0;
    struct {
        float radius, height;
    } m_bounds[3] = {};
    float m_facingAngle = 0;
    Vec2 m_facing = {1, 0};
    uint32_t m_flags = 0;
    uint32_t m_plane = 0;
    HModel m_model = nullptr;
    Vec3 m_groundNormal = {0, 0, -1};
    uint8_t m_alpha = 255;
    uint8_t m_maxAlpha = 255;
    PathPosition m_groundKey;
    Vec3 m_position = {0, 0, 0};
    uint16_t m_modelRange[2] = {0, 0};
    float m_scale = 1;
    HAvMark m_ring = nullptr;
    uint32_t m_kind;
    Vec3 m_velocity = {0, 0, 0};
    Vec3 m_forward = {1, 0, 0};
    Vec3 m_up = {0, 0, -1};

    float Radius() const { return m_bounds[1].radius; }
    float Height() const { return m_bounds[1].height; }

protected:
    // The usual collection: fade by distance, then, unless culled or faded out, animate the
    // model and append its graphics models (each a handle of the list's own). True when any
    // were added; AV_FLAG_DRAWN follows.
    bool CollectOwnModel(bool culled, float dt, TArray<HGrModel>* models);
    bool UpdateFacing(float dt);
    void OrientToGround(const Vec3& normal);
    void PlaceModel();
    void CreateRing(bool selected);
    void CloseRing();
    void SendPlate(uint32_t oldFlags, uint32_t newFlags, bool force);
};
