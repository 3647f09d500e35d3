#include "Client/Ui/Account/ActMotd.h"

#include "Base/Os/Linux/Exe/OsShell.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/TokenTable.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

namespace {

const TokenTableEntry FLAG_TOKENS[] = {
    {u"LangEnglish", 0x1},      {u"LangKorean", 0x2},     {u"LangFrench", 0x4},     {u"LangGerman", 0x8},
    {u"LangItalian", 0x10},     {u"LangSpanish", 0x20},   {u"LangCHT", 0x40},       {u"LangCHS", 0x80},
    {u"LangJPN", 0x100},        {u"LangPolish", 0x200},   {u"LangRussian", 0x400},  {u"LocAmerica", 0x10000},
    {u"LocKorea", 0x20000},     {u"LocEurope", 0x40000},  {u"LocCHT", 0x80000},     {u"LocJPN", 0x100000},
    {u"LocCHS", 0x200000},      {u"LocCHN", 0x400000},
};
constexpr unsigned TOKEN_CHARS = 255;
constexpr unsigned LINK_CHARS = 256;

const TokenTable& FlagTable() {
    static TokenTable table;
    static bool built = [] {
        TokenTableInit(&table, sizeof(FLAG_TOKENS) / sizeof(FLAG_TOKENS[0]), FLAG_TOKENS);
        return true;
    }();
    (void)built;
    return table;
}

struct CalendarRow {
    int startMonth, startDay, startHour;
    int endMonth, endDay, endHour;
    bool endsNextYear;
    uint32_t header, body;
};
const CalendarRow CALENDAR[] = {
    {1, 24, 20, 2, 7, 20, false, 99835, 99836},   {6, 20, 19, 7, 4, 19, false, 99845, 99846},
    {10, 11, 19, 11, 2, 20, false, 99855, 99856}, {12, 12, 20, 1, 2, 20, true, 99859, 99860},
    {1, 1, 0, 1, 2, 20, false, 99859, 99860},     {3, 7, 19, 3, 21, 19, false, 99837, 99838},
    {4, 1, 7, 4, 2, 7, false, 99839, 99840},      {4, 3, 19, 4, 17, 19, false, 99841, 99842},
    {4, 15, 19, 5, 6, 19, false, 99843, 79553},   {7, 17, 19, 7, 31, 19, false, 99847, 99848},
    {8, 18, 19, 9, 1, 19, false, 99849, 99850},   {9, 6, 19, 9, 20, 19, false, 99851, 99852},
    {10, 1, 7, 11, 1, 8, false, 99853, 99854},    {11, 14, 20, 11, 28, 20, false, 99857, 99858},
};

const uint32_t WEEKLY_A[][3] = {
    {24, 100075, 100076}, {12, 100069, 100070}, {25, 100073, 100074}, {23, 100081, 100082}, {128, 100085, 100086},
    {129, 100079, 100080}, {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084},
};
const uint32_t WEEKLY_B[][3] = {
    {28, 100057, 100058}, {9, 100065, 100066}, {14, 100063, 100064},
    {92, 100067, 100068}, {6, 100059, 100060}, {30, 100061, 100062},
};

time_t Utc(int year, int month, int day, int hour) {
    struct tm at = {};
    at.tm_year = year - 1900;
    at.tm_mon = month - 1;
    at.tm_mday = day;
    at.tm_hour = hour;
    return timegm(&at);
}

// A value as the file holds it: the profile splits values at commas, which announcements use
// as text; they are joined back.
std::u16string Value(HProfile profile, const char16_t* section, const char16_t* key) {
    std::u16string text;
    unsigned count = ProfileGetValueCount(profile, section, key);
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += u',';
        text += ProfileGetString(profile, section, key, u"", i);
    }
    return text;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

uint32_t ActMotdMask(uint32_t region, uint32_t language) {
    uint32_t mask = 0;
    if (region < 16)
        mask |= 0x10000u << region;
    if (language < 16)
        mask |= 1u << language;
    return mask;
}

bool ActMotdParseFlags(const char16_t* line, uint32_t* mask) {
    *mask = 0;
    const char16_t* at = line ? line : u"";
    for (;;) {
        while (IsBlank(*at))
            ++at;
        if (!*at)
            return true;
        char16_t token[TOKEN_CHARS + 1];
        unsigned chars = 0;
        bool quoted = *at == u'"';
        if (quoted)
            ++at;
        while (*at && (quoted ? *at != u'"' : !IsBlank(*at))) {
            if (chars < TOKEN_CHARS)
                token[chars++] = *at;
            ++at;
        }
        if (quoted && *at == u'"')
            ++at;
        token[chars] = 0;
        const char16_t* match = token;
        int id = -1;
        if (!TokenTableMatchPrefix(&FlagTable(), &match, &id)) {
            char name[3 * TOKEN_CHARS + 1];
            StrUtf16ToUtf8(name, sizeof(name), token);
            LogWrite(LOG_TYPE_ERROR, "Unknown flag token '%s' in MotD file", name);
            *mask = 0;
            return false;
        }
        *mask |= (uint32_t)id;
    }
}

void ActMotdCollectFile(HProfile profile, uint32_t mask, std::vector<ActMotdEntry>* out) {
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        if (!StrCmpI(section, u"ChatFilter"))
            continue;
        uint32_t exact = 0, partial = 0;
        if (!ActMotdParseFlags(Value(profile, section, u"exact").c_str(), &exact) ||
            !ActMotdParseFlags(Value(profile, section, u"partial").c_str(), &partial))
            continue;
        if ((exact & mask) != exact || (partial && !(partial & mask)))
            continue;
        out->push_back({Value(profile, section, u"header"), Value(profile, section, u"text"), ACT_MOTD_LITERAL,
                        ACT_MOTD_LITERAL});
    }
    HandleClose(sections);
}

void ActMotdCollectCalendar(time_t now, std::vector<ActMotdEntry>* out) {
    struct tm today = {};
    gmtime_r(&now, &today);
    int year = today.tm_year + 1900;
    for (const CalendarRow& row : CALENDAR) {
        time_t start = Utc(year, row.startMonth, row.startDay, row.startHour);
        time_t end = Utc(year + (row.endsNextYear ? 1 : 0), row.endMonth, row.endDay, row.endHour);
        if (start < now && now < end)
            out->push_back({u"", u"", row.header, row.body});
    }
}

void ActMotdCollectWeekly(uint32_t eventA, uint32_t eventB, std::vector<ActMotdEntry>* out) {
    for (const auto& row : WEEKLY_A)
        if (row[0] == eventA)
            out->push_back({u"", u"", row[1], row[2]});
    for (const auto& row : WEEKLY_B)
        if (row[0] == eventB)
            out->push_back({u"", u"", row[1], row[2]});
}

bool ActMotdLinkIsOpenable(const char16_t* url) {
    if (!url)
        return false;
    unsigned skip = 0;
    if (!StrCmpI(url, u"http://", 7))
        skip = 7;
    else if (!StrCmpI(url, u"https://", 8))
        skip = 8;
    else
        return false;
    if (!url[skip])
        return false;
    for (const char16_t* at = url; *at; ++at)
        if (*at <= 32 || *at == 0x7F)
            return false;
    return StrLen(url) < LINK_CHARS;
}

bool ActMotdOpenLink(const char16_t* target, const char16_t* shown) {
    const char16_t* url = target && target[0] ? target : shown;
    char utf8[3 * LINK_CHARS + 1];
    StrUtf16ToUtf8(utf8, sizeof(utf8), url ? url : u"");
    if (!ActMotdLinkIsOpenable(url)) {
        LogWrite(LOG_TYPE_ERROR, "MotD link refused: only http and https addresses open (%s)", utf8);
        return false;
    }
    return OsShellOpen(utf8);
}

namespace {

constexpr uint32_t TEXT_ANNOUNCE = 33250;
constexpr uint32_t ITEM_CHILD_EXPANDER = 0;
constexpr uint32_t ITEM_CHILD_HEADER = 1;
constexpr uint32_t ITEM_CHILD_BODY = 2;

void SetText(uint32_t frame, uint32_t id, const std::u16string& literal) {
    if (id == ACT_MOTD_LITERAL)
        CtlTextSetText(frame, literal.c_str());
    else
        CtlTextSetCodedText(frame, TextBuildCoded(id));
}

// One announcement: the expander, the header and the body, shown while expanded.
class CMotdItem : public UiCtlInstance {
public:
    void OnFrameCreate(uintptr_t wparam) override {
        const ActMotdEntry& entry = **(const ActMotdEntry* const*)wparam;
        uint32_t frame = ThisFrame();
        uint32_t expander = FrameCreate(frame, CTL_BTN_STYLE_CHECKBOX, ITEM_CHILD_EXPANDER, UiCtlBtnProc, 0, nullptr);
        FrameSetClassFlags(expander, UiCtlBtnProc, UI_CTL_BTN_CHECK_BOX, 0);
        uint32_t header = FrameCreate(frame, 0x300, ITEM_CHILD_HEADER, CtlTextProc, 0, nullptr);
        SetText(header, entry.headerId, entry.header);
        bool cht = TextGetLanguage() == 6;
        FrameSetTextStyle(header, cht ? 1 : 7);
        uint32_t color = cht ? 0xFFFFFFFF : 0xFFF0F0F0;
        FrameSendMessage(header, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
        uint32_t body = FrameCreate(frame, 0x301, ITEM_CHILD_BODY, CtlTextProc, 0, nullptr);
        SetText(body, entry.bodyId, entry.body);
        // The first entry starts open.
        SetExpanded(FrameGetChild(FrameGetParent(frame), ACT_MOTD_ITEM_FIRST) == frame);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if ((n.childCode == ITEM_CHILD_EXPANDER && n.code == CTL_BTN_NOTIFY_CLICKED) ||
            (n.childCode == ITEM_CHILD_HEADER && n.code >= FRAME_NOTIFY_EX))
            SetExpanded(!m_expanded);
    }

private:
    void SetExpanded(bool expanded) {
        m_expanded = expanded;
        FrameShow(FrameGetChild(ThisFrame(), ITEM_CHILD_BODY), expanded);
        FrameSendMessage(FrameGetChild(ThisFrame(), ITEM_CHILD_EXPANDER), CTL_BTN_MSG_SET_CHECKED, expanded, 0);
    }

    bool m_expanded = false;
};

uint32_t MotdItemProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CMotdItem>(hdr, wparam, lparam);
}

class CMotd : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t* result) {
        if (hdr.msgId != ACT_MOTD_MSG_GET_COUNT)
            return false;
        *result = static_cast<CMotd*>(UiCtlInstanceGet(hdr))->m_count;
        if (lparam)
            *(uint32_t*)lparam = *result;
        return true;
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        uint32_t announce = FrameCreate(frame, 0, ACT_MOTD_CHILD_ANNOUNCE, CtlTextProc, 0, u"Announce");
        CtlTextSetCodedText(announce, TextBuildCoded(TEXT_ANNOUNCE));
        FrameSetTextStyle(announce, 8);
        FrameCreate(frame, 0x20000, ACT_MOTD_CHILD_LIST, nullptr, 0, u"List");
        FrameSetOpacity(frame, 0);
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        FrameRegisterMessage(frame, FRAME_MSG_POSTED);
        Fill();
        FrameSetForm(frame, u"Motd");
    }

    void OnFrameMsg76(uintptr_t) override { Fill(); }

    void OnFrameNet(uintptr_t wparam) override {
        uint32_t id = ((const FramePostedMsg*)wparam)->messageId;
        if (id == GC_EVENT_AUTH_READY || id == GC_EVENT_SERVER_FILE)
            Fill();
    }

private:
    void Fill() {
        uint32_t frame = ThisFrame();
        FrameFade(frame, 0.25f, 1, 0, 0);
        m_count = 0;
        int32_t region = -1;
        if (NetGameClientGetLastError(&region) == -1)
            return;  // the authentication server has not answered: nothing to show yet
        if (region < 0)
            region = 0;
        uint32_t list = FrameGetChild(frame, ACT_MOTD_CHILD_LIST);
        FrameDestroyChildren(list);
        std::vector<ActMotdEntry> entries;
        char16_t path[FILE_ID_MAX_PATH];
        ArchivePathFromId(path, ACT_MOTD_FILE_ID, 0);
        HProfile profile = ProfileCreate();
        if (ProfileAddFile(profile, path))
            ActMotdCollectFile(profile, ActMotdMask((uint32_t)region, TextGetLanguage()), &entries);
        HandleClose(profile);
        ActMotdCollectCalendar(time(nullptr), &entries);
        ActMotdCollectWeekly(ConstCharGetWeeklyValue(), ConstCharGetWeeklyValue2(), &entries);
        for (unsigned i = 0; i < entries.size(); ++i) {
            const ActMotdEntry* entry = &entries[i];
            FrameCreate(list, 0, ACT_MOTD_ITEM_FIRST + i, MotdItemProc, (uintptr_t)entry, nullptr);
        }
        m_count = (uint32_t)entries.size();
        if (m_count)
            FrameFade(frame, 0.25f, 0, 1, 0);
    }

    uint32_t m_count = 0;
};

}  // namespace

uint32_t ActMotdProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CMotd>(hdr, wparam, lparam);
}
