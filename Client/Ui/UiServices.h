#pragma once
// The small services every game window calls: external links opened after the user's
// confirmation, interface sounds, the district population counts, the key-cap and
// gamepad-button image numbers, the region names, and the placement rule of pop-ups.

#include "Base/Rtl/MathTypes.h"
#include "Client/Pref/PrConst.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Sound/SndMain.h"

#include <stdint.h>

struct ConstSkillData;

// Links. The URL ids are those of Base/Services/Url.h (1 to 51).
void UiOpenUrlById(unsigned urlId);
// Broadcasts UI_MSG_OPEN_URL with the text (null or empty: logged and dropped).
void UiOpenUrl(const char* url);
void UiOpenUrlWide(const char16_t* url);
bool UiUrlIsWiki(const char* url);
// Only an http:// or https:// address without blanks or control characters reaches the
// browser; anything else is logged and dropped. True when the browser was asked.
bool UiLaunchUrl(const char* url);
// The address as UiLaunchUrl accepts it.
bool UiUrlIsSafe(const char* url);

// The root frame's part: UI_MSG_OPEN_URL on the root (the text as wparam), and the
// notifications of the link question (root child 9).
void UiRootOpenUrl(uint32_t rootId, const char* url);
void UiRootOnUrlQuestionNotify(uint32_t code, uintptr_t data);
constexpr uint32_t UI_ROOT_CHILD_URL_QUESTION = 9;

HSound UiPlaySound(const char16_t* name, bool flag);

// The icon file of a skill: its alternate in the restricted regions when it has one, its HD
// icon (when allowed, the HdUi feature is on and the HdUi preference set) when it has one.
uint32_t UiGetSkillIconFileId(unsigned skill, bool allowHd);
// The same rule over a row given by the caller.
uint32_t IUiSkillRowIconFileId(const ConstSkillData& row, bool allowHd);
// The district territory and language to offer for a mission: the last visited ones when
// still valid, else the session's, made valid for the territory.
void UiGetPreferredDistrict(unsigned mission, int32_t* territory, uint32_t* language);
// The same for a mission of the given client type.
void IUiGetPreferredDistrictOfType(uint32_t missionType, int32_t* territory, uint32_t* language);
// The preferences' table of allowed values for the value preferences the interface owns
// (count 0: no table). Set as the preferences' mapping procedure before they start.
void UiPrefGetAllowedValues(unsigned pref, const PrefMapping** table, unsigned* count);

// 0 -> 2576 ... other regions -> the text system's "no text".
uint32_t UiDistrictRegionTextId(int32_t region);

// District counts, per {map, district kind}: one query at a time, answered counts fresh for
// 31 s, records of answers older than 300,999 ms dropped when the game link closes.
constexpr unsigned UI_DISTRICT_LANGUAGES = 11;
constexpr uint32_t UI_DISTRICT_COUNTS_FRESH_MS = 31000;
constexpr uint32_t UI_DISTRICT_COUNTS_EXPIRY_MS = 300999;
enum : uint32_t {
    UI_DISTRICT_STATUS_NONE = 0,
    UI_DISTRICT_STATUS_FRESH = 1,  // or pending
    UI_DISTRICT_STATUS_STALE = 2,
};
// The record of UI_MSG_DISTRICT_COUNTS.
struct UiDistrictCountsMsg {
    uint32_t map;
    uint32_t kind;
};
void UiDistrictCountsCreate();
void UiDistrictCountsDestroy();
void UiDistrictCountsRequest(uint32_t map, uint32_t kind);
uint32_t UiDistrictCountsGetStatus(uint32_t map, uint32_t kind);
uint32_t UiDistrictCountsGet(uint32_t map, uint32_t kind, unsigned language);
void UiDistrictCountsReset();
void UiDistrictCountsExpire();
// A posted network result (FRAME_MSG_POSTED's record), from the root frame.
void UiDistrictCountsOnPosted(uint32_t messageId, const void* data, uint32_t bytes);
// The query's travel kind for a map (the mission client's rule: 0 for every map until the
// mission table says otherwise).
uint32_t UiDistrictCountsTravelKind(uint32_t map);

// Key images: the key-cap image of a key code (-1 none), and of a gamepad button.
int32_t UiInputKeyCapIndex(uint32_t key);
uint32_t UiInputGamepadButtonIndex(uint32_t button);

// 0 while no gamepad is in use, else 1, or 2 for a pad served by the game-controller layer.
uint32_t UiInputGetGamepadFamily();
enum : uint32_t {
    UI_KEY_IMAGE_NONE = 0,
    UI_KEY_IMAGE_KEY_CAP = 1,
    UI_KEY_IMAGE_GAMEPAD = 2,
};
// The picture of what triggers a key action: the first gamepad binding while a gamepad is in
// use, else the first key bound to it. True when there is an image; *keyCode is reported for
// any bound key. Every out pointer may be null; the image lists are loaded on first use
// (only when *imageList is asked for) and belong to the services.
bool UiInputGetActionKeyImage(uint32_t action, HFrameImageList* imageList, uint32_t* imageIndex, uint32_t* keyCode,
                              FrameGamepadBinding* binding, uint32_t* kind);
// The family's list (0 stands for 1) and the button's image.
void UiInputGetGamepadButtonImage(uint32_t button, uint32_t family, HFrameImageList* imageList, uint32_t* imageIndex);
// At shutdown: frees the four lists.
void UiInputReleaseImages();

// Anchor flags of a pop-up placed at position with size inside its parent.
enum : uint32_t {
    UI_ANCHOR_LEFT = 2,
    UI_ANCHOR_BOTTOM = 4,
    UI_ANCHOR_RIGHT = 8,
    UI_ANCHOR_TOP = 16,
};
uint32_t UiPlacementAnchor(const Vec2& position, const Vec2& size, const Vec2& parentSize, bool forceEdge);
