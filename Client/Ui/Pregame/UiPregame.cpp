#include "Client/Ui/Pregame/UiPregame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Client/Char/CharData.h"
#include "Client/Chat/ChatLog.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Composite/CpsEnum.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Download/DnApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActFrLoginFrame.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Game/Hud/DnStat.h"
#include "Client/Ui/Pregame/PreEnvironment.h"
#include "Client/Ui/Pregame/UiPregameCam.h"
#include "Client/Ui/UiCharCreateChoice.h"
#include "Client/Ui/UiCharModel.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Sound/SndMain.h"
#include "Net/Cli/GcApi.h"

#include <math.h>
#include <string.h>
#include <vector>

namespace {

constexpr unsigned NAME_UNITS = 20;
constexpr uint32_t CHILD_STYLE = 0x80;
constexpr uint32_t MOUSE_FLAGS = 0x26;
constexpr uint32_t KEY_FLAGS = 4;
constexpr uint32_t KEY_FIRST = 28, KEY_LAST = 31;
constexpr uint32_t DOWNLOAD_FLAGS_MUSIC = 17;
constexpr uint32_t DOWNLOAD_FLAGS_PARTS = 16;
constexpr uint32_t SOUND_START_FLAGS = 0x41;
constexpr uint32_t SOUND_MUSIC_FLAGS = 0x43;
constexpr uint32_t PLACEHOLDER_LOOK = 14;
constexpr uint32_t COMPOSITE_TYPE_PROFESSION = 17;
constexpr uint32_t COMPOSITE_TYPE_ARMOUR_B = 19;
// The appearance's race field: races 0 to 2 are a player's looks.
constexpr unsigned APPEARANCE_RACE = 4;
constexpr uint32_t PLAYER_RACES = 3;
constexpr float POLL_SECONDS = 1.0f;
constexpr float LOGIN_FADE_SECONDS = 0.25f;
constexpr uint32_t TRANSFORM_VIEW = 1;
constexpr int32_t NONE = -1;
constexpr uint32_t STATE_LEFT = 4, STATE_RIGHT = 2;
constexpr uint32_t BUTTON_LEFT = 1, BUTTON_RIGHT = 2;
constexpr uint32_t NOTIFY_FROM_LOGIN[][2] = {{7, 12}, {8, 7}, {9, 10}};
constexpr uint32_t NOTIFY_FROM_SELECT[][2] = {{7, 8}, {13, 11}, {15, 13}, {17, 14}};
constexpr uint32_t NOTIFY_FROM_CREATE_CHOICE = 15;

struct Slot {
    UiChSummary summary;
    bool allowArmour = false;
    UiChModel* model = nullptr;
    char16_t name[NAME_UNITS] = {};
};

struct Pregame {
    uint32_t frameId = 0;
    uint32_t sceneNumber = 4;  // none yet: the first pick always builds a scene
    PreEnvironment* scene = nullptr;
    UiPregameCam cam;
    float heights[3] = {UI_PREGAME_CAM_DEFAULT_HEIGHT, UI_PREGAME_CAM_DEFAULT_HEIGHT, UI_PREGAME_CAM_DEFAULT_HEIGHT};
    std::vector<HGrModel> models;
    int32_t charCreation = NONE;
    int32_t focused = NONE;
    int32_t rememberedFocus = NONE;
    std::vector<Slot> slots;
    int32_t createSlot = NONE;
    std::vector<uint32_t> deferred;  // slot indices whose parts wait for downloads
};

Pregame* s_scene;

uint32_t Child(uint32_t code) {
    return FrameGetChild(s_scene->frameId, code);
}

void DestroyChild(uint32_t code) {
    if (uint32_t child = Child(code))
        FrameDestroy(child);
}

Slot& SlotAt(int32_t index) {
    ASSERT(index >= 0 && (uint32_t)index < s_scene->slots.size());
    return s_scene->slots[(uint32_t)index];
}

int32_t FramedSlot() {
    if (s_scene->focused != NONE)
        return s_scene->focused;
    return s_scene->charCreation;
}

// The focused (else the creation) slot's model heights; {70, 70, 70} when unmeasured.
void MeasureFramed() {
    int32_t slot = FramedSlot();
    float h[3] = {0, 0, 0};
    if (slot != NONE && SlotAt(slot).model)
        SlotAt(slot).model->Measure(h);
    if (h[1] == 0 && h[2] == 0)
        h[0] = h[1] = h[2] = UI_PREGAME_CAM_DEFAULT_HEIGHT;
    memcpy(s_scene->heights, h, sizeof(h));
}

void Reframe() {
    MeasureFramed();
    UiPregameCamFrame(&s_scene->cam, s_scene->frameId, s_scene->scene, s_scene->heights);
}

void SetCameraMode(unsigned mode) {
    MeasureFramed();
    UiPregameCamSetMode(&s_scene->cam, mode, s_scene->frameId, s_scene->scene, s_scene->heights);
}

void ResetCamera() {
    UiPregameCam& cam = s_scene->cam;
    cam.pitch.target = 0;
    cam.distance.target = 100;
    cam.fov.target = UI_PREGAME_CAM_FOV;
    cam.offset.target[0] = -50;
    cam.offset.target[1] = 75;
    SetCameraMode(0);
}

void PlaceModel(UiChModel* model) {
    Vec3 position{0, 0, 0};
    float facing = 0;
    if (s_scene->scene)
        s_scene->scene->GetSlotPosition(&position, &facing);
    model->SetPosition(position, facing);
    model->SetSequence(1, 1, &UI_PREGAME_IDLE_SEQUENCE);
    model->Update();
}

void SceneFocus(UiChModel* model) {
    if (s_scene->scene)
        s_scene->scene->SetFocusModel(model);
}

void FocusSlot(int32_t index, bool tell) {
    ASSERT(index == NONE || (uint32_t)index < s_scene->slots.size());
    if (index == s_scene->focused)
        return;
    s_scene->focused = index;
    SceneFocus(index == NONE ? nullptr : SlotAt(index).model);
    Reframe();
    if (tell)
        if (uint32_t select = Child(UI_PREGAME_CHILD_CHAR_SELECT))
            FrameSendMessage(select, UI_CH_SELECT_MSG_SET_FOCUS,
                             index == NONE ? 0 : (uintptr_t)SlotAt(index).name, 0);
}

void DropDeferred(uint32_t slot) {
    std::vector<uint32_t>& list = s_scene->deferred;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == slot) {
            list.erase(list.begin() + (ptrdiff_t)i);
            return;
        }
}

void ReleaseSlotModel(uint32_t slot) {
    Slot& s = SlotAt((int32_t)slot);
    if (s.model) {
        s.model->Release();
        s.model = nullptr;
    }
}

void ReleaseAllModels() {
    for (uint32_t i = 0; i < s_scene->slots.size(); ++i)
        ReleaseSlotModel(i);
}

// The parts that may show: armour of types 17 and 19 only with the slot's flag.
bool PartShows(const Slot& slot, uint32_t compositeId) {
    if (slot.allowArmour)
        return true;
    return !CompositeMatches(compositeId, 0, COMPOSITE_TYPE_PROFESSION) &&
           !CompositeMatches(compositeId, 0, COMPOSITE_TYPE_ARMOUR_B);
}

bool PartsReady(const Slot& slot, bool request) {
    std::vector<uint32_t> ids;
    uint32_t id, colour, count;
    for (uint32_t i = 0; UiChSummaryGetComposite(slot.summary, i, &id, &colour, &count); ++i)
        if (CompositeTestEntry(id))
            ids.push_back(id);
    std::vector<uint32_t> files;
    if (!ids.empty())
        CompositeEnumFiles((unsigned)ids.size(), ids.data(), &files);
    if (request && !files.empty())
        DownloadRequest((unsigned)files.size(), files.data(), DOWNLOAD_FLAGS_PARTS);
    for (uint32_t file : files) {
        char16_t path[FILE_ID_MAX_PATH];
        ArchivePathFromId(path, file, 0);
        if (!FileArchiveHasPath(path))
            return false;
    }
    return true;
}

void AddReadyParts(Slot& slot) {
    uint32_t id, colour, count;
    uint32_t profession = UiChSummaryGetProfession(slot.summary);
    for (uint32_t i = 0; UiChSummaryGetComposite(slot.summary, i, &id, &colour, &count); ++i) {
        if (!PartShows(slot, id))
            continue;
        if (CompositeTestEntry(id))
            slot.model->SetComponent(id, colour, count);
        else if (CompositeMatches(id, profession, COMPOSITE_TYPE_PROFESSION))
            slot.model->SetProfessionPart(id);
    }
}

void LoadSlotParts(uint32_t index) {
    Slot& slot = SlotAt((int32_t)index);
    if (!slot.model)
        return;
    if (PartsReady(slot, true)) {
        AddReadyParts(slot);
        return;
    }
    if (s_scene->deferred.empty())
        FrameSetTimer(s_scene->frameId, UI_PREGAME_TIMER_PARTS, POLL_SECONDS);
    s_scene->deferred.push_back(index);
    uint32_t chapter = (uint32_t)slot.summary.chapter;
    if (!chapter)
        chapter = ConstCharGetProfessionChapter(UiChSummaryGetProfession(slot.summary));
    slot.model->SetPlaceholder(chapter ? chapter : 1, PLACEHOLDER_LOOK);
}

void SetSlotComposite(uint32_t index) {
    Slot& slot = SlotAt((int32_t)index);
    bool playerLook = CharDataAppearanceGet(APPEARANCE_RACE, slot.summary.appearance) < PLAYER_RACES;
    slot.model->SetComposite(playerLook ? slot.summary.appearance : 0);
    LoadSlotParts(index);
}

void OnPartsTimer() {
    std::vector<uint32_t>& list = s_scene->deferred;
    for (size_t i = 0; i < list.size();) {
        Slot& slot = SlotAt((int32_t)list[i]);
        if (slot.model && PartsReady(slot, false)) {
            slot.model->ClearComponents();
            AddReadyParts(slot);
            list.erase(list.begin() + (ptrdiff_t)i);
        } else {
            ++i;
        }
    }
    if (!list.empty())
        FrameSetTimer(s_scene->frameId, UI_PREGAME_TIMER_PARTS, POLL_SECONDS);
}

void OnMusicTimer() {
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePathFromId(path, UI_PREGAME_MUSIC_FILE, 0);
    if (FileArchiveHasPath(path))
        SndPlay(path, SOUND_MUSIC_FLAGS);
    else
        FrameSetTimer(s_scene->frameId, UI_PREGAME_TIMER_MUSIC, POLL_SECONDS);
}

void RegisterKeys() {
    for (uint32_t key = KEY_FIRST; key <= KEY_LAST; ++key)
        FrameRegisterKey(s_scene->frameId, key, KEY_FLAGS);
}

void OpenCharSelect() {
    FrameBroadcastMessage(UI_MSG_PREGAME_SCENE_READY, 0, 0);
    RegisterKeys();
    FrameCreate(s_scene->frameId, CHILD_STYLE, UI_PREGAME_CHILD_CHAR_SELECT, UiChSelectProc, 0, nullptr);
    SetCameraMode(3);
}

void PickScene() {
    if (Child(UI_PREGAME_CHILD_CREATE_CHOICE))
        return;
    uint32_t value = PrefGetValue(PREF_VALUE_PREGAME_SCENE);
    if (value == s_scene->sceneNumber)
        return;
    s_scene->sceneNumber = value;
    if (s_scene->scene)
        s_scene->scene->Destroy();
    s_scene->scene = PreChapterCreate(PreChapterForScene(value));
    PreEnvironment* scene = s_scene->scene;

    bool reopenSelect = false;
    if ((ModelGetMaterialMode() != 0) != scene->WantsMaterialMode()) {
        std::vector<uint32_t> remade;
        for (uint32_t i = 0; i < s_scene->slots.size(); ++i)
            if (s_scene->slots[i].model) {
                ReleaseSlotModel(i);
                remade.push_back(i);
            }
        if (Child(UI_PREGAME_CHILD_CHAR_SELECT)) {
            DestroyChild(UI_PREGAME_CHILD_CHAR_SELECT);
            reopenSelect = true;
        }
        ModelSetMaterialMode(scene->WantsMaterialMode() ? 1 : 0);
        for (uint32_t i : remade) {
            UiChModel* model = UiChModel::Create();
            model->AddRef();
            s_scene->slots[i].model = model;
            SetSlotComposite(i);
        }
    }
    scene->Start();
    scene->Activate();
    for (uint32_t i = 0; i < s_scene->slots.size(); ++i)
        if ((int32_t)i != s_scene->charCreation && s_scene->slots[i].model)
            PlaceModel(s_scene->slots[i].model);
    if (s_scene->focused != NONE && SlotAt(s_scene->focused).model) {
        SlotAt(s_scene->focused).model->Select();
        SceneFocus(SlotAt(s_scene->focused).model);
    }
    if (reopenSelect)
        OpenCharSelect();
    if (scene->IsFixedCamera()) {
        unsigned previous = s_scene->cam.mode;
        s_scene->cam.yaw.current = s_scene->cam.yaw.target = 0;
        SetCameraMode(0);
        SetCameraMode(previous);
    }
}

void ClearFocusAndScene() {
    s_scene->focused = NONE;
    SceneFocus(nullptr);
    Reframe();
}

void BackToLogin(uint32_t flag) {
    FrameStopTimer(s_scene->frameId, UI_PREGAME_TIMER_PARTS);
    s_scene->deferred.clear();
    FrameUnregisterAllKeys(s_scene->frameId);
    DestroyChild(UI_PREGAME_CHILD_CHAR_SELECT);
    ClearFocusAndScene();
    s_scene->charCreation = NONE;
    ReleaseAllModels();
    s_scene->slots.clear();
    ChatReset();
    NetGameClientLogout();
    FrameCreate(s_scene->frameId, CHILD_STYLE + flag, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, 0, nullptr);
    ResetCamera();
    FrameBroadcastMessage(UI_MSG_SCREEN_VIEW_CHANGED, 0, 0);
}

void ReturnFromCreation() {
    DestroyChild(UI_PREGAME_CHILD_CREATE_CHOICE);
    RegisterKeys();
    if (uint32_t select = Child(UI_PREGAME_CHILD_CHAR_SELECT)) {
        int32_t index = NONE;
        FrameSendMessage(select, UI_CH_SELECT_MSG_GET_SELECTED, 0, (uintptr_t)&index);
        if (index != NONE && (uint32_t)index >= s_scene->slots.size())
            index = NONE;  // the selection's answer is checked before it indexes the slots
        FocusSlot(index, false);
        if (index != NONE && SlotAt(index).model) {
            SlotAt(index).model->Select();
            SceneFocus(SlotAt(index).model);
        }
        FrameShow(select, true);
        FrameEnable(select, true);
    }
    SetCameraMode(3);
    PickScene();
}

void MakeCreationModel() {
    if (s_scene->createSlot == NONE)
        return;
    for (uint32_t code : {UI_PREGAME_CHILD_CREATE_CHOICE, UI_PREGAME_CHILD_CHAR_SELECT})
        if (uint32_t child = Child(code)) {
            FrameShow(child, false);
            FrameEnable(child, false);
        }
    if (s_scene->charCreation != NONE)
        return;
    int32_t slot = s_scene->createSlot;
    if (SlotAt(slot).model) {
        slot = NONE;
        for (uint32_t i = 0; i < s_scene->slots.size(); ++i)
            if (!s_scene->slots[i].model) {
                slot = (int32_t)i;
                break;
            }
        ASSERT(slot != NONE);
    }
    s_scene->charCreation = slot;
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    model->Select();
    PlaceModel(model);
    SlotAt(slot).model = model;
    SlotAt(slot).name[0] = 0;
    SceneFocus(nullptr);
}

void LeaveCreationModel() {
    if (uint32_t choice = Child(UI_PREGAME_CHILD_CREATE_CHOICE)) {
        FrameShow(choice, true);
        FrameEnable(choice, true);
        if (s_scene->charCreation != NONE) {
            DropDeferred((uint32_t)s_scene->charCreation);
            ReleaseSlotModel((uint32_t)s_scene->charCreation);
            s_scene->charCreation = NONE;
        }
    } else {
        ReturnFromCreation();
    }
    ClearFocusAndScene();
}

int32_t FindByName(const char16_t* name) {
    if (!name)
        return NONE;
    for (uint32_t i = 0; i < s_scene->slots.size(); ++i) {
        const char16_t* a = s_scene->slots[i].name;
        unsigned n = 0;
        while (n < NAME_UNITS && a[n] == name[n] && a[n])
            ++n;
        if (n == NAME_UNITS || a[n] == name[n])
            return (int32_t)i;
    }
    return NONE;
}

void CopyName(char16_t* out, const char16_t* name) {
    unsigned n = 0;
    for (; name && n < NAME_UNITS - 1 && name[n]; ++n)
        out[n] = name[n];
    out[n] = 0;
}

void OnSelectNotify(const FrameNotification& n) {
    switch (n.code) {
    case UI_CH_SELECT_NOTIFY_ADD_SLOT: {
        const UiChSelectAddSlot* add = (const UiChSelectAddSlot*)n.data;
        s_scene->slots.emplace_back();
        uint32_t index = (uint32_t)s_scene->slots.size() - 1;
        if (!add || !add->summary || !add->model)
            break;
        Slot& slot = s_scene->slots[index];
        add->model->AddRef();
        slot.model = add->model;
        slot.summary = *add->summary;
        slot.allowArmour = add->allowArmour;
        CopyName(slot.name, add->name);
        PlaceModel(slot.model);
        if (!UiChSummaryValidate(slot.summary)) {
            char name[NAME_UNITS * 3 + 1];
            unsigned k = 0;
            for (unsigned i = 0; i < NAME_UNITS && slot.name[i]; ++i)
                name[k++] = slot.name[i] < 0x80 ? (char)slot.name[i] : '?';
            name[k] = 0;
            LogWrite(LOG_TYPE_ERROR, "Character summary invalid for '%s'.  Please log in with this character to correct the problem.",
                      name);
            if (slot.summary.components.size() > UI_CH_SUMMARY_MAX_COMPONENTS)
                slot.summary.components.resize(UI_CH_SUMMARY_MAX_COMPONENTS);
        }
        SetSlotComposite(index);
        break;
    }
    case UI_CH_SELECT_NOTIFY_CREATE: {
        int32_t slot = (int32_t)n.data;
        ASSERT_MSG(slot >= 0 && (uint32_t)slot < s_scene->slots.size(), "slot < m_charSlots.Count()");
        if (uint32_t select = Child(UI_PREGAME_CHILD_CHAR_SELECT)) {
            FrameEnable(select, false);
            FrameShow(select, false);
        }
        s_scene->createSlot = slot;
        FrameCreate(s_scene->frameId, CHILD_STYLE, UI_PREGAME_CHILD_CREATE_CHOICE, UiCharCreateChoiceProc, 0, nullptr);
        ResetCamera();
        ClearFocusAndScene();
        break;
    }
    case UI_CH_SELECT_NOTIFY_CLEAR:
        ReleaseAllModels();
        s_scene->deferred.clear();
        s_scene->slots.clear();
        s_scene->focused = s_scene->charCreation = s_scene->createSlot = NONE;
        SceneFocus(nullptr);
        break;
    case UI_CH_SELECT_NOTIFY_REMOVE: {
        int32_t slot = FindByName((const char16_t*)n.data);
        if (slot == NONE)
            break;
        if (slot == s_scene->focused)
            FocusSlot(NONE, false);
        ReleaseSlotModel((uint32_t)slot);
        DropDeferred((uint32_t)slot);
        break;
    }
    case UI_CH_SELECT_NOTIFY_LOG_OUT:
        PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 0);
        PrefSetFlag(PREF_FLAG_PLATFORM_AUTO_LOGIN, false);
        BackToLogin(0);
        break;
    case UI_CH_SELECT_NOTIFY_RENAME: {
        const UiChSelectRename* rename = (const UiChSelectRename*)n.data;
        if (!rename)
            break;
        int32_t slot = FindByName(rename->oldName);
        if (slot != NONE)
            CopyName(SlotAt(slot).name, rename->newName);
        break;
    }
    case UI_CH_SELECT_NOTIFY_SELECT:
        FocusSlot(FindByName((const char16_t*)n.data), false);
        break;
    default:
        for (const auto& row : NOTIFY_FROM_SELECT)
            if (row[0] == n.code)
                FrameNotify(s_scene->frameId, row[1], n.data, 0);
        break;
    }
}

void OnChildNotify(const FrameNotification& n) {
    switch (n.childCode) {
    case UI_PREGAME_CHILD_LOGIN:
        for (const auto& row : NOTIFY_FROM_LOGIN)
            if (row[0] == n.code)
                FrameNotify(s_scene->frameId, row[1], n.code == 9 ? 0 : n.data, 0);
        break;
    case UI_PREGAME_CHILD_CHAR_SELECT:
        OnSelectNotify(n);
        break;
    case UI_PREGAME_CHILD_CREATE_CHOICE:
        if (n.code == UI_CHAR_CREATE_CHOICE_NOTIFY_BACK)
            ReturnFromCreation();
        else if (n.code == UI_CHAR_CREATE_CHOICE_NOTIFY_CHOSEN)
            FrameNotify(s_scene->frameId, NOTIFY_FROM_CREATE_CHOICE, n.data, 0);
        break;
    default:
        break;
    }
}

void OnCreate(uint32_t frameId, uintptr_t createParam) {
    ASSERT(!s_scene);
    s_scene = new Pregame;
    s_scene->frameId = frameId;
    UiPregameCamInit(&s_scene->cam);
    s_scene->models.reserve(64);
    FrameSetInterfaceElement(frameId, false);
    FrameRegisterMessage(frameId, FRAME_MSG_PREPARE);
    FrameSetMouseFlags(frameId, MOUSE_FLAGS, 0);
    PickScene();
    // The create param points at the log-in record; its first word opens the log-in screen.
    const uint32_t* record = createParam ? *(const uint32_t* const*)createParam : nullptr;
    uint32_t loginWord = record ? record[0] : 0;
    if (loginWord)
        FrameCreate(frameId, CHILD_STYLE, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, loginWord, nullptr);
    else
        OpenCharSelect();
    uint32_t status = FrameCreate(frameId, 0, UI_PREGAME_CHILD_DOWNLOAD, DnStatFrameProc, 0, u"DnStat");
    FrameSetLayer(status, 1);
    FrameSetForm(frameId, u"UiPregame");
    DownloadRequest(1, &UI_PREGAME_MUSIC_FILE, DOWNLOAD_FLAGS_MUSIC);
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePathFromId(path, UI_PREGAME_START_SOUND_FILE, 0);
    SndPlay(path, SOUND_START_FLAGS);
    FrameSetTimer(frameId, UI_PREGAME_TIMER_MUSIC, 0);
    for (uint32_t msg : {(uint32_t)UI_MSG_UI_STATE_CHANGED, (uint32_t)UI_MSG_GAME_LEAVE,
                         (uint32_t)UI_MSG_PREF_VALUE_CHANGED})
        FrameRegisterMessage(frameId, msg);
}

void OnDestroy() {
    s_scene->deferred.clear();
    ReleaseAllModels();
    if (s_scene->scene)
        s_scene->scene->Destroy();
    delete s_scene;
    s_scene = nullptr;
}

void OnPrepare(float dt) {
    float before = s_scene->heights[0];
    MeasureFramed();
    if (fabsf(s_scene->heights[0] - before) > 1) {
        if (s_scene->focused != NONE)
            SceneFocus(SlotAt(s_scene->focused).model);
        CompositeUpdate();
        UiPregameCamFrame(&s_scene->cam, s_scene->frameId, s_scene->scene, s_scene->heights);
    }
    UiPregameCamStep(&s_scene->cam, dt);
    CompositeUpdate();
    ModelUpdateTime(dt);
    s_scene->models.clear();
    for (Slot& slot : s_scene->slots)
        if (slot.model)
            slot.model->Update(dt, &s_scene->models);
    // The characters' lighting: the scene's zone, else the preview lights.
    if (!s_scene->models.empty()) {
        HGrLightZone zone = s_scene->scene ? s_scene->scene->GetLightZone() : HGrLightZone();
        if (zone)
            GrModelSetLightZone((uint32_t)s_scene->models.size(), s_scene->models.data(), zone);
        else if (UiCharModelLightsGetRefCount())
            UiCharModelLightsApply((uint32_t)s_scene->models.size(), s_scene->models.data());
    }
    s_scene->models.clear();
}

void OnRender(float value) {
    PreEnvironment* scene = s_scene->scene;
    const UiPregameCam& cam = s_scene->cam;
    Vec3 eye, target;
    float fov = cam.fov.current;
    bool own = false;
    if (cam.mode == 0 && scene)
        own = scene->QueryCamera(value, &eye, &target, &fov) != 0;
    if (!own) {
        Vec3 place{0, 0, 0};
        float facing = 0;
        if (scene)
            scene->GetSlotPosition(&place, &facing);
        UiPregameCamOrbit(cam, place, false, &eye, &target);
        fov = cam.fov.current;
    }
    Vec3 forward = MathNormalize3(Vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z});
    SndVector position{eye.x, eye.y, eye.z}, facing{forward.x, forward.y, forward.z};
    SndSetListener(&position, &facing);
    FrameSetProjection(s_scene->frameId, fov, UI_PREGAME_CAM_FAR, UiPregameCamProjectionType(scene));
    GrTransformLoadIdentity(TRANSFORM_VIEW);
    GrTransformLookAt(TRANSFORM_VIEW, eye, target, Vec3{0, 0, -1});
    Vec3 centre, direction;
    GrTransformUnprojectPoint(&centre, 0, 0, 0);
    GrTransformUnprojectDirection(&direction, 0, 0);
    ModelViewSet(centre, direction);
    if (scene)
        scene->Render(value, eye, target);
}

uint32_t OnMouseDown(const FrameMouseMsg& msg) {
    if (UiGetState() == UI_STATE_STORE)
        return 0;
    bool fixed = s_scene->scene && s_scene->scene->IsFixedCamera();
    if ((msg.button == BUTTON_LEFT && !(msg.buttonState & STATE_LEFT)) ||
        (msg.button == BUTTON_RIGHT && !(msg.buttonState & STATE_RIGHT) && !fixed))
        return 1;  // the frame takes the drag
    return 0;
}

void OnShowActive(bool show) {
    switch (UiPregameGetState(s_scene->frameId)) {
    case UI_PREGAME_STATE_LOGIN:
        FrameShow(Child(UI_PREGAME_CHILD_LOGIN), show);
        break;
    case UI_PREGAME_STATE_CHAR_SELECT:
        FrameShow(Child(UI_PREGAME_CHILD_CHAR_SELECT), show);
        if (show) {
            int32_t focus = s_scene->rememberedFocus;
            if (focus != NONE && (uint32_t)focus >= s_scene->slots.size())
                focus = NONE;
            FocusSlot(focus, false);
        } else {
            s_scene->rememberedFocus = s_scene->focused;
            FocusSlot(NONE, false);
        }
        break;
    case UI_PREGAME_STATE_CREATE:
        FrameShow(Child(UI_PREGAME_CHILD_CREATE_CHOICE), show);
        break;
    default:
        break;
    }
}

uint32_t OnControl(uint32_t msg, uintptr_t wparam, uintptr_t lparam) {
    int32_t creation = s_scene->charCreation;
    switch (msg) {
    case UI_PREGAME_CTL_LEAVE_CREATION:
        LeaveCreationModel();
        break;
    case UI_PREGAME_CTL_MAKE_CREATION_MODEL:
        MakeCreationModel();
        break;
    case UI_PREGAME_CTL_MEASURE: {
        float* out = (float*)lparam;
        ASSERT(out);
        out[0] = out[1] = out[2] = 0;
        if (creation != NONE && SlotAt(creation).model && !SlotAt(creation).model->Measure(out))
            out[0] = out[1] = out[2] = 0;
        return creation != NONE && (out[1] != 0 || out[2] != 0);
    }
    case UI_PREGAME_CTL_EXTENT: {
        float* out = (float*)lparam;
        ASSERT(out);
        out[0] = out[1] = 0;
        float h[3] = {0, 0, 0};
        if (creation == NONE || !SlotAt(creation).model || !SlotAt(creation).model->Measure(h))
            return 0;
        Vec3 place{0, 0, 0}, eye, lookAt;
        float facing = 0;
        if (s_scene->scene)
            s_scene->scene->GetSlotPosition(&place, &facing);
        UiPregameCamOrbit(s_scene->cam, place, true, &eye, &lookAt);
        FrameSetProjection(s_scene->frameId, s_scene->cam.fov.target, UI_PREGAME_CAM_FAR,
                           UiPregameCamProjectionType(s_scene->scene));
        GrTransformLoadIdentity(TRANSFORM_VIEW);
        GrTransformLookAt(TRANSFORM_VIEW, eye, place, Vec3{0, 0, -1});
        Vec2 a, b;
        GrTransformProjectPoint(&a, Vec3{place.x, place.y, place.z - h[0]});
        GrTransformProjectPoint(&b, Vec3{place.x, place.y, place.z - h[2]});
        out[0] = fminf(a.y, b.y);
        out[1] = fmaxf(a.y, b.y);
        return 1;
    }
    case UI_PREGAME_CTL_SET_COMPOSITE: {
        ASSERT_MSG(creation != NONE && SlotAt(creation).model, "model");
        SlotAt(creation).model->SetComposite((uint32_t)wparam);
        CompositeUpdate();
        std::vector<HGrModel> none;
        SlotAt(creation).model->Update(0, &none);
        if (s_scene->cam.mode != 1 && s_scene->cam.mode != 2)
            Reframe();
        break;
    }
    case UI_PREGAME_CTL_EQUIP: {
        ASSERT_MSG(creation != NONE && SlotAt(creation).model, "m_charSlots[m_charCreation].model");
        const uint32_t* equip = (const uint32_t*)wparam;
        ASSERT(equip);
        if (equip[1] < UI_CHAR_MODEL_SLOTS)  // the slot comes from the creation screen's data
            SlotAt(creation).model->Equip(equip[0], equip[1]);
        break;
    }
    case UI_PREGAME_CTL_FOCUS_CREATION:
        FocusSlot(wparam ? creation : NONE, false);
        break;
    case UI_PREGAME_CTL_GET_CREATION_SLOT:
        if (lparam)
            *(int32_t*)lparam = creation;
        return (uint32_t)creation;
    case UI_PREGAME_CTL_GET_STATE:
        if (lparam)
            *(uint32_t*)lparam = UiPregameGetState(s_scene->frameId);
        return UiPregameGetState(s_scene->frameId);
    case UI_PREGAME_CTL_AUTO_LOGIN: {
        ASSERT_MSG(!Child(UI_PREGAME_CHILD_CHAR_SELECT), "IsStateLogin()");
        // {account text, password, character name}: pointers, so pointer-sized words.
        const uintptr_t* words = (const uintptr_t*)wparam;
        if (uint32_t login = Child(UI_PREGAME_CHILD_LOGIN))
            if (uint32_t autoLogin = FrameGetChild(login, ACT_FR_LOGIN_CHILD_AUTO))
                FrameSendMessage(autoLogin, ACT_FR_LOGIN_MSG_AUTO, words ? words[1] : 0, 0);
        break;
    }
    case UI_PREGAME_CTL_LOGIN_DONE:
        DestroyChild(UI_PREGAME_CHILD_CHAR_SELECT);
        if (uint32_t login = Child(UI_PREGAME_CHILD_LOGIN)) {
            FrameEnable(login, false);
            FrameFade(login, LOGIN_FADE_SECONDS, 1, 0, 1);
        }
        OpenCharSelect();
        break;
    case UI_PREGAME_CTL_SET_CAMERA_MODE:
        SetCameraMode((unsigned)wparam > 3 ? 3 : (unsigned)wparam);
        break;
    case UI_PREGAME_CTL_STORE_CLOSED:
        if (uint32_t select = Child(UI_PREGAME_CHILD_CHAR_SELECT))
            FrameSendMessage(select, UI_CH_SELECT_MSG_STORE_CLOSED, 0, 0);
        break;
    case UI_PREGAME_CTL_SHOW_ACTIVE:
        OnShowActive(wparam != 0);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

uint32_t UiPregameGetState(uint32_t frameId) {
    auto live = [frameId](uint32_t code) {
        uint32_t child = FrameGetChild(frameId, code);
        return child && !FrameIsDestroying(child);
    };
    if (live(UI_PREGAME_CHILD_CREATE_CHOICE))
        return UI_PREGAME_STATE_CREATE;
    if (live(UI_PREGAME_CHILD_CHAR_SELECT))
        return UI_PREGAME_STATE_CHAR_SELECT;
    if (live(UI_PREGAME_CHILD_LOGIN))
        return UI_PREGAME_STATE_LOGIN;
    return UI_PREGAME_STATE_NONE;
}

bool UiPregameGetView(UiPregameView* view) {
    if (!s_scene)
        return false;
    *view = UiPregameView{s_scene->scene,        s_scene->sceneNumber,  &s_scene->cam,
                          s_scene->focused,      s_scene->charCreation, s_scene->createSlot,
                          (uint32_t)s_scene->slots.size(), (uint32_t)s_scene->deferred.size()};
    return true;
}

UiChModel* UiPregameGetSlotModel(uint32_t slot) {
    if (!s_scene || slot >= s_scene->slots.size())
        return nullptr;
    return s_scene->slots[slot].model;
}

uint32_t UiPregameFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        // The frame clips to its client area, which is what brings it its 3-D render: the
        // scene behind the pre-game screens, and the only clear they get each frame.
        if (uint32_t* style = ((const FrameClassCreate*)wparam)->style)
            *style |= FRAME_STYLE_CLIP;
        break;
    case FRAME_MSG_CREATE:
        OnCreate(hdr.frameId, wparam);
        break;
    case FRAME_MSG_DESTROY:
        if (s_scene && s_scene->frameId == hdr.frameId)
            OnDestroy();
        break;
    default:
        if (!s_scene || s_scene->frameId != hdr.frameId)
            break;
        switch (hdr.msgId) {
        case FRAME_MSG_ENABLE:
            for (uint32_t child = FrameGetRelative(hdr.frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
                 child = FrameGetRelative(hdr.frameId, FRAME_RELATION_NEXT_SIBLING, child))
                FrameEnable(child, wparam != 0);
            break;
        case FRAME_MSG_MOUSE_DOWN:
            if (wparam)
                return OnMouseDown(*(const FrameMouseMsg*)wparam);
            break;
        case FRAME_MSG_MOUSE_DELTA:
            if (wparam) {
                const FrameMouseMsg& m = *(const FrameMouseMsg*)wparam;
                UiPregameCamDrag(&s_scene->cam, m.x, m.y, m.buttonState);
            }
            return 0;
        case FRAME_MSG_MOUSE_WHEEL:
            if (wparam && UiGetState() != UI_STATE_STORE)
                UiPregameCamWheel(&s_scene->cam, ((const FrameMouseMsg*)wparam)->amount);
            return 0;
        case FRAME_MSG_CHILD_NOTIFY:
            OnChildNotify(*(const FrameNotification*)wparam);
            break;
        case FRAME_MSG_RENDER_3D:
            OnRender(wparam ? *(const float*)wparam : 0);
            break;
        case FRAME_MSG_LAYOUT:
            UiPregameCamFrame(&s_scene->cam, hdr.frameId, s_scene->scene, s_scene->heights);
            break;
        case FRAME_MSG_TIMER:
            if (wparam && ((const FrameMsgTimer*)wparam)->code == UI_PREGAME_TIMER_PARTS)
                OnPartsTimer();
            else if (wparam && ((const FrameMsgTimer*)wparam)->code == UI_PREGAME_TIMER_MUSIC)
                OnMusicTimer();
            return 0;
        case FRAME_MSG_PREPARE:
            OnPrepare(wparam ? *(const float*)wparam : 0);
            break;
        case UI_MSG_GAME_LEAVE:
            if (wparam && ((const uint32_t*)wparam)[0]) {
                if (UiPregameGetState(hdr.frameId) == UI_PREGAME_STATE_CREATE) {
                    DestroyChild(UI_PREGAME_CHILD_CHAR_SELECT);
                    ReturnFromCreation();
                }
                BackToLogin(0);
            }
            return 0;
        case UI_MSG_PREF_VALUE_CHANGED:
            if (wparam == PREF_VALUE_PREGAME_SCENE)
                PickScene();
            return 0;
        case UI_MSG_UI_STATE_CHANGED: {
            const uint32_t leave[2] = {0, 0};
            FrameBroadcastMessage(UI_MSG_GAME_LEAVE, (uintptr_t)leave, 0);
            return 0;
        }
        default:
            if (hdr.msgId >= UI_PREGAME_CTL_LEAVE_CREATION && hdr.msgId <= UI_PREGAME_CTL_SHOW_ACTIVE)
                return OnControl(hdr.msgId, wparam, lparam);
            break;
        }
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
