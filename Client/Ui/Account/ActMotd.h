#pragma once
// The message of the day: the announcements of the file the authentication server keeps in
// the local archive (filtered by region and text language through flag tokens), the yearly
// calendar's events and the two weekly events, shown as a list of headers that open to their
// texts on the log-in screen.

#include "Base/Services/Profile.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

constexpr uint32_t ACT_MOTD_FILE_ID = 10;
constexpr uint32_t ACT_MOTD_LITERAL = 100298;  // the entry's literal text is shown

struct ActMotdEntry {
    std::u16string header;
    std::u16string body;
    uint32_t headerId;  // ACT_MOTD_LITERAL: header is the text
    uint32_t bodyId;
};

// The client's own mask for an authentication region (0 when unknown) and a text language.
uint32_t ActMotdMask(uint32_t region, uint32_t language);
// A line of flag tokens as a mask; false, with a log line, on a token no table token begins.
bool ActMotdParseFlags(const char16_t* line, uint32_t* mask);
// The file's announcements for the mask, in the file's order.
void ActMotdCollectFile(HProfile profile, uint32_t mask, std::vector<ActMotdEntry>* out);
// The calendar's events running at now (UTC, strictly inside their range).
void ActMotdCollectCalendar(time_t now, std::vector<ActMotdEntry>* out);
// The weekly events, A then B, when their ids have texts.
void ActMotdCollectWeekly(uint32_t eventA, uint32_t eventB, std::vector<ActMotdEntry>* out);

// A link of an announcement (server data) is handed to the desktop only with an http or
// https scheme and no blank or control character; anything else is refused.
bool ActMotdLinkIsOpenable(const char16_t* url);
// Opens it with OsShellOpen (one argument), or logs why not. The shown text stands in for an
// empty target.
bool ActMotdOpenLink(const char16_t* target, const char16_t* shown);

enum : uint32_t {
    ACT_MOTD_CHILD_ANNOUNCE = 0,
    ACT_MOTD_CHILD_LIST = 1,
    ACT_MOTD_ITEM_FIRST = 0,  // list items by index
    ACT_MOTD_MSG_GET_COUNT = 85,  // lp: out uint32_t, the entries shown
};
uint32_t ActMotdProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
