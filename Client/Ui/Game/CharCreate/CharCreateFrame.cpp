#include "Client/Ui/Game/CharCreate/CharCreate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrAppearance.h"
#include "Client/Ui/Game/CharCreate/CrAppearanceDoll.h"
#include "Client/Ui/Game/CharCreate/CrBodyScale.h"
#include "Client/Ui/Game/CharCreate/CrCameraHelp.h"
#include "Client/Ui/Game/CharCreate/CrItemColor.h"
#include "Client/Ui/Game/CharCreate/CrModes.h"
#include "Client/Ui/Game/CharCreate/CrName.h"
#include "Client/Ui/Game/CharCreate/CrState.h"
#include "Client/Ui/Game/CharCreate/CrSteps.h"
#include "Engine/Controls/CtlDef.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiIcon.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include <string.h>

namespace {

constexpr uint32_t STYLE_ACCEPT = 0x44000;
constexpr uint32_t STYLE_BACK = 0x42000;
constexpr uint32_t STYLE_TITLE = 0x24000;
constexpr uint32_t STYLE_WAIT = 0;
constexpr uint32_t TEXT_BACK = 27;
constexpr uint32_t TEXT_NEXT = 28;
constexpr uint32_t TEXT_CREATE = 447;
constexpr uint32_t TEXT_TITLE_FIRST = 348;
constexpr uint32_t SOUND_CLICK = 175328;

constexpr uint32_t FLAG_CANCELLED = 1;
constexpr uint32_t FLAG_WAITING = 2;

struct StateRow {
    uint32_t title;
    const char16_t* form;
};
constexpr StateRow STATE_ROWS[CREATE_STATES] = {
    {362, u"CharCreate-StateChapterSelection"}, {364, u"CharCreate-StateProfession"},
    {366, u"CharCreate-StateSex"},              {360, u"CharCreate-StateAppearance"},
    {361, u"CharCreate-StateBody"},             {365, u"CharCreate-StateName"},
};

// The steps each child shows in, one bit per step.
constexpr uint32_t CHILD_STEPS[CHAR_CREATE_CHILDREN] = {
    1u << 3, 1u << 4, 1u << 5, 1u << 0, (1u << 3) | (1u << 4) | (1u << 5), 1u << 4, 1u << 5, 1u << 5,
    1u << 1, 1u << 2, 0x3F, 1u << 0, 1u << 5, 0x1F, 0x3E, 0x3F,
};

const char16_t* const CHILD_NAMES[CHAR_CREATE_CHILDREN] = {
    u"Appearance", u"BodyScale", u"CameraHelp", u"Chapter", u"Doll", u"ItemColor", u"Modes", u"Name",
    u"Profession", u"Sex", u"State", u"StateCancel", u"StateCreate", u"StateNext", u"StatePrev", u"StateTitle",
};

void PlayClick() {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, SOUND_CLICK);
    UiPlaySound(path, false);
}

class CCharCreate : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void OnFrameCreate(uintptr_t wparam) override {
        const CharCreateParam* param = wparam ? *(const CharCreateParam* const*)wparam : nullptr;
        CharCreateParam none = {};
        if (!param)
            param = &none;
        UiIconCreateSkillOverlays();
        m_context = new CrContext;
        m_context->Init(param->pregameFrame);
        if (param->pvp)
            m_context->SetPvp();
        else
            m_context->SetRoleplay();
        // The doll comes with the screen, so the preview is dressed before its steps show.
        CreateChild(CHAR_CREATE_CHILD_DOLL);
        UpdateChildren();
        SendFraming();
        uint32_t frame = ThisFrame();
        for (uint32_t msg : {(uint32_t)CREATE_MSG_STATE_CHANGED, (uint32_t)CREATE_MSG_CAN_CREATE_CHANGED,
                             (uint32_t)CREATE_MSG_PROFESSION_CHANGED, (uint32_t)FRAME_MSG_UPDATE,
                             (uint32_t)UI_MSG_PROFESSIONS_CHANGED, (uint32_t)UI_MSG_CHAR_CREATE_RESULT,
                             (uint32_t)UI_MSG_CHAR_CREATE_INFO, (uint32_t)UI_MSG_ITEM_EQUIPPED,
                             (uint32_t)UI_MSG_ITEM_UNEQUIPPED, (uint32_t)UI_MSG_ITEM_CHANGED, UI_MSG_CHAR_CREATE_QUERY,
                             UI_MSG_CHAR_CREATE_QUERY_DOLL})
            FrameRegisterMessage(frame, msg);
        FrameGamepadActivate(frame);
    }

    void OnFrameDestroy() override {
        ASSERT_MSG(m_context, "m_context");
        if (m_flags & FLAG_WAITING)
            FrameUnregisterMessage(ThisFrame(), FRAME_MSG_POSTED);
        // The step frames read the context: they go before it does.
        for (uint32_t code = 0; code < CHAR_CREATE_CHILDREN; ++code) {
            uint32_t child = FrameGetChild(ThisFrame(), code);
            if (child && !FrameIsDestroying(child))
                FrameDestroy(child);
        }
        CompositeShutdown();
        UiIconShutdown();
        delete m_context;
        m_context = nullptr;
    }

    void OnFrameUpdate(uintptr_t) override { m_context->Tick(); }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        switch (n.childCode) {
        case CHAR_CREATE_CHILD_NEXT:
        case CHAR_CREATE_CHILD_CHAPTER:
        case CHAR_CREATE_CHILD_PROFESSION:
        case CHAR_CREATE_CHILD_SEX:
            if (n.code != FRAME_NOTIFY_EX)
                break;
            PlayClick();
            if (m_context->GetState() < CREATE_STATE_NAME)
                m_context->SetState(m_context->GetState() + 1);
            break;
        case CHAR_CREATE_CHILD_PREV:
            if (n.code != FRAME_NOTIFY_EX)
                break;
            PlayClick();
            if (m_context->GetState() > CREATE_STATE_CHAPTER_SELECTION && m_context->GetState() < CREATE_STATES)
                m_context->SetState(m_context->GetState() - 1);
            break;
        case CHAR_CREATE_CHILD_CANCEL:
            if (n.code != FRAME_NOTIFY_EX)
                break;
            PlayClick();
            m_flags |= FLAG_CANCELLED;
            FrameNotify(ThisFrame(), CHAR_CREATE_NOTIFY_CANCELLED, 0, 0);
            break;
        case CHAR_CREATE_CHILD_CREATE:
            if (n.code != FRAME_NOTIFY_EX)
                break;
            ReadName();
            SendCreate();
            break;
        case CHAR_CREATE_CHILD_CREATE_ERROR:
            if (n.code == 8)
                SendCreate();
            else if (n.code == 7)
                EnableChildren(true);
            break;
        case CHAR_CREATE_CHILD_PLAY_ERROR:
            if (n.code == 7 || n.code == 8)
                FrameNotify(ThisFrame(), CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
            break;
        default: break;
        }
    }

    // The play request's answer: its record's first word is the code.
    void OnFrameNet(uintptr_t wparam) override {
        const FramePostedMsg& posted = *(const FramePostedMsg*)wparam;
        if (posted.messageId != GC_EVENT_CHARACTER_SELECT || !(m_flags & FLAG_WAITING))
            return;
        m_flags &= ~FLAG_WAITING;
        uint32_t frame = ThisFrame();
        FrameUnregisterMessage(frame, FRAME_MSG_POSTED);
        if (uint32_t wait = FrameGetChild(frame, CHAR_CREATE_CHILD_NET_WAIT))
            FrameDestroy(wait);
        uint32_t code = GC_ERROR_BAD_REPLY;
        if (posted.data && posted.bytes >= 4)
            memcpy(&code, posted.data, 4);
        if (code == 0)
            FrameNotify(frame, CHAR_CREATE_NOTIFY_CREATED, (uintptr_t)&m_created, 0);
        else if (code == 1)
            FrameNotify(frame, CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
        else
            UiErrorCreateFromResult(frame, CHAR_CREATE_CHILD_PLAY_ERROR, GC_EVENT_CHARACTER_SELECT,
                                    {posted.data, posted.bytes});
    }

    void OnCreateInfo(const CrCreateInfo* info) {
        uint32_t frame = ThisFrame();
        // A record the screen cannot hold is refused before anything changes: the screen
        // comes back with the error of a bad reply, and no play request goes out.
        if (!info || !CrCreatedRead(*info, &m_created)) {
            EnableChildren(true);
            UiErrorCreateForCode(frame, CHAR_CREATE_CHILD_CREATE_ERROR, GC_ERROR_BAD_REPLY);
            return;
        }
        if (PrefIsInitialized())
            PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, m_created.name);
        EnableChildren(false);
        if (uint32_t name = FrameGetChild(frame, CHAR_CREATE_CHILD_NAME))
            FrameSendMessage(name, CR_NAME_MSG_FINISH, 0, 0);
        m_context->SetFinished();
        if (!FrameGetChild(frame, CHAR_CREATE_CHILD_NET_WAIT))
            DlgNetCancelCreate(frame, STYLE_WAIT, CHAR_CREATE_CHILD_NET_WAIT);
        const uint32_t change[2] = {0, 0};
        FrameBroadcastMessage(UI_MSG_SCREEN_CHANGE, (uintptr_t)change, 0);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        NetGameClientSelectCharacter(m_created.name);
        m_flags |= FLAG_WAITING;
    }

    void OnCreateResult(uint32_t code) {
        EnableChildren(true);
        ReadName();
        uint32_t frame = ThisFrame();
        if (uint32_t old = FrameGetChild(frame, CHAR_CREATE_CHILD_CREATE_ERROR))
            FrameDestroy(old);
        UiErrorCreateForCharCreate(frame, CHAR_CREATE_CHILD_CREATE_ERROR, code, m_name);
    }

    void UpdateChildren() {
        uint32_t frame = ThisFrame();
        uint32_t state = m_context->GetState();
        bool handheld = GcPlatformIsSteamDeck();
        for (uint32_t code = 0; code < CHAR_CREATE_CHILDREN; ++code) {
            bool wanted = CharCreateChildWanted(code, state, handheld);
            uint32_t child = FrameGetChild(frame, code);
            if (!wanted) {
                if (child)
                    FrameShow(child, false);
                continue;
            }
            if (child)
                FrameShow(child, true);
            else
                CreateChild(code);
        }
        if (uint32_t title = FrameGetChild(frame, CHAR_CREATE_CHILD_TITLE))
            CtlTextSetCodedText(title, TextBuildCoded(CharCreateTitleText(state)));
        if (state < CREATE_STATES)
            FrameSetForm(frame, CharCreateStateForm(state));
    }

    void EnableChildren(bool enable) {
        uint32_t frame = ThisFrame();
        for (uint32_t code = 0; code < CHAR_CREATE_CHILDREN; ++code) {
            if (uint32_t child = FrameGetChild(frame, code))
                FrameEnable(child, enable);
        }
        if (uint32_t create = FrameGetChild(frame, CHAR_CREATE_CHILD_CREATE))
            FrameEnable(create, enable && m_context->CanCreate());
    }

    // The preview's framing for the step, to the pre-game frame.
    void SendFraming() {
        uint32_t state = m_context->GetState();
        uint32_t pregame = m_context->GetPregameFrame();
        if (state >= CREATE_STATES || !pregame || !FrameIsValid(pregame))
            return;
        FrameSendMessage(pregame, UI_PREGAME_CTL_SET_CAMERA_MODE, CrStateFraming(state, &m_framingReached), 0);
    }

    void OnCanCreateChanged() {
        if (uint32_t create = FrameGetChild(ThisFrame(), CHAR_CREATE_CHILD_CREATE))
            FrameEnable(create, m_context->CanCreate());
    }

    CrContext* m_context = nullptr;
    uint32_t m_flags = 0;
    char16_t m_name[GC_CHAR_NAME_CHARS + 1] = {};
    CrCreated m_created = {};
    bool m_framingReached = false;

private:
    // The screen's own children (the buttons and the title) and the step frames built so far;
    // a step whose frame is not there yet shows without it.
    void CreateChild(uint32_t code) {
        uint32_t frame = ThisFrame();
        uint32_t child = 0;
        switch (code) {
        case CHAR_CREATE_CHILD_NEXT:
        case CHAR_CREATE_CHILD_CREATE:
        case CHAR_CREATE_CHILD_PREV:
        case CHAR_CREATE_CHILD_CANCEL: {
            bool accept = code == CHAR_CREATE_CHILD_NEXT || code == CHAR_CREATE_CHILD_CREATE;
            child = FrameCreate(frame, accept ? STYLE_ACCEPT : STYLE_BACK, code, UiCtlBtnProc, 0, CHILD_NAMES[code]);
            uint32_t text = code == CHAR_CREATE_CHILD_NEXT ? TEXT_NEXT
                            : code == CHAR_CREATE_CHILD_CREATE ? TEXT_CREATE
                                                               : TEXT_BACK;
            CtlBtnSetCodedText(child, TextBuildCoded(text));
            if (code == CHAR_CREATE_CHILD_CREATE)
                FrameEnable(child, m_context->CanCreate());
            break;
        }
        case CHAR_CREATE_CHILD_TITLE:
            child = FrameCreate(frame, STYLE_TITLE, code, CtlTextProc, (uintptr_t)TextBuildCoded(TEXT_TITLE_FIRST),
                                CHILD_NAMES[code]);
            break;
        case CHAR_CREATE_CHILD_NAME:
            // A dialog: it takes the keyboard focus to its name creator.
            child = FrameCreate(frame, 0, code, CrNameProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            FrameSubclass(child, CtlDefDlgProc, 0);
            return;
        case CHAR_CREATE_CHILD_CHAPTER:
            FrameCreate(frame, 0, code, CrChapterProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_PROFESSION:
            FrameCreate(frame, 0, code, CrProfessionProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_SEX:
            // A dialog: it takes the keyboard focus.
            child = FrameCreate(frame, 0, code, CrSexProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            FrameSubclass(child, CtlDefDlgProc, 0);
            FrameSetFocus(child);
            return;
        case CHAR_CREATE_CHILD_DOLL:
            FrameCreate(frame, 0, code, CrAppearanceDollProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_APPEARANCE:
            FrameCreate(frame, 0, code, CrAppearanceProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_STATE:
            FrameCreate(frame, 0, code, CrStateProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_CAMERA_HELP:
            FrameCreate(frame, 0, code, CrCameraHelpProc, 0, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_ITEM_COLOR:
            FrameCreate(frame, 0, code, CrItemColorProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_BODY_SCALE:
            FrameCreate(frame, 0, code, CrBodyScaleProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        case CHAR_CREATE_CHILD_MODES:
            FrameCreate(frame, 0, code, CrModesProc, (uintptr_t)m_context, CHILD_NAMES[code]);
            return;
        default: return;
        }
        FrameSetLayer(child, code == CHAR_CREATE_CHILD_TITLE ? 1 : 2);
    }

    void ReadName() {
        if (uint32_t name = FrameGetChild(ThisFrame(), CHAR_CREATE_CHILD_NAME)) {
            char16_t read[GC_CHAR_NAME_CHARS + 1] = {};
            FrameSendMessage(name, CR_NAME_MSG_GET, (uintptr_t)read, GC_CHAR_NAME_CHARS);
            read[GC_CHAR_NAME_CHARS] = 0;
            StrCopy(m_name, read, GC_CHAR_NAME_CHARS + 1);
        }
    }

    void SendCreate() {
        PlayClick();
        uint32_t appearance = m_context->GetAppearance();
        uint32_t kind = CrCreationKind(m_context->TestFlags(0xFFFFFFFF));
        EnableChildren(false);
        uint32_t slot = 0;
        uint32_t pregame = m_context->GetPregameFrame();
        if (pregame && FrameIsValid(pregame))
            slot = FrameSendMessage(pregame, UI_PREGAME_CTL_GET_CREATION_SLOT, 0, 0);
        if (PrefIsInitialized())
            CrSlotOrderStore(m_name, slot);
        CrSendCreate(m_name, appearance, kind);
    }
};

bool CCharCreate::OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
    if (!hdr.param || !*hdr.param)
        return false;
    CCharCreate* self = static_cast<CCharCreate*>(UiCtlInstanceGet(hdr));
    *result = 0;
    switch (hdr.msgId) {
    case UI_MSG_CHAR_CREATE_INFO: self->OnCreateInfo((const CrCreateInfo*)wparam); return true;
    case UI_MSG_CHAR_CREATE_RESULT:
        self->OnCreateResult(wparam ? *(const uint32_t*)wparam : GC_ERROR_BAD_REPLY);
        return true;
    case UI_MSG_PROFESSIONS_CHANGED: {
        const CharCliUiProfessions* p = (const CharCliUiProfessions*)wparam;
        if (p && p->agent == CharCliAgentGetControlled())
            self->m_context->OnProfessionConfirmed(p->primary);
        return true;
    }
    // {inventory, item, slot, shown} and {inventory, item, slot}: the equipped bag's items.
    case UI_MSG_ITEM_EQUIPPED:
        if (wparam)
            self->m_context->OnItemAdded(((const uint32_t*)wparam)[1]);
        return true;
    case UI_MSG_ITEM_UNEQUIPPED:
        if (wparam)
            self->m_context->OnItemRemoved(((const uint32_t*)wparam)[1]);
        return true;
    case UI_MSG_ITEM_CHANGED:
        if (wparam) {
            uint32_t item = *(const uint32_t*)wparam;
            self->m_context->OnItemRemoved(item);
            self->m_context->OnItemAdded(item);
        }
        return true;
    case UI_MSG_CHAR_CREATE_QUERY:
        if (lparam)
            *(uint32_t*)lparam = (self->m_flags & FLAG_CANCELLED) ? 1 : 0;
        return true;
    case UI_MSG_CHAR_CREATE_QUERY_DOLL:
        if (lparam)
            *(uint32_t*)lparam = (self->m_flags & FLAG_WAITING) ? 1 : 0;
        return true;
    case CREATE_MSG_CAN_CREATE_CHANGED: self->OnCanCreateChanged(); return true;
    case CREATE_MSG_STATE_CHANGED:
        self->UpdateChildren();
        self->SendFraming();
        return true;
    case CREATE_MSG_PROFESSION_CHANGED: self->SendFraming(); return true;
    default: return false;
    }
}

}  // namespace

bool CharCreateChildWanted(uint32_t childCode, uint32_t state, bool handheld) {
    if (childCode >= CHAR_CREATE_CHILDREN || state >= CREATE_STATES)
        return false;
    if (childCode == CHAR_CREATE_CHILD_CAMERA_HELP && handheld)
        return false;
    return (CHILD_STEPS[childCode] >> state) & 1;
}

uint32_t CharCreateTitleText(uint32_t state) {
    ASSERT_MSG(state < CREATE_STATES, "state < CREATE_STATES");
    return STATE_ROWS[state].title;
}

const char16_t* CharCreateStateForm(uint32_t state) {
    ASSERT_MSG(state < CREATE_STATES, "state < CREATE_STATES");
    return STATE_ROWS[state].form;
}

uint32_t CharCreateFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CCharCreate>(hdr, wparam, lparam);
}
