#include "Client/AgentView/AvChar.h"

#include "Client/AgentView/AvCharEmote.h"
#include "Client/AgentView/AvFootprint.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvShadow.h"
#include "Engine/Model/ModelQuery.h"
#include "Client/AgentView/AvCharModel.h"
#include "Client/AgentView/AvCharStatusBar.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/AgentView/AvCharViewWater.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Char/Cli/CharCliOwnTag.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/MsnTeam.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/TextCoded.h"
#include "Base/Rtl/Time.h"

using IAgentView::CCharData;
using IAgentView::EffectChar;

static CCharView* s_nullView;

// The dead form of a non-player's name, the name as its nested argument.
constexpr uint32_t TEXT_DEAD_NAME = 2027;
// A player's name with the guild tag: the plain form, the own guild's, a guild of several
// members' on outposts.
constexpr uint32_t TEXT_GUILD_TAG = 2067;
constexpr uint32_t TEXT_GUILD_TAG_OWN = 2068;
constexpr uint32_t TEXT_GUILD_TAG_MANY = 32577;

CCharView::CCharView(uint32_t agentId, uint32_t classId, uint32_t playerId, uint8_t allegiance)
    : CAgentView(agentId, AV_KIND_CHAR), m_classId(classId), m_playerId(playerId), m_allegiance(allegiance),
      m_charData(nullptr) {
    // The null view holds only queued work: no record, no party side.
    if (!agentId)
        return;
    if (m_playerId && m_playerId == MissionCliGetPlayerId())
        m_viewFlags |= CHAR_VIEW_OWN;
    if (CharCliAppearanceGet(6, CharCliGetCharacter(classId).words[3]) == 1)
        m_viewFlags |= CHAR_VIEW_SECOND_VARIANT;
    // Views are made only for ids the registry holds, which the data table holds too.
    m_charData = CharDataGet(agentId);
    ASSERT_AT(m_charData, "m_charData");
    m_dataVisible = *m_charData;
    m_statusBar.colour = NameColour(false);
    // A character reported dead before its view is shown dead, without a death played.
    if (m_dataVisible.TestStatus(CHAR_STATUS_DEAD)) {
        m_viewFlags |= CHAR_VIEW_DEAD;
        SetGroundAligned(true);
    }
    // The first idle fidget; each one schedules the next.
    CharAnimScheduleFidget(this);
    CharViewRefreshPartySide(this);
}

CCharView::~CCharView() {
    // Party members keep their data after their view goes; anyone else starts afresh when seen
    // again.
    if (m_charData && !(m_viewFlags & CHAR_VIEW_PARTY_SIDE))
        CharDataReset(m_agentId);
    if (m_viewFlags & CHAR_VIEW_DEAD)
        CharViewReleaseLinkedItems(this);
    CharViewUnlinkAllBut(this, false, -1);
    CharViewFreeModel(this);
    StatusBarFree(this);
    PendingGhostRemoveView(this);
    CharViewRemoveDancer(this);
    CharViewFreeVoice(this);
    HandleCloseOptional(m_shadow);
    EffectFreeAll(this);
    ActionFreeAll(this);
    // The triggers went with the actions; the stance's count goes too, with no animation
    // started on a view that is going.
    if ((m_viewFlags & CHAR_VIEW_ALERT) && (m_viewFlags & CHAR_VIEW_PARTY_SIDE))
        AvRefCountAlertRelease();
}

uint32_t CCharView::ClassFlags() const {
    if (!m_agentId)
        return 0;
    return CharCliGetCharacter(m_classOverride ? m_classOverride : m_classId).words[4];
}

static uint32_t Dimmed(uint32_t argb) {
    uint32_t out = argb & 0xFF000000;
    for (unsigned shift = 0; shift < 24; shift += 8)
        out |= ((argb >> shift & 0xFF) * 3 / 4) << shift;
    return out;
}

// The value word of the player's group record: above 1 colours the player's name.
static uint32_t PlayerGroupValue(uint32_t playerId) {
    const std::vector<CharCliPlayerRecord>& players = ICharCliGetContext()->playerTable;
    if (playerId >= players.size())
        return 0;
    uint32_t owner = players[playerId].groupOwner;
    return owner < players.size() ? players[owner].groupValue : 0;
}

uint32_t CCharView::NameColour(bool plate) const {
    constexpr uint32_t GREY = 0xffa0a0a0;
    bool dead = m_dataVisible.TestStatus(CHAR_STATUS_DEAD);
    uint32_t colour = dead ? GREY : m_allegiance == 3 ? 0xffff0000 : m_allegiance == 6 ? 0xffa0ff00 : 0xff00ff00;
    uint32_t kind = AvMapGetKind();
    if (!dead && m_playerId && kind == AV_MAP_OUTPOST) {
        if (m_viewFlags & CHAR_VIEW_OWN)
            colour = 0xff40ff40;
        else
            colour = PlayerGroupValue(m_playerId) > 1 ? 0xff6060ff : 0xff9bbeff;
    }
    if (kind == AV_MAP_GAME && (AvMapGetFlags() & AV_MAP_FLAG_TEAMS) && m_charData) {
        uint8_t team = m_charData->teamColour;
        // Colour ids come from the server: one the table does not name keeps the plain colour.
        if (team >= 1 && team <= 7) {
            uint32_t argb;
            if (plate)
                ConstColorGetArgbLight(&argb, team);
            else
                ConstColorGetArgb(&argb, team);
            colour = dead ? Dimmed(argb) : argb;
        } else if (!team && MissionCliGetTeamCount() >= 2 && m_allegiance == 3) {
            colour = GREY;
        }
    }
    return colour;
}

void CCharView::GetSelectionStyle(bool selected, AvSelectionStyle* style) {
    style->colour = (NameColour(false) & 0x00FFFFFF) | (selected ? 0xC0000000u : 0x60000000u);
    style->art = (AvMapGetFlags() & AV_MAP_FLAG_TEAMS) && m_allegiance == 3 ? 0 : 1;
}

// The guild tag's text: on outposts the own guild and a guild of several members show in their
// own forms.
static uint32_t GuildTagText(uint16_t guild) {
    if (MissionCliGetMap() != AV_MAP_OUTPOST)
        return TEXT_GUILD_TAG;
    if (guild == GuildCliGetPlayerGuildIndex())
        return TEXT_GUILD_TAG_OWN;
    GuildCliContext* context = IGuildCliGetContext();
    const GuildCliGuild* record = IGuildCliGetGuild(context, guild);
    if (record && (record->flags & 1) && context->memberCount > 1)
        return TEXT_GUILD_TAG_MANY;
    return TEXT_GUILD_TAG;
}

void CCharView::GetNamePlate(AvNamePlate* plate, AvNamePlateExtra* extra) {
    uint32_t colour = NameColour(true);
    const char16_t* name = m_agentId ? CharCliAgentGetName(m_agentId) : nullptr;
    uint16_t guild = m_charData ? m_charData->guild : 0;
    // The plate keeps pointing at the text until the next plate message asks again.
    if (name && m_playerId && guild) {
        const char16_t* tag = GuildCliGetTag(guild);
        bool hidden = (m_viewFlags & CHAR_VIEW_OWN) && CharCliIsOwnTagHidden();
        if (tag && *tag && !hidden) {
            m_plateText.SetCount(0);
            TextEncodeString(&m_plateText, GuildTagText(guild), {{TEXT_PARAM_CODED1, name}, {TEXT_PARAM_STR1, tag}});
            name = m_plateText.Ptr();
        }
    } else if (name && !m_playerId && m_dataVisible.TestStatus(CHAR_STATUS_DEAD)) {
        m_plateText.SetCount(0);
        TextEncodeString(&m_plateText, TEXT_DEAD_NAME, {{TEXT_PARAM_CODED1, name}});
        name = m_plateText.Ptr();
    }
    plate->text = name;
    plate->full = 0;
    plate->colour = colour;
    plate->nearColour = (colour & 0x00FFFFFF) | 0xC0000000u;
    plate->extra = 0;
    // The manager asks for the title record only while the character is hovered.
    if (!extra)
        return;
    *extra = {};
    uint32_t title = m_playerId ? CharCliPlayerGetValue(m_playerId) : 0;
    if (title && MissionCliGetMap() == AV_MAP_OUTPOST) {
        extra->words[0] = (uintptr_t)CharCliTitleGetText(title, (m_viewFlags & CHAR_VIEW_SECOND_VARIANT) != 0, true);
        extra->words[2] = Dimmed(colour);
    }
}

// What the character client said about the attack speed and the tint, taken over each update.
static void TakeSpeed(CCharView* view) {
    float base, modifier;
    if (AvCharGetAttackSpeed(view->m_agentId, &base, &modifier) &&
        (base != view->m_attackInterval || modifier != view->m_attackModifier))
        CharViewSetAttackSpeed(view, base, modifier);
    CharViewSetTintAllowed(view, AvCharIsTintAllowed(view->m_agentId));
}

// The millisecond clock of the last detail rebuild by any view: one rebuild per clock value,
// the others wait for a later frame.
static uint32_t s_lastDetailRebuild;
static bool s_detailRebuilt;

static void RefreshDetail(CCharView* view) {
    if (!view->m_compositeIsPlayer || !view->m_composite)
        return;
    uint8_t wanted = CharViewWantedDetail(view);
    if (wanted == view->m_compositeDetail)
        return;
    uint32_t now = TimeGetMs();
    if (s_detailRebuilt && now == s_lastDetailRebuild)
        return;
    s_detailRebuilt = true;
    s_lastDetailRebuild = now;
    view->m_compositeDetail = wanted;
    CharViewRebuildModel(view);
}

// The opacity moves toward its target without passing it; the base's ceiling follows.
static void ApplyOpacity(CCharView* view) {
    uint8_t alpha = (uint8_t)(view->m_opacity * 255);
    view->SetMaxAlpha(alpha);
    view->SetKeepAlpha(alpha != 255);
}

static void StepFade(CCharView* view, float dt) {
    if (view->m_opacityTarget == view->m_opacity)
        return;
    float next = view->m_opacity + dt * view->m_opacityRate;
    bool rising = view->m_opacityTarget > view->m_opacity;
    if (rising ? next > view->m_opacityTarget : next < view->m_opacityTarget)
        next = view->m_opacityTarget;
    // A rate that points away from the target (a target moved without a new rate) stops there.
    if (rising ? view->m_opacityRate <= 0 : view->m_opacityRate >= 0)
        next = view->m_opacityTarget;
    view->m_opacity = next;
    ApplyOpacity(view);
}

static void BuildStatusBar(CCharView* view, float fill, bool highlighted) {
    CharStatusBar& bar = view->m_statusBar;
    bar.fill = fill;
    bar.highlighted = highlighted;
    ++bar.builds;
    if (bar.geometry)
        StatusBarBuild(view);
}

// The bar follows the shown health; a full bar nobody looks at is left as it is.
static void RefreshStatusBar(CCharView* view) {
    float fill = StatShown(view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH]);
    bool looked = (view->m_flags & (AV_FLAG_HOVER | AV_FLAG_SELECTED | AV_FLAG_SECONDARY)) != 0;
    if (!looked && fill >= 1)
        return;
    CharStatusBar& bar = view->m_statusBar;
    float difference = fill - bar.fill;
    if (difference >= 0.005f || difference <= -0.005f || (fill == 0 && bar.fill != 0))
        BuildStatusBar(view, fill, bar.highlighted);
}

void CCharView::Update(float dt) {
    RefreshDetail(this);
    CAgentView::Update(dt);
    CharViewUpdateWater(this);
    TakeSpeed(this);
    if (m_viewFlags & CHAR_VIEW_DEATH_PENDING)
        CharViewPlayDeath(this);
    if (!IsDead())
        for (AvCharStat& stat : m_dataVisible.stats)
            StatAdvance(&stat, dt);
    // After the shown stats ran: an emptied queue leaves them where the record is.
    EffectShowUntied(this);
    ActionQueueService(this);
    // A character made dead lies in its dead idle from its first frame, with no death played.
    if (IsDead() && m_play.animation == CHAR_ANIM_NONE && m_play.animSet)
        CharAnimPlay(this, CharAnimIdle(this));
    if (m_agentId && ManagerFindChar(m_agentId) == this) {
        uint32_t shown = m_play.animation;
        CharAnimRefresh(this);
        if (m_play.animation != shown)
            CharViewRippleFollow(this);
        // The own character's walk marks its trail for the world map.
        if ((m_viewFlags & CHAR_VIEW_OWN) && CharAnimMovement(this) != CHAR_ANIM_NONE && !AvManagerIsSpectating())
            AvFootprintMarkTrail({m_position.x, m_position.y});
    }
    CharViewEmoteRefresh(this);
    if (m_isCamera)
        AvManagerSetViewPoint(m_position);
    CharViewUpdateVoice(this);
    StepFade(this, dt);
    // A death shown by the effects above leaves the bar as it was.
    if (!IsDead())
        RefreshStatusBar(this);
}

void CCharView::FlushPending() {
    EffectShowAll(this);
    ActionQueueFlush(this);
}

// The model's step this frame: the elapsed time at the animation's scale. A step out of range
// (a long stall times a large scale) is logged and taken as 0 rather than played.
float CharViewAnimationStep(const CCharView* view, float dt) {
    float scale = view->m_play.animScale != 0 ? view->m_play.animScale : 1;
    float step = scale * dt;
    if (!(step >= 0 && step < CHAR_MAX_ANIMATION_STEP)) {
        LogWrite(LOG_TYPE_ERROR, "scale=%g elapsed=%g", (double)scale, (double)dt);
        return 0;
    }
    return step;
}

// Geometry flag of models that cast no shadow; status bit of characters shown without one.
constexpr uint32_t GEOMETRY_FLAG_NO_SHADOW = 0x20;
constexpr uint32_t STATUS_NO_SHADOW = 0x1000;

bool CharViewUpdateShadow(CCharView* view, bool culled, float dt, float step) {
    float distance = AvCameraDistance(view->m_position);
    bool keep = !culled && view->m_model && !(ModelGetGeometryFlags(view->m_model) & GEOMETRY_FLAG_NO_SHADOW) &&
                view->m_modelRange[0] != 0 && distance < AvShadowDistanceMax() &&
                !view->m_dataVisible.TestStatus(STATUS_NO_SHADOW);
    if (!keep) {
        HandleCloseOptional(view->m_shadow);
        view->m_shadow = nullptr;
        return false;
    }
    if (!view->m_shadow)
        view->m_shadow = AvShadowCreate(view->m_model, view->m_position,
                                        view->m_agentId && view->m_agentId == AvGetCameraAgent());
    bool animated = false;
    AvShadowUpdate(view->m_shadow, view->m_model, view->m_position, view->m_plane, dt, dt > 0 ? step / dt : 0,
                   distance, &animated);
    return animated;
}

bool CCharView::CollectModels(bool culled, float dt, TArray<HGrModel>* models) {
    CharAnimPostStart(this);
    float step = CharViewAnimationStep(this, dt);
    // A projected shadow animated the model already this frame.
    if (CharViewUpdateShadow(this, culled, dt, step))
        step = 0;
    bool wasDrawn = (m_flags & AV_FLAG_DRAWN) != 0;
    bool drawn = CollectOwnModel(culled, step, models);
    // Tinted when it comes into sight: a view never drawn has a model nobody sees.
    if (drawn && !wasDrawn)
        CharViewApplyTint(this);
    if (drawn && m_agentId && StatusBarShown(this))
        StatusBarCollect(this, models);
    return drawn;
}

// The filter bit of each allegiance code; other codes have none.
static uint32_t AllegianceBit(uint8_t allegiance) {
    static const uint32_t BITS[] = {0, 0x1, 0x2, 0x8, 0x10, 0x40, 0x80};
    return allegiance < sizeof BITS / sizeof BITS[0] ? BITS[allegiance] : 0;
}

uint32_t CCharView::Matches(uint32_t filter, float* priority) {
    *priority = 0;
    uint32_t classFlags = ClassFlags();
    if (classFlags & CHAR_CLASS_FLAG_NO_MATCH)
        return 0;
    bool anyAllegiance = ((filter & AV_FILTER_PLAYERS) && m_playerId) ||
                         ((filter & AV_FILTER_COMPANIONS) && (classFlags & CHAR_CLASS_FLAG_COMPANION)) ||
                         ((filter & AV_FILTER_ALLY_ITEM_HOLDER) && (m_viewFlags & CHAR_VIEW_NPC_ITEM));
    uint32_t allegianceBit = AllegianceBit(m_allegiance);
    if (!anyAllegiance && (!(filter & m_kind) || !(filter & allegianceBit)))
        return 0;
    // The per-allegiance exclusions exist for the six codes; an unknown code shifts into other
    // filter bits, so it has none.
    unsigned shift = allegianceBit ? m_allegiance - 1u : 32;
    auto excluded = [&](uint32_t first) { return shift < 32 && (filter & (first << shift)); };
    if (IsDead()) {
        if (!(classFlags & CHAR_CLASS_FLAG_DEAD_TARGETABLE) || excluded(AV_FILTER_DEAD_NOT_FIRST))
            return 0;
        if (m_dataVisible.TestStatus(0x4) && (filter & AV_FILTER_NOT_STATUS_4_DEAD))
            return 0;
        if (filter & AV_FILTER_PREFER_DEAD)
            *priority = 1;
    } else if (excluded(AV_FILTER_LIVING_NOT_FIRST)) {
        return 0;
    }
    if ((filter & AV_FILTER_NOT_CAMERA) && (m_viewFlags & CHAR_VIEW_CAMERA))
        return 0;
    if ((filter & AV_FILTER_PREFER_ALLEGIANCE_6) && m_allegiance == 6)
        *priority = 1;
    return 1;
}

bool CCharView::IntersectRay(const Vec3& origin, const Vec3& direction, float* distance) {
    if (!m_alpha)
        return false;
    Circle circle = {m_position.x, m_position.y, Radius()};
    float height = Height();
    float low = IsDead() ? m_position.z - 0.2f * height : m_position.z - 0.8f * height;
    float high = IsDead() ? m_position.z : m_position.z - 0.2f * height;
    return AvIntersectCylinder(circle, low, high, origin, direction, distance);
}

CCharView* CharViewGetNull() {
    return s_nullView;
}

void CharViewSetCameraAgent(CCharView* view, bool on) {
    view->m_isCamera = on;
    if (on) {
        view->m_viewFlags |= CHAR_VIEW_CAMERA;
        AvManagerSetViewPoint(view->m_position);
    } else {
        view->m_viewFlags &= ~CHAR_VIEW_CAMERA;
    }
}

// Whether the character stands with the own party: on a game map by the party client's lists
// (the own character always), elsewhere every player and companion.
static bool OnPartySide(const CCharView* view) {
    uint32_t classFlags = view->ClassFlags();
    if (AvMapGetKind() != AV_MAP_GAME)
        return view->m_playerId || (classFlags & CHAR_CLASS_FLAG_COMPANION);
    if (view->m_playerId)
        return (view->m_viewFlags & CHAR_VIEW_OWN) || PartyCliHasMember(0, view->m_playerId);
    if (classFlags & CHAR_CLASS_FLAG_COMPANION)
        return PartyCliFindHenchman(0, view->m_agentId);
    if (classFlags & CHAR_CLASS_FLAG_HERO)
        return PartyCliFindHero(0, view->m_agentId);
    uint32_t cookie = 0, agent;
    while (CharCliEnumEntries(&cookie, &agent))
        if (agent == view->m_agentId)
            return true;
    return false;
}

void CharViewRefreshPartySide(CCharView* view) {
    if (!view->m_agentId)
        return;
    bool was = (view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) != 0;
    bool now = OnPartySide(view);
    if (was == now)
        return;
    view->m_viewFlags ^= CHAR_VIEW_PARTY_SIDE;
    if (view->m_viewFlags & CHAR_VIEW_ALERT) {
        if (now)
            AvRefCountAlertAdd();
        else
            AvRefCountAlertRelease();
    }
}

void CharViewPlayDeath(CCharView* view) {
    view->m_play.animFlags &= ~CHAR_ANIM_FLAG_BLOCKED;
    view->m_viewFlags &= ~CHAR_VIEW_DEATH_PENDING;
    CharViewLeaveAlert(view);
    view->m_viewFlags |= CHAR_VIEW_DEAD;
    AvManagerRefreshFilters(view);
    ActionQueueFlush(view);
    view->SetGroundAligned(true);
    CharViewStopRipple(view);
    CharAnimPlay(view, CHAR_ANIM_DEATH);
    view->RefreshNamePlate(view->m_flags, view->m_flags, true);
    AvSelectRefreshAgent(view->m_agentId);
    CharViewReleaseLinkedItems(view);
}

void CharViewFadeTo(CCharView* view, float opacity, uint32_t ms) {
    opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
    view->m_opacityTarget = opacity;
    if (ms) {
        view->m_opacityRate = (opacity - view->m_opacity) / (ms / 1000.0f);
    } else {
        view->m_opacity = opacity;
        view->m_opacityRate = 0;
    }
    ApplyOpacity(view);
}

void CharViewSetComboState(CCharView* view, uint8_t state) {
    for (EffectChar* effect = view->m_effectQueue.Head(); effect; effect = view->m_effectQueue.Next(effect))
        if (effect->code == IAgentView::EFFECT_COMBO) {
            EffectFree(view, effect);
            break;
        }
    if (state) {
        EffectCreate(view, IAgentView::EFFECT_COMBO)->args[0] = state;
        return;
    }
    view->m_comboState = 0;
    FrameBroadcastMessage(UI_MSG_AGENT_COMBO_STATE, view->m_agentId, 0);
}

void CharViewSetAllegiance(CCharView* view, uint8_t allegiance) {
    EffectCreate(view, IAgentView::EFFECT_ALLEGIANCE)->args[0] = allegiance;
}

void CharViewGetProfessions(const CCharView* view, uint8_t* primary, uint8_t* secondary) {
    *primary = view->m_dataVisible.professions[0];
    *secondary = view->m_dataVisible.professions[1];
    if (*primary || !view->m_agentId)
        return;
    CharCliDisplay record = CharCliGetCharacter(view->m_classOverride ? view->m_classOverride : view->m_classId);
    if (record.words[4] & CHAR_CLASS_FLAG_CLASS_PROFESSION)
        *primary = (uint8_t)record.words[5];
}

void CharViewStartup() {
    ActionClearMarker();
    s_detailRebuilt = false;
    // A map started again without its end keeps the null view it has.
    if (!s_nullView)
        s_nullView = new CCharView(0, 0, 0, 1);
}

// Views still shown at shutdown let go of their models and linked objects before the sets'
// cache and the objects' pool go.
static void DropModel(CAgentView* view) {
    if (view->m_kind != AV_KIND_CHAR)
        return;
    CCharView* c = static_cast<CCharView*>(view);
    CharViewUnlinkAllBut(c, false, -1);
    // The player's default composite goes with the views' module.
    if ((c->m_viewFlags & CHAR_VIEW_OWN) && c->m_composite)
        CompositeSetPlayer(nullptr);
    CharViewFreeModel(c);
    StatusBarFree(c);
}

void CharViewShutdown() {
    AvManagerForEachView(DropModel);
    delete s_nullView;
    s_nullView = nullptr;
    ActionShutdown();
    ActionClearMarker();
    CharViewEmoteShutdown();
    CharViewLinkShutdown();
    StatusBarShutdown();
}
