#include "Client/AgentView/AvAgent.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>

static Vec2 AgentFacing(uint32_t agent) {
    float f[2];
    AgentGetFacing(f, agent);
    if (f[0] == 0 && f[1] == 0)
        return {1, 0};
    return {f[0], f[1]};
}

static PathPosition AgentPosition(uint32_t agent) {
    PathPosition position;
    AgentGetCurrentPosition(&position, agent);
    return position;
}

CAgentView::CAgentView(uint32_t agentId, uint32_t kind) : m_agentId(agentId), m_kind(kind) {
    m_groundKey = AGENT_INVALID_POSITION;
    m_groundKey.plane = (uint32_t)-1;
    if (!agentId)
        return;
    PathPosition position = AgentPosition(agentId);
    m_position = {position.position.x, position.position.y, 0};
    m_plane = position.plane;
    float velocity[2];
    AgentGetVelocity(velocity, agentId);
    m_velocity = {velocity[0], velocity[1], 0};
    m_facing = AgentFacing(agentId);
    m_facingAngle = atan2f(m_facing.y, m_facing.x);
    m_forward = {m_facing.x, m_facing.y, 0};
    if (!AvManagerIsDrawEnabled())
        m_flags |= AV_FLAG_HIDDEN;
}

CAgentView::~CAgentView() {
    ASSERT_MSG(!m_selectLink.IsLinked(), "!m_selectLink.IsLinked()");
    if (m_model)
        HandleClose(m_model);
    CloseRing();
    if (PlateShown(m_flags))
        FrameBroadcastMessage(UI_MSG_AGENT_NAMEPLATE_HIDE, m_agentId, 0);
    m_drawLink.Unlink();
    while (AvAttached* attached = m_attachList.Head())
        m_attachList.Unlink(attached);
}

void CAgentView::GetSelectionStyle(bool, AvSelectionStyle* style) {
    style->colour = 0;
    style->art = 2;
}

void CAgentView::GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) {
    if (plate)
        *plate = {};
    if (extra)
        *extra = {};
}

void CAgentView::FlushPending() {}

void CAgentView::OnTrigger(IAgentView::CTrigger*) {}

uint32_t CAgentView::Matches(uint32_t mask, float* priority) {
    *priority = 0;
    return mask & m_kind;
}

bool CAgentView::IntersectRay(const Vec3& origin, const Vec3& direction, float* distance) {
    if (!m_alpha)
        return false;
    Circle circle = {m_position.x, m_position.y, Radius()};
    return AvIntersectCylinder(circle, m_position.z - Height(), m_position.z, origin, direction, distance);
}

bool CAgentView::UpdateFacing(float dt) {
    Vec2 target = AgentFacing(m_agentId);
    if (target.x == m_facing.x && target.y == m_facing.y) {
        m_flags &= ~(AV_FLAG_TURN_POSITIVE | AV_FLAG_TURN_NEGATIVE);
        return false;
    }
    float targetAngle = atan2f(target.y, target.x);
    float delta = targetAngle - m_facingAngle;
    AvWrapAngle(&delta);
    if (fabsf(delta) < AV_FACING_SNAP) {
        m_facing = target;
        m_facingAngle = targetAngle;
    } else {
        float speed = delta * AV_TURN_RATE;
        if (fabsf(speed) < AV_TURN_MIN_SPEED)
            speed = delta > 0 ? AV_TURN_MIN_SPEED : -AV_TURN_MIN_SPEED;
        float step = speed * dt;
        if (fabsf(step) > fabsf(delta))
            step = delta;
        m_facingAngle += step;
        AvWrapAngle(&m_facingAngle);
        m_facing = {cosf(m_facingAngle), sinf(m_facingAngle)};
    }
    m_flags |= delta > 0 ? AV_FLAG_TURN_POSITIVE : AV_FLAG_TURN_NEGATIVE;
    return true;
}

void CAgentView::Update(float dt) {
    // The agent model may let an agent go before the state module removes its view: the view
    // then stays where the agent was last seen.
    if (!AgentIsValid(m_agentId))
        return;
    bool turned = UpdateFacing(dt);
    PathPosition position = AgentPosition(m_agentId);
    bool moved = false;
    if (position.position.x != m_position.x || position.position.y != m_position.y) {
        float velocity[2];
        AgentGetVelocity(velocity, m_agentId);
        m_velocity.x = (m_velocity.x + velocity[0]) / 2;
        m_velocity.y = (m_velocity.y + velocity[1]) / 2;
        moved = true;
    } else if (m_velocity.x != 0 || m_velocity.y != 0 || m_velocity.z != 0 || position.plane != 0) {
        m_velocity = {0, 0, 0};
        moved = true;
    }
    if (moved) {
        m_position.x = position.position.x;
        m_position.y = position.position.y;
        m_plane = position.plane;
        m_position.z = GetGroundZ(position, nullptr);
    }
    if ((moved || turned) && m_model) {
        OrientToGround(m_groundNormal);
        PlaceModel();
    }
    Vec3 viewPoint = AvManagerGetViewPoint();
    float dx = m_position.x - viewPoint.x, dy = m_position.y - viewPoint.y, dz = m_position.z - viewPoint.z;
    bool near = dx * dx + dy * dy + dz * dz <= AV_NEAR_DISTANCE_SQ;
    if (near != ((m_flags & AV_FLAG_NEAR) != 0))
        SetFlag(AV_FLAG_NEAR, near);
    if (m_ring)
        AvSelectMarkUpdate(m_ring, {m_position.x, m_position.y}, m_plane, m_facing);
}

float CAgentView::GetGroundZ(const PathPosition& position, Vec3* normal) {
    bool differs = position.position.x != m_groundKey.position.x || position.position.y != m_groundKey.position.y ||
                   position.plane != m_groundKey.plane;
    if (differs || (position.plane != 0 && (m_flags & AV_FLAG_GROUND_FAILED))) {
        float altitude;
        Vec3 groundNormal;
        if (AvMapQueryAltitude(position, Radius() * 0.25f, &altitude, &groundNormal)) {
            m_groundKey = position;
            m_groundNormal = groundNormal;
            m_flags &= ~AV_FLAG_GROUND_FAILED;
            m_groundZ = altitude - 1;
        } else {
            m_flags |= AV_FLAG_GROUND_FAILED;
        }
    }
    if (normal)
        *normal = m_groundNormal;
    return m_groundZ;
}

void CAgentView::OrientToGround(const Vec3& normal) {
    Vec3 forward = {m_facing.x, m_facing.y, 0};
    Vec3 up = {0, 0, -1};
    if (m_flags & AV_FLAG_GROUND_ALIGNED) {
        up = normal;
    } else if (m_model && (ModelGetSkeletonFlags(m_model) & 0x100)) {
        // Pitch along the facing only.
        float d = forward.x * normal.x + forward.y * normal.y + forward.z * normal.z;
        float lengthSq = forward.x * forward.x + forward.y * forward.y;
        up.x = d * forward.x / lengthSq;
        up.y = d * forward.y / lengthSq;
        float rest = 1 - up.x * up.x - up.y * up.y;
        up.z = -sqrtf(rest > 0 ? rest : 0);
    }
    Vec3 f = {-forward.x * up.z, -forward.y * up.z, forward.x * up.x + forward.y * up.y};
    float length = sqrtf(f.x * f.x + f.y * f.y + f.z * f.z);
    if (length > 0)
        forward = {f.x / length, f.y / length, f.z / length};
    m_forward = forward;
    m_up = up;
}

void CAgentView::PlaceModel() {
    const Vec3& f = m_forward;
    const Vec3& u = m_up;
    Vec3 right = {f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
    float length = sqrtf(right.x * right.x + right.y * right.y + right.z * right.z);
    if (length > 0)
        right = {right.x / length, right.y / length, right.z / length};
    ModelSetPositionAndUp(m_model, m_position, {right.y, f.y, u.y}, {right.z, f.z, u.z});
}

bool CAgentView::PlateShown(uint32_t flags) {
    if (flags & AV_FLAG_HIDDEN)
        return false;
    if (flags & AV_FLAG_PLATE_SHOWING)
        return true;
    return PlateNearOnly(flags);
}

bool CAgentView::PlateNearOnly(uint32_t flags) {
    return !(flags & (AV_FLAG_HIDDEN | AV_FLAG_PLATE_SHOWING)) && (flags & AV_FLAG_NEAR) &&
           (flags & AV_FLAG_NEAR_NAME_FILTER) && !(flags & AV_FLAG_NO_NEAR_NAME);
}

uint32_t CAgentView::PlateStyle(uint32_t flags) {
    return (flags & AV_FLAG_HOVER) ? 2 : (flags & AV_FLAG_SELECTED) ? 1 : 0;
}

bool CAgentView::IsNamePlateShown() const {
    return PlateShown(m_flags);
}

void CAgentView::SetFlag(uint32_t mask, bool on) {
    uint32_t old = m_flags;
    m_flags = on ? old | mask : old & ~mask;
    if (m_flags != old)
        SendPlate(old, m_flags, false);
}

void CAgentView::RefreshNamePlate(uint32_t oldFlags, uint32_t newFlags, bool force) {
    SendPlate(oldFlags, newFlags, force);
}

void CAgentView::SendPlate(uint32_t oldFlags, uint32_t newFlags, bool force) {
    bool wasShown = PlateShown(oldFlags), shown = PlateShown(newFlags);
    if (wasShown && !shown) {
        FrameBroadcastMessage(UI_MSG_AGENT_NAMEPLATE_HIDE, m_agentId, 0);
        return;
    }
    bool nearOnly = PlateNearOnly(newFlags);
    if (!force && PlateStyle(oldFlags) == PlateStyle(newFlags) && wasShown == shown &&
        PlateNearOnly(oldFlags) == nearOnly)
        return;
    AvNamePlate plate = {};
    AvNamePlateExtra extra = {};
    bool hover = (newFlags & AV_FLAG_HOVER) != 0;
    GetNamePlate(&plate, hover ? &extra : nullptr);
    if (!plate.text)
        return;
    bool selected = (newFlags & AV_FLAG_SELECTED) != 0;
    uintptr_t full = (nearOnly && !plate.full && !selected) ? 0 : 1;
    AvNamePlateMsg msg = {};
    msg.agent = m_agentId;
    msg.full[0] = msg.full[1] = full;
    msg.text = plate.text;
    msg.style = PlateStyle(newFlags);
    msg.colour = (nearOnly && !selected) ? plate.nearColour : plate.colour;
    msg.plateWord = plate.extra;
    msg.hover = hover ? 0x100 : 0;
    msg.extra[0] = extra.words[0];
    msg.extra[1] = extra.words[2];
    msg.extra[2] = extra.words[4];
    FrameBroadcastMessage(shown != wasShown ? UI_MSG_AGENT_NAMEPLATE_SHOW : UI_MSG_AGENT_NAMEPLATE_UPDATE,
                          (uintptr_t)&msg, 0);
}

void CAgentView::SetModel(HModel model) {
    if (m_model)
        HandleClose(m_model);
    m_model = model ? HandleDuplicate(model) : nullptr;
    if (!m_model)
        return;
    for (uint32_t i = 0; i < 3; ++i) {
        float radius, top, bottom;
        ModelGetBounds(m_model, i, &radius, &top, &bottom);
        m_bounds[i].radius = radius * m_scale;
        m_bounds[i].height = (top - bottom) * m_scale;
    }
    m_position.z = GetGroundZ({{m_position.x, m_position.y}, m_plane, nullptr}, nullptr);
    PlaceModel();
    if (m_alpha < 255)
        ModelSetAlpha(m_model, m_alpha);
}

void CAgentView::ReleaseModel() {
    ASSERT_MSG(m_model, "m_model");
    AvManagerReleaseModelLater(m_model);
    m_model = nullptr;
}

void CAgentView::SetScale(float scale, bool applyToModel) {
    if (scale == 0)
        scale = 1;
    float factor = scale / m_scale;
    for (auto& bounds : m_bounds) {
        bounds.radius *= factor;
        bounds.height *= factor;
    }
    m_scale = scale;
    if (applyToModel && m_model)
        ModelSetScale(m_model, scale);
}

void CAgentView::SetMaxAlpha(uint8_t alpha) {
    m_maxAlpha = alpha;
}

void CAgentView::SetKeepAlpha(bool on) {
    m_flags = on ? m_flags | AV_FLAG_KEEP_ALPHA : m_flags & ~AV_FLAG_KEEP_ALPHA;
}

void CAgentView::SetGroundAligned(bool on) {
    bool was = (m_flags & AV_FLAG_GROUND_ALIGNED) != 0;
    if (was == on)
        return;
    m_flags ^= AV_FLAG_GROUND_ALIGNED;
    if (m_model) {
        OrientToGround(m_groundNormal);
        PlaceModel();
    }
}

void CAgentView::CreateRing(bool selected) {
    if (!AvManagerIsDrawEnabled())
        return;
    AvSelectionStyle style;
    GetSelectionStyle(selected, &style);
    m_ring = AvSelectCreateMark(Radius(), style.art, {m_position.x, m_position.y}, m_plane, m_facing);
    if (m_ring)
        AvSelectMarkSetColor(m_ring, style.colour);
}

void CAgentView::CloseRing() {
    if (m_ring)
        AvSelectMarkClose(m_ring);
    m_ring = nullptr;
}

void CAgentView::SetHover(bool on) {
    if (on == ((m_flags & AV_FLAG_HOVER) != 0))
        return;
    // The camera's own agent gets the ring but never the hover mark's model effect.
    bool selected = (m_flags & AV_FLAG_SELECTED) != 0;
    bool marked = m_model && m_agentId != AvManagerGetCameraAgent();
    if (on) {
        if (marked)
            ModelAddEffect(m_model, AV_HOVER_EFFECT);
        if (!selected)
            CreateRing(false);
    } else {
        if (marked)
            ModelRemoveEffect(m_model, AV_HOVER_EFFECT);
        if (!selected)
            CloseRing();
    }
    SetFlag(AV_FLAG_HOVER, on);
}

void CAgentView::SetSelected(bool on) {
    if (on == ((m_flags & AV_FLAG_SELECTED) != 0))
        return;
    if (on) {
        CloseRing();
        CreateRing(true);
        SetFlag(AV_FLAG_SELECTED, true);
    } else {
        SetFlag(AV_FLAG_SELECTED, false);
        CloseRing();
        if (m_flags & AV_FLAG_HOVER)
            CreateRing(false);
    }
}

void CAgentView::SetSecondary(bool on) {
    SetFlag(AV_FLAG_SECONDARY, on);
}

void CAgentView::GetActionPoint(uint32_t key, Vec3* point) {
    if ((m_flags & AV_FLAG_DRAWN) && m_model && AvFindActionPoint(m_model, key, point))
        return;
    *point = {m_position.x, m_position.y, m_position.z - Height() / 2};
}

void CAgentView::GetVelocity(Vec3* velocity) const {
    *velocity = {m_velocity.x, m_velocity.y, (m_groundZ - m_position.z) / 0.1f};
}

bool CAgentView::NearRay(const Vec3& origin, const Vec3& direction, float maxDistance, float tolerance) const {
    float denom = direction.x * direction.x + direction.y * direction.y;
    ASSERT_MSG(denom != 0, "denom");
    float t = ((m_position.x - origin.x) * direction.x + (m_position.y - origin.y) * direction.y) / denom;
    if (t > maxDistance)
        return false;
    float mx = origin.x + direction.x * t - m_position.x, my = origin.y + direction.y * t - m_position.y;
    float slack = t * tolerance;
    if (sqrtf(mx * mx + my * my) > Radius() + slack)
        return false;
    float z = origin.z + direction.z * t;
    return z >= m_position.z - Height() - slack && z <= m_position.z + slack;
}

bool CAgentView::IntersectModels(HGrModel model, const Vec3& origin, const Vec3& direction, float* distance) const {
    if (!m_alpha || !(m_flags & AV_FLAG_DRAWN))
        return false;
    return GrModelIntersectRay(model, origin, direction, 0.01f, distance, 0) != 0;
}

void CAgentView::UpdateFade() {
    float d = AvCameraDistance(m_position);
    if (d > AV_FADE_END) {
        if (m_alpha) {
            m_alpha = 0;
            if (m_model)
                ModelSetAlpha(m_model, 0);
        }
        return;
    }
    int target = m_maxAlpha;
    if (AvManagerTestFlags(AV_MANAGER_FLAG_CINEMATIC) && !(m_flags & AV_FLAG_KEEP_ALPHA))
        target = 255;
    if (d > AV_FADE_START) {
        target -= (int)lroundf((d - AV_FADE_START) * target / (AV_FADE_END - AV_FADE_START));
        if (target < 0)
            target = 0;
    }
    if (target != m_alpha) {
        m_alpha = (uint8_t)target;
        if (m_model)
            ModelSetAlpha(m_model, m_alpha);
    }
}

static bool FloatAllowed(const CAgentView* view) {
    return AvManagerIsDrawEnabled() && AvCameraDistance(view->m_position) <= AV_FADE_END && view->m_maxAlpha >= 2;
}

void CAgentView::FloatText(int a, const void* text, const void* colour, int b, int c) {
    ASSERT_MSG(text, "text");
    if (!FloatAllowed(this))
        return;
    AvFloatTextMsg msg = {m_agentId, (uintptr_t)a, text, colour, (uintptr_t)b, (uintptr_t)c};
    FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, (uintptr_t)&msg, 0);
}

void CAgentView::FloatNumber(int amount, uint32_t source, int c) {
    if (!FloatAllowed(this))
        return;
    AvFloatNumberMsg msg = {};
    msg.agent = m_agentId;
    msg.c = (uintptr_t)c;
    msg.style = 1;
    msg.source = source;
    msg.amount = amount;
    FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_NUMBER, (uintptr_t)&msg, 0);
}

void CAgentView::FloatSkillNumber(uint32_t skillId, int amount, uint32_t source, int d) {
    if (!FloatAllowed(this))
        return;
    AvFloatNumberMsg msg = {};
    msg.agent = m_agentId;
    msg.c = (uintptr_t)d;
    // The skill's name joins with the skill texts; the interface reads the id meanwhile.
    msg.skillName = nullptr;
    msg.skillKind = 7;
    msg.skillId = skillId;
    msg.style = AvManagerGetNumberStyle() ? 2 : 1;
    msg.source = source;
    msg.amount = amount;
    FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_NUMBER, (uintptr_t)&msg, 0);
}

void CAgentView::FloatModelText(const void* p, int a, int b, int c) {
    if (!FloatAllowed(this))
        return;
    AvFloatModelTextMsg msg = {};
    msg.agent = m_agentId;
    msg.c = (uintptr_t)c;
    msg.p = p;
    msg.a = (uintptr_t)a;
    msg.b = (uintptr_t)b;
    FrameBroadcastMessage(UI_MSG_AGENT_FLOAT_MODEL_TEXT, (uintptr_t)&msg, 0);
}

bool CAgentView::CollectOwnModel(bool culled, float dt, TArray<HGrModel>* models) {
    m_flags &= ~AV_FLAG_DRAWN;
    UpdateFade();
    if (culled || !m_model || !m_alpha)
        return false;
    unsigned first = models->Count();
    ModelAnimate(m_model, dt, models, 0);
    for (unsigned i = first; i < models->Count(); ++i)
        (*models)[i] = HandleDuplicate((*models)[i]);
    if (models->Count() == first)
        return false;
    m_flags |= AV_FLAG_DRAWN;
    return true;
}
