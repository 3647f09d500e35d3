#include "Client/AgentView/AvCharLink.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Const/Programmer/ConstGlow.h"
#include "Client/Const/Programmer/ConstNpcBang.h"
#include "Engine/Model/ModelEffect.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelEffectAnim.h"
#include "Engine/Model/ModelLink.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelTime.h"

#include <new>

using IAgentView::LinkObject;

constexpr uint32_t KEY_MAIN_HAND = 0x5f19ea9b;
constexpr uint32_t KEY_OFF_HAND = 0x0932b878;
constexpr uint32_t KEY_DEFAULT = 0x8ebf;
constexpr uint32_t LINKED_CATEGORY = 2;
constexpr uint32_t LINK_FLAGS = 2;

static Pool s_pool;

uint32_t CharViewLinkKey(int32_t type, bool second) {
    switch (type) {
    case 0:
    case 9: return KEY_MAIN_HAND;
    case 2: return 0x9a20;
    case 3: return 0x8ebf;
    case 5:
    case 7: return second ? KEY_MAIN_HAND : KEY_OFF_HAND;
    case 8: return KEY_OFF_HAND;
    case 10: return 0x002ae38f;
    default: return 0;
    }
}

static bool TwoModels(int32_t type) {
    return type == 5 || type == 7;
}

static void Free(CCharView* view, LinkObject* object) {
    view->m_linkObjects.Unlink(object);
    for (unsigned i = 0; i < 2; ++i)
        if (HModel model = object->models[i]) {
            if (view->m_model)
                ModelUnlink(view->m_model, object->attach[i], model);
            HandleClose(model);
            object->models[i] = nullptr;
        }
    object->~LinkObject();
    PoolFree(&s_pool, object);
}

LinkObject* CharViewLinkObject(CCharView* view, int32_t type, int32_t key, uint32_t fileId, float scale,
                               uint32_t flags) {
    if (view->IsDead() || !view->m_model)
        return nullptr;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    if (!(flags & CHAR_LINK_FLAG_UNLOADED) && !ModelPreload(path))
        return nullptr;
    if (flags & CHAR_LINK_FLAG_UNIQUE)
        for (LinkObject* o = view->m_linkObjects.Head(); o; o = view->m_linkObjects.Next(o))
            if (o->type == type && o->key == key && !o->fading)
                return o;
    if (view->m_scale != 1)
        scale = view->m_scale;
    LinkObject* object = new (PoolAlloc(&s_pool, sizeof(LinkObject), "IAgentView::LinkObject")) LinkObject();
    object->type = type;
    object->key = key;
    object->fading = 0;
    object->models[0] = object->models[1] = nullptr;
    object->attach[0] = object->attach[1] = 0;
    for (unsigned i = 0; i < (TwoModels(type) ? 2u : 1u); ++i) {
        HModel model = ModelCreate(path, view->m_position, 0, nullptr);
        if (scale != 1)
            ModelSetScale(model, scale);
        ModelSetCategory(model, LINKED_CATEGORY);
        uint32_t attach = CharViewLinkKey(type, i == 1);
        if (!attach)
            attach = ModelGetAttachKey(model);
        if (!attach)
            attach = KEY_DEFAULT;
        if (view->m_play.animSet && !AvCharAnimHasAttachPoint(view->m_play.animSet, attach))
            attach = KEY_DEFAULT;
        ModelLink(view->m_model, attach, model, LINK_FLAGS);
        object->models[i] = model;
        object->attach[i] = attach;
    }
    view->m_linkObjects.Link(object);
    return object;
}

// Starts the object's removal: at once, or after its particles when some live and fade is
// allowed.
static void Remove(CCharView* view, LinkObject* object, bool fade) {
    float left = 0;
    for (HModel model : object->models)
        if (model) {
            float t = ModelGetEmitterTimeLeft(model, true);
            left = t > left ? t : left;
        }
    if (!fade || !(left > 0)) {
        Free(view, object);
        return;
    }
    object->fading = 1;
    CharAnimSchedule(view, left, IAgentView::TRIGGER_TYPE_LINK_FADED, (uintptr_t)object, 0);
}

void CharViewUnlinkObject(CCharView* view, int32_t type, int32_t key) {
    LinkObject* next;
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = next) {
        next = view->m_linkObjects.Next(o);
        if (o->type == type && o->key == key && !o->fading)
            Remove(view, o, true);
    }
}

void CharViewUnlinkAllBut(CCharView* view, bool fade, int32_t keptType) {
    LinkObject* next;
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = next) {
        next = view->m_linkObjects.Next(o);
        if (o->type == keptType)
            continue;
        if (o->fading && fade)
            continue;  // already waiting for its particles
        Remove(view, o, fade);
    }
}

void CharViewLinkFaded(CCharView* view, IAgentView::CTrigger* trigger) {
    // The object may have gone at once meanwhile: only one still on the list is freed.
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = view->m_linkObjects.Next(o))
        if ((uintptr_t)o == trigger->param1) {
            Free(view, o);
            return;
        }
}

// Class flags that pick the marker's other models.
constexpr uint32_t CLASS_FLAG_MARKER_40 = 0x40;
constexpr uint32_t CLASS_FLAG_MARKER_80 = 0x80;

void CharViewAttachNpcItem(CCharView* view, uint32_t index) {
    const ConstNpcBangData* row = ConstNpcBangFind(index);
    if (!row) {
        AvLog(LOG_TYPE_ERROR, "NPC item %u unknown: dropped (AgentId=%u)", index, view->m_agentId);
        return;
    }
    uint32_t flags = view->ClassFlags();
    uint32_t file = (flags & CLASS_FLAG_MARKER_40) ? row->model40 : (flags & CLASS_FLAG_MARKER_80) ? row->model80 : row->model;
    LinkObject* next;
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = next) {
        next = view->m_linkObjects.Next(o);
        if (o->type == CHAR_LINK_NPC_ITEM && o->key != (int32_t)index && !o->fading)
            Remove(view, o, true);
    }
    if (file)
        CharViewLinkObject(view, CHAR_LINK_NPC_ITEM, (int32_t)index, file, 1, CHAR_LINK_FLAG_UNIQUE | CHAR_LINK_FLAG_UNLOADED);
    view->m_viewFlags |= CHAR_VIEW_NPC_ITEM;
    AvManagerRefreshFilters(view);
}

void CharViewDetachNpcItem(CCharView* view) {
    LinkObject* next;
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = next) {
        next = view->m_linkObjects.Next(o);
        if (o->type == CHAR_LINK_NPC_ITEM && !o->fading)
            Remove(view, o, true);
    }
    view->m_viewFlags &= ~CHAR_VIEW_NPC_ITEM;
    AvManagerRefreshFilters(view);
}

void CharViewSetGlowColour(CCharView* view, uint32_t index) {
    const ConstGlowData* glow = ConstGlowFind(index);
    if (!glow) {
        AvLog(LOG_TYPE_ERROR, "Glow %u unknown: dropped (AgentId=%u)", index, view->m_agentId);
        return;
    }
    view->m_viewFlags |= CHAR_VIEW_TINTED | CHAR_VIEW_GLOWING;
    // Kept for a model built again, which starts without its effects.
    view->m_glow = (uint8_t)index;
    if (view->m_model)
        ModelAddEffect(view->m_model, CHAR_TINT_EFFECT);
    CharViewSetTintParam(view, glow->c0, glow->c1, glow->c2, 255);
}

unsigned CharViewLinkCount(const CCharView* view, int32_t type) {
    unsigned count = 0;
    for (LinkObject* o = view->m_linkObjects.Head(); o; o = view->m_linkObjects.Next(o))
        if (o->type == type)
            ++count;
    return count;
}

namespace {

struct ItemLink {
    uint32_t agent;
    uint32_t item;
};
TArray<ItemLink> s_itemLinks;

}  // namespace

void CharViewLinkItemAgent(uint32_t agent, uint32_t itemAgent) {
    s_itemLinks.Add(ItemLink{agent, itemAgent});
}

void CharViewReleaseLinkedItems(CCharView* view) {
    bool any = false;
    for (unsigned i = 0; i < s_itemLinks.Count();) {
        if (s_itemLinks[i].agent != view->m_agentId) {
            ++i;
            continue;
        }
        CAgentView* item = ManagerFindItem(s_itemLinks[i].item);
        s_itemLinks.DeleteUnordered(i);
        if (item) {
            static_cast<CItemView*>(item)->StartPickup(view->m_agentId);
            any = true;
        }
    }
    if (any)
        AvItemFinishPickups(view);
}

unsigned CharViewLinkedItemCount() {
    return s_itemLinks.Count();
}

void CharViewLinkShutdown() {
    PoolFreeAll(&s_pool);
    s_itemLinks.Clear();
}
