#pragma once
// The two link controls. UiCtlUrl is a text button bound to one of the built-in links (a row
// of its table); a click opens the row's url id (UiOpenUrlById). UiCtlWebLink is a text
// button bound to a typed link (a built-in URL, or a wiki page about a quest, a guild, a map,
// a skill or a profession's skills); it shows the link's host as its tooltip and opens the
// page on a click (UiOpenUrl, whose root lets only http and https addresses reach the
// browser). Ids and names set from outside that name no page are logged and leave the link
// without a page: a click then opens nothing.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// ---- UiCtlUrl: createParam the row, an integer below UI_CTL_URL_ROWS.

constexpr unsigned UI_CTL_URL_ROWS = 26;
constexpr uint32_t UI_CTL_URL_MSG_SET_ROW = 96;  // wp: the row

struct UiCtlUrlRow {
    uint32_t urlId;
    uint32_t textId;
};
const UiCtlUrlRow& UiCtlUrlGetRow(unsigned row);

uint32_t UiCtlUrlProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- UiCtlWebLink

enum : uint32_t {
    UI_LINK_URL = 0,
    UI_LINK_QUEST = 1,
    UI_LINK_GUILD = 2,
    UI_LINK_MAP = 3,
    UI_LINK_SKILL = 4,
    UI_LINK_PROFESSION = 5,
    UI_LINK_TYPES = 6,  // none
};

// Value limits of the typed links.
constexpr uint32_t UI_LINK_CHALLENGES = 1453;
constexpr uint32_t UI_LINK_MISSION_MAPS = 2;  // 0 outpost, 1 explorable or mission
constexpr uint32_t UI_LINK_SKILLS = 3436;
constexpr uint32_t UI_LINK_PROFESSIONS = 11;

struct UiCtlWebLinkMap {
    uint32_t missionId;
    uint32_t missionMap;
};

enum : uint32_t {
    UI_CTL_WEB_LINK_MSG_SET_URL = 85,         // wp: url id 1 to 51
    UI_CTL_WEB_LINK_MSG_SET_QUEST = 86,       // wp: challenge id
    UI_CTL_WEB_LINK_MSG_SET_GUILD = 87,       // wp: const char16_t* guild name
    UI_CTL_WEB_LINK_MSG_SET_MAP = 88,         // wp: const UiCtlWebLinkMap*
    UI_CTL_WEB_LINK_MSG_SET_SKILL = 89,       // wp: skill id
    UI_CTL_WEB_LINK_MSG_SET_PROFESSION = 90,  // wp: profession id
    UI_CTL_WEB_LINK_MSG_GET_LABEL = 91,       // lp: TArray<char16_t>*, the decoded label
    UI_CTL_WEB_LINK_MSG_IS_AVAILABLE = 92,    // lp: out uint32_t
    UI_CTL_WEB_LINK_MSG_SET_LABEL = 93,       // wp: coded text
    UI_CTL_WEB_LINK_MSG_GET_URL = 94,         // lp: char[256], empty without a page
    UI_CTL_WEB_LINK_MSG_GET_GUILD_NAME = 95,  // lp: TArray<char16_t>*, empty unless a guild link
};

enum : uint32_t {
    UI_CTL_WEB_LINK_CHILD_BUTTON = 0,
};

// Notifications to the parent: 7 with 1 when a page becomes available (0 when it goes);
// 8 with the button's decoded-text data.
enum : uint32_t {
    UI_CTL_WEB_LINK_NOTIFY_AVAILABLE = 7,
    UI_CTL_WEB_LINK_NOTIFY_DECODED = 8,
};

constexpr unsigned UI_CTL_WEB_LINK_URL_CHARS = 256;

uint32_t UiCtlWebLinkProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The tooltip's address for a URL: less "http://" (or "https://"), a wiki address cut at its
// first "/".
void UiCtlWebLinkTipAddress(const char* url, char* out, unsigned chars);
// The name in UTF-8 with every byte but letters, digits and "_" percent-encoded.
void UiCtlWebLinkEncodeName(const char16_t* name, char* out, unsigned chars);
