#include "Client/Ui/UiServices.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/Url.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiArt.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Account/ActFrLogin.h"
#include "Client/Ui/Game/AutoTourn/AtnViewParties.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmDistrict.h"

#include <math.h>
#include <string.h>

// Links.

constexpr unsigned UI_URL_CHARS = 256;
// The link question: the message box's style (second button, check box, fifth button, the
// question icon), its texts and the check box's start.
constexpr uint32_t UI_URL_QUESTION_STYLE = 0x2B000;
constexpr uint32_t TEXT_URL_QUESTION = 68604;
constexpr uint32_t TEXT_URL_QUESTION_WIKI_1 = 7;
constexpr uint32_t TEXT_URL_QUESTION_WIKI_2 = 69099;
constexpr uint32_t TEXT_URL_DONT_ASK = 68605;
constexpr uint32_t TEXT_YES = 23;
constexpr uint32_t TEXT_NO = 24;

// The copy of the address the open question is about (one question at a time).
static char* s_urlCopy;
static unsigned s_urlPref;  // the warning preference it turns off
static bool s_urlDontAsk;   // its check box is ticked

void UiOpenUrlById(unsigned urlId) {
    ASSERT(urlId != URL_ID_NONE && urlId < URL_IDS);
    char url[UI_URL_CHARS];
    UrlGet(urlId, sizeof(url), url);
    ASSERT(url[0]);
    FrameBroadcastMessage(UI_MSG_OPEN_URL, (uintptr_t)url, 0);
}

void UiOpenUrl(const char* url) {
    if (!url || !url[0]) {
        LogWrite(LOG_TYPE_ERROR, "UiOpenUrl: no address");
        return;
    }
    FrameBroadcastMessage(UI_MSG_OPEN_URL, (uintptr_t)url, 0);
}

void UiOpenUrlWide(const char16_t* url) {
    if (!url || !url[0]) {
        LogWrite(LOG_TYPE_ERROR, "UiOpenUrlWide: no address");
        return;
    }
    unsigned bytes = StrUtf8Bytes(url, STR_NO_LIMIT);
    char* utf8 = (char*)MEM_ALLOC(bytes, 0);
    StrUtf16ToUtf8(utf8, bytes, url);
    UiOpenUrl(utf8);
    MemFree(utf8);
}

bool UiUrlIsWiki(const char* url) {
    return url && strstr(url, "wiki.");
}

bool UiUrlIsSafe(const char* url) {
    if (!url)
        return false;
    unsigned scheme;
    if (!StrCmpIA(url, "http://", 7))
        scheme = 7;
    else if (!StrCmpIA(url, "https://", 8))
        scheme = 8;
    else
        return false;
    if (!url[scheme])
        return false;
    for (const unsigned char* c = (const unsigned char*)url; *c; ++c)
        if (*c <= 0x20 || *c == 0x7F)
            return false;
    return true;
}

bool UiLaunchUrl(const char* url) {
    // The text comes from outside (server messages, texts): the browser gets web addresses
    // only, never a file, a script or a second argument.
    if (!UiUrlIsSafe(url)) {
        LogWrite(LOG_TYPE_ERROR, "UiLaunchUrl: not a web address, dropped");
        return false;
    }
    if (GrDeviceExists() && GrDeviceGetMode(nullptr) == GR_MODE_FULL_SCREEN)
        if (HOsWindow game = (HOsWindow)(uintptr_t)GrDeviceGetWindow(nullptr))
            OsWindowMinimize(game);
    UrlOpenStringA(url);
    FrameBroadcastMessage(UI_MSG_EXTERNAL_PROGRAM_STARTED, (uintptr_t)url, 0);
    return true;
}

static void FreeUrlCopy() {
    if (s_urlCopy) {
        MemFree(s_urlCopy);
        s_urlCopy = nullptr;
    }
}

void UiRootOpenUrl(uint32_t rootId, const char* url) {
    if (!url || !url[0]) {
        LogWrite(LOG_TYPE_ERROR, "UI_MSG_OPEN_URL without an address");
        return;
    }
    bool wiki = UiUrlIsWiki(url);
    unsigned pref = wiki ? PREF_FLAG_WARN_ON_URL_LAUNCH_WIKI : PREF_FLAG_WARN_ON_URL_LAUNCH_GENERIC;
    if (!PrefGetFlag(pref)) {
        UiLaunchUrl(url);
        return;
    }
    // A new question replaces the open one; its copy goes with it.
    if (uint32_t old = FrameGetChild(rootId, UI_ROOT_CHILD_URL_QUESTION))
        FrameDestroy(old);
    FreeUrlCopy();
    unsigned bytes = StrLenA(url) + 1;
    s_urlCopy = (char*)MEM_ALLOC(bytes, 0);
    memcpy(s_urlCopy, url, bytes);
    s_urlPref = pref;
    s_urlDontAsk = false;
    const char16_t* text = TextBuildCoded(TEXT_URL_QUESTION);
    if (wiki) {
        text = TextAppendCoded(text, TEXT_URL_QUESTION_WIKI_1);
        text = TextAppendCoded(text, TEXT_URL_QUESTION_WIKI_2);
    }
    uint32_t box = FrameCreate(rootId, UI_URL_QUESTION_STYLE, UI_ROOT_CHILD_URL_QUESTION, UiDlgMsgProc,
                               (uintptr_t)text, nullptr);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECKED, 0, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_CHECK_TEXT, (uintptr_t)TextBuildCoded(TEXT_URL_DONT_ASK), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(TEXT_YES), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(TEXT_NO), 0);
}

void UiRootOnUrlQuestionNotify(uint32_t code, uintptr_t data) {
    switch (code) {
    case DLG_MSG_NOTIFY_CHECK:
        // Read when the user says yes.
        s_urlDontAsk = data != 0;
        break;
    case DLG_MSG_NOTIFY_BTN5:
        ASSERT_MSG(s_urlCopy, "urlCopy");
        if (s_urlDontAsk)
            PrefSetFlag(s_urlPref, false);
        UiLaunchUrl(s_urlCopy);
        break;
    case DLG_MSG_NOTIFY_BTN2:
        ASSERT_MSG(s_urlCopy, "urlCopy");
        FrameBroadcastMessage(UI_MSG_URL_OPENED, (uintptr_t)s_urlCopy, 0);
        break;
    case FRAME_NOTIFY_DESTROYED:
        FreeUrlCopy();
        break;
    default:
        break;
    }
}

// Sounds.

constexpr uint32_t UI_SOUND_FLAGS = 0x2042;
constexpr uint32_t UI_SOUND_FLAG_EXTRA = 0x20;

HSound UiPlaySound(const char16_t* name, bool flag) {
    return SndPlay(name, UI_SOUND_FLAGS | (flag ? UI_SOUND_FLAG_EXTRA : 0));
}

uint32_t UiDistrictRegionTextId(int32_t region) {
    switch (region) {
    case 0: return 2576;
    case 1: return 2580;
    case 2: return 2578;
    case 3: return 2581;
    case 4: return 2579;
    case 5:
    case 6: return 2577;
    case -2: return 2575;
    default: return 100298;
    }
}

// Skill icons, districts and the interface's preference tables.

uint32_t UiGetSkillIconFileId(unsigned skill, bool allowHd) {
    return IUiSkillRowIconFileId(*ConstSkillGetData(skill), allowHd);
}

uint32_t IUiSkillRowIconFileId(const ConstSkillData& row, bool allowHd) {
    uint32_t icon = row.icon;
    if (row.altIcon && MissionCliIsRestrictedRegion())
        icon = row.altIcon;
    if (allowHd && row.largeIcon && FeatureIsEnabled(FEATURE_HD_UI) && PrefGetFlag(PREF_FLAG_HD_UI))
        icon = row.largeIcon;
    return icon;
}

constexpr uint32_t DISTRICT_TERRITORY_LAST = 6;
constexpr uint32_t DISTRICT_LANGUAGE_LAST = 10;
// Missions of this client type are offered in the international districts.
constexpr uint32_t MISSION_TYPE_INTERNATIONAL = 19;

void UiGetPreferredDistrict(unsigned mission, int32_t* territory, uint32_t* language) {
    ASSERT(mission != MISSIONS);
    IUiGetPreferredDistrictOfType(ConstMissionGetClientData(mission)->type, territory, language);
}

void IUiGetPreferredDistrictOfType(uint32_t missionType, int32_t* territory, uint32_t* language) {
    ASSERT(territory && language);
    uint32_t region = PrefGetValue(PREF_VALUE_DISTRICT_LAST_VISITED_TERRITORY);
    if (region > DISTRICT_TERRITORY_LAST) {
        region = NetGameClientGetRegion();
        if (region > DISTRICT_TERRITORY_LAST)
            region = NetGameClientGetHomeRegion();
    }
    *territory = (int32_t)region;
    uint32_t lang = PrefGetValue(PREF_VALUE_DISTRICT_LAST_VISITED_LANGUAGE);
    if (lang > DISTRICT_LANGUAGE_LAST || GmDistrictValidLanguage(*territory, lang) != lang)
        lang = GmDistrictValidLanguage(*territory, MissionCliGetDistrictLanguage());
    *language = lang;
    if (missionType == MISSION_TYPE_INTERNATIONAL &&
        GmDistrictRegionMatches((int)NetGameClientGetHomeRegion(), DISTRICT_REGION_ANY)) {
        *territory = DISTRICT_REGION_ANY;
        *language = GmDistrictValidLanguage(DISTRICT_REGION_ANY, lang);
    }
}

// {value, stored value} of the skill list's own settings.
static const PrefMapping s_skillRarity[] = {{2, 2}, {0, 0}, {1, 1}};
static const PrefMapping s_skillSort[] = {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
static const PrefMapping s_skillView[] = {{2, 2}, {0, 0}, {1, 1}};
static const PrefMapping s_pregameScene[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};

template <unsigned N>
static void SetTable(const PrefMapping (&rows)[N], const PrefMapping** table, unsigned* count) {
    *table = rows;
    *count = N;
}

void UiPrefGetAllowedValues(unsigned pref, const PrefMapping** table, unsigned* count) {
    *table = nullptr;
    *count = 0;
    switch (pref) {
    case PREF_VALUE_LAST_LOGIN_METHOD: ActFrLoginGetLoginMethodValues(table, count); break;
    case PREF_VALUE_AUTO_TOURN_PARTY_SORT: AtnViewPartiesGetSortValues(table, count); break;
    case PREF_VALUE_SKILL_LIST_FILTER_RARITY: SetTable(s_skillRarity, table, count); break;
    case PREF_VALUE_SKILL_LIST_SORT_METHOD: SetTable(s_skillSort, table, count); break;
    case PREF_VALUE_SKILL_LIST_VIEW_MODE: SetTable(s_skillView, table, count); break;
    case PREF_VALUE_PREGAME_SCENE: SetTable(s_pregameScene, table, count); break;
    default: break;
    }
}

// District counts.

struct DistrictCountsRecord {
    uint32_t map;
    uint32_t kind;
    uint32_t counts[UI_DISTRICT_LANGUAGES];
    bool answered;
    bool pending;
    uint32_t answerMs;  // 0xFFFFFFFF before the first answer
};

struct DistrictCountsContext {
    TArray<DistrictCountsRecord> records;
};
static DistrictCountsContext* s_districtCounts;

void UiDistrictCountsCreate() {
    ASSERT(!s_districtCounts);
    s_districtCounts = new DistrictCountsContext;
}

void UiDistrictCountsDestroy() {
    delete s_districtCounts;
    s_districtCounts = nullptr;
}

static DistrictCountsRecord* FindRecord(uint32_t map, uint32_t kind) {
    ASSERT(s_districtCounts);
    TArray<DistrictCountsRecord>& records = s_districtCounts->records;
    for (unsigned i = 0; i < records.Count(); ++i)
        if (records[i].map == map && records[i].kind == kind)
            return &records[i];
    return nullptr;
}

uint32_t UiDistrictCountsTravelKind(uint32_t) {
    return 0;
}

void UiDistrictCountsRequest(uint32_t map, uint32_t kind) {
    DistrictCountsRecord* record = FindRecord(map, kind);
    if (!record) {
        DistrictCountsRecord fresh = {};
        fresh.map = map;
        fresh.kind = kind;
        fresh.answerMs = 0xFFFFFFFF;
        record = &s_districtCounts->records[s_districtCounts->records.Add(fresh)];
    }
    if (record->pending || (record->answered && TimeGetMs() - record->answerMs < UI_DISTRICT_COUNTS_FRESH_MS))
        return;
    if (!NetGameClientIsCharacterSelected())
        NetGameClientLogin(nullptr, nullptr, nullptr);
    NetGameClientGetDistrictCounts(UiDistrictCountsTravelKind(map), map, kind);
    record->pending = true;
}

uint32_t UiDistrictCountsGetStatus(uint32_t map, uint32_t kind) {
    const DistrictCountsRecord* record = FindRecord(map, kind);
    if (!record)
        return UI_DISTRICT_STATUS_NONE;
    if (!record->answered || TimeGetMs() - record->answerMs < UI_DISTRICT_COUNTS_FRESH_MS)
        return UI_DISTRICT_STATUS_FRESH;
    return UI_DISTRICT_STATUS_STALE;
}

uint32_t UiDistrictCountsGet(uint32_t map, uint32_t kind, unsigned language) {
    const DistrictCountsRecord* record = FindRecord(map, kind);
    ASSERT_MSG(record, "queryRecord");
    ASSERT(language < UI_DISTRICT_LANGUAGES);
    return record->counts[language];
}

void UiDistrictCountsReset() {
    if (s_districtCounts)
        s_districtCounts->records.Clear();
}

void UiDistrictCountsExpire() {
    if (!s_districtCounts)
        return;
    uint32_t now = TimeGetMs();
    TArray<DistrictCountsRecord>& records = s_districtCounts->records;
    for (unsigned i = records.Count(); i-- > 0;)
        if (records[i].answered && now - records[i].answerMs > UI_DISTRICT_COUNTS_EXPIRY_MS)
            records.DeleteOrdered(i);
}

// The result record: {error, travel kind, map, kind, total, counts...}.
constexpr unsigned DISTRICT_ANSWER_BYTES = 20 + 4 * UI_DISTRICT_LANGUAGES;

static uint32_t Word(const void* data, unsigned offset) {
    uint32_t value;
    memcpy(&value, (const uint8_t*)data + offset, 4);
    return value;
}

void UiDistrictCountsOnPosted(uint32_t messageId, const void* data, uint32_t bytes) {
    if (messageId != GC_EVENT_DISTRICT_COUNTS || !s_districtCounts)
        return;
    if (!data || bytes < DISTRICT_ANSWER_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "District counts: a short answer of %u bytes", bytes);
        return;
    }
    DistrictCountsRecord* record = FindRecord(Word(data, 8), Word(data, 12));
    if (!record)
        return;
    if (Word(data, 0)) {
        // A failed query may be asked again.
        record->pending = false;
        return;
    }
    for (unsigned i = 0; i < UI_DISTRICT_LANGUAGES; ++i)
        record->counts[i] = Word(data, 20 + 4 * i);
    record->answered = true;
    record->pending = false;
    record->answerMs = TimeGetMs();
    UiDistrictCountsMsg msg = {record->map, record->kind};
    FrameBroadcastMessage(UI_MSG_DISTRICT_COUNTS, (uintptr_t)&msg, 0);
}

// Key images.

int32_t UiInputKeyCapIndex(uint32_t key) {
    if (key >= 49 && key <= 57)
        return (int32_t)key - 49;
    if (key >= 96 && key <= 104)
        return (int32_t)key - 96;
    if (key == 48 || key == 95)
        return 9;
    if (key >= 32 && key <= 43)
        return (int32_t)key - 32 + 10;
    return -1;
}

constexpr uint32_t GAMEPAD_BUTTON_IMAGES = 32;

uint32_t UiInputGamepadButtonIndex(uint32_t button) {
    ASSERT_MSG(button < GAMEPAD_BUTTON_COUNT, "buttonId >= GAMEPAD_BUTTON_NONE && buttonId < GAMEPAD_BUTTON_COUNT");
    return button ? button - 1 : GAMEPAD_BUTTON_IMAGES - 1;
}

constexpr uint32_t GAMEPAD_FAMILIES = 3;
constexpr uint32_t KEY_CAP_IMAGES = 22;
static const char16_t* const UI_GAMEPAD_BUTTON_ART[GAMEPAD_FAMILIES] = {
    nullptr,  // family 0 uses family 1's pictures
    UI_ART_FILE_GAMEPAD_BUTTONS,
    UI_ART_FILE_GAMEPAD_BUTTONS_NATIVE,
};

// Loaded on first use, freed at shutdown.
static HFrameImageList s_keyCapList;
static HFrameImageList s_gamepadLists[GAMEPAD_FAMILIES];

static HFrameImageList KeyCapList() {
    if (!s_keyCapList)
        s_keyCapList = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {24, 24}, {128, 128}, UiArtFile(UI_ART_FILE_KEY_CAPS),
                                           KEY_CAP_IMAGES);
    return s_keyCapList;
}

static HFrameImageList GamepadList(uint32_t family) {
    if (!family)
        family = 1;
    if (!s_gamepadLists[family])
        s_gamepadLists[family] = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {64, 64}, {256, 512},
                                                    UiArtFile(UI_GAMEPAD_BUTTON_ART[family]), GAMEPAD_BUTTON_IMAGES);
    return s_gamepadLists[family];
}

uint32_t UiInputGetGamepadFamily() {
    int32_t index = FrameGetGamepadIndex();
    if (!FrameIsGamepadMode() || index < 0)
        return 0;
    return OsInputGamepadGetType((unsigned)index) == 2 ? 2 : 1;
}

void UiInputGetGamepadButtonImage(uint32_t button, uint32_t family, HFrameImageList* imageList, uint32_t* imageIndex) {
    uint32_t index = UiInputGamepadButtonIndex(button);
    ASSERT_MSG(family < GAMEPAD_FAMILIES, "family > GAMEPAD_FAMILY_NONE && family < GAMEPAD_FAMILY_COUNT");
    if (imageList)
        *imageList = GamepadList(family);
    if (imageIndex)
        *imageIndex = index;
}

bool UiInputGetActionKeyImage(uint32_t action, HFrameImageList* imageList, uint32_t* imageIndex, uint32_t* keyCode,
                              FrameGamepadBinding* binding, uint32_t* kind) {
    uint32_t unusedKind;
    if (!kind)
        kind = &unusedKind;
    *kind = UI_KEY_IMAGE_NONE;
    if (uint32_t family = UiInputGetGamepadFamily()) {
        FrameGamepadBinding found = {};
        if (!FrameGamepadFindBinding(action, &found))
            return false;
        if (binding)
            *binding = found;
        UiInputGetGamepadButtonImage(found.button, family, imageList, imageIndex);
        *kind = UI_KEY_IMAGE_GAMEPAD;
        return true;
    }
    uint32_t enumIndex = 0, key = 0;
    if (!FrameKeyEnumFromOsKey(action, &enumIndex, &key))
        return false;
    if (keyCode)
        *keyCode = key;
    int32_t index = UiInputKeyCapIndex(key);
    if (index < 0)
        return false;
    if (imageList)
        *imageList = KeyCapList();
    if (imageIndex)
        *imageIndex = (uint32_t)index;
    *kind = UI_KEY_IMAGE_KEY_CAP;
    return true;
}

void UiInputReleaseImages() {
    HandleCloseOptional(s_keyCapList);
    s_keyCapList = nullptr;
    for (HFrameImageList& list : s_gamepadLists) {
        HandleCloseOptional(list);
        list = nullptr;
    }
}

// Placement.

static uint32_t AnchorAxis(float pos, float size, float parent, bool forceEdge, uint32_t low, uint32_t high) {
    float toLow = fabsf(pos);
    float toHigh = fabsf(pos + size - parent);
    uint32_t edge = toLow > toHigh ? high : low;
    if (!forceEdge) {
        float toCentre = fabsf(pos + size / 2 - parent / 2);
        if (toCentre < toLow && toCentre < toHigh)
            return 0;
    }
    return edge;
}

uint32_t UiPlacementAnchor(const Vec2& position, const Vec2& size, const Vec2& parentSize, bool forceEdge) {
    return AnchorAxis(position.x, size.x, parentSize.x, forceEdge, UI_ANCHOR_LEFT, UI_ANCHOR_RIGHT) |
           AnchorAxis(position.y, size.y, parentSize.y, forceEdge, UI_ANCHOR_BOTTOM, UI_ANCHOR_TOP);
}
