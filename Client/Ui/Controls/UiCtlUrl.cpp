#include "Client/Ui/Controls/UiCtlUrl.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Services/Url.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/UiServices.h"
#include "Client/Ui/UiTip.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"
#include "Engine/Text/Text.h"

#include <string.h>

namespace {

const UiCtlUrlRow s_urlInfo[UI_CTL_URL_ROWS] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},
    {33, 89069}, {34, 16},    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044},
    {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518}, {44, 87519}, {45, 87520}, {46, 87521},
    {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

// The rows' labels, encoded once: the text button copies its create param's text.
const char16_t* RowText(unsigned row) {
    static TArray<char16_t> s_texts[UI_CTL_URL_ROWS];
    TArray<char16_t>& text = s_texts[row];
    if (!text.Count()) {
        TextEncodeString(&text, s_urlInfo[row].textId);
        text.Add(0);
    }
    return text.Ptr();
}

// ---- The web link

constexpr uint32_t BUTTON_STYLE = 0x300;
constexpr uint32_t BUTTON_TEXT = 3;
constexpr uint32_t TIP_STYLE = 0x2000;
constexpr uint32_t TIP_TEXT = 8;
constexpr uint32_t DEFAULT_URL_ID = 4;
constexpr uint32_t STYLE_TALL = 0x1000;
constexpr uint32_t MAP_KIND_EXPLORABLE = 2;

class CUiCtlWebLink : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CUiCtlWebLink* self = static_cast<CUiCtlWebLink*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case UI_CTL_WEB_LINK_MSG_SET_URL:
            self->SetLink(UI_LINK_URL, (uint32_t)wparam, nullptr, 0);
            return true;
        case UI_CTL_WEB_LINK_MSG_SET_QUEST:
            self->SetLink(UI_LINK_QUEST, (uint32_t)wparam, nullptr, 0);
            return true;
        case UI_CTL_WEB_LINK_MSG_SET_GUILD:
            self->SetLink(UI_LINK_GUILD, 0, (const char16_t*)wparam, 0);
            return true;
        case UI_CTL_WEB_LINK_MSG_SET_MAP: {
            const UiCtlWebLinkMap* map = (const UiCtlWebLinkMap*)wparam;
            ASSERT_MSG(map, "msg");
            self->SetLink(UI_LINK_MAP, map->missionId, nullptr, map->missionMap);
            return true;
        }
        case UI_CTL_WEB_LINK_MSG_SET_SKILL:
            self->SetLink(UI_LINK_SKILL, (uint32_t)wparam, nullptr, 0);
            return true;
        case UI_CTL_WEB_LINK_MSG_SET_PROFESSION:
            self->SetLink(UI_LINK_PROFESSION, (uint32_t)wparam, nullptr, 0);
            return true;
        case UI_CTL_WEB_LINK_MSG_GET_LABEL: {
            TArray<char16_t>* out = (TArray<char16_t>*)lparam;
            ASSERT_MSG(out, "decodedText");
            uint32_t button = self->Button();
            uint32_t length = CtlTextBtnGetTextLength(button);
            out->SetCount(length + 1);
            CtlTextBtnGetText(button, out->Ptr(), length + 1);
            (*out)[length] = 0;
            return true;
        }
        case UI_CTL_WEB_LINK_MSG_IS_AVAILABLE:
            ASSERT_MSG(lparam, "pageIsAvailable");
            *(uint32_t*)lparam = self->m_pageIsAvailable;
            return true;
        case UI_CTL_WEB_LINK_MSG_SET_LABEL:
            CtlTextBtnSetCodedText(self->Button(), (const char16_t*)wparam);
            return true;
        case UI_CTL_WEB_LINK_MSG_GET_GUILD_NAME: {
            TArray<char16_t>* out = (TArray<char16_t>*)lparam;
            ASSERT_MSG(out, "guildName");
            out->Clear();
            if (self->m_guildName.Count())
                out->Add(self->m_guildName.Ptr(), self->m_guildName.Count());
            return true;
        }
        case UI_CTL_WEB_LINK_MSG_GET_URL:
            ASSERT_MSG(lparam, "url");
            self->BuildUrl((char*)lparam, UI_CTL_WEB_LINK_URL_CHARS);
            return true;
        default:
            return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        TArray<char16_t> label;
        TextEncodeString(&label, BUTTON_TEXT);
        label.Add(0);
        FrameCreate(ThisFrame(), BUTTON_STYLE, UI_CTL_WEB_LINK_CHILD_BUTTON, CtlTextBtnProc, (uintptr_t)label.Ptr(),
                    nullptr);
        SetLink(UI_LINK_URL, DEFAULT_URL_ID, nullptr, 0);
        FrameRegisterMessage(ThisFrame(), FRAME_MSG_LANGUAGE);
    }
    void OnFrameDestroy() override { FrameUnregisterMessage(ThisFrame(), FRAME_MSG_LANGUAGE); }
    void OnFrameMsg76(uintptr_t) override { RefreshTip(); }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.childCode != UI_CTL_WEB_LINK_CHILD_BUTTON)
            return;
        if (note.code == CTL_TEXT_BTN_NOTIFY_CLICKED) {
            char url[UI_CTL_WEB_LINK_URL_CHARS];
            if (!BuildUrl(url, sizeof(url))) {
                LogWrite(LOG_TYPE_ERROR, "UiCtlWebLink: clicked without a page; nothing opened");
                return;
            }
            UiOpenUrl(url);
        } else if (note.code == CTL_TEXT_BTN_NOTIFY_DECODED) {
            FrameNotify(ThisFrame(), UI_CTL_WEB_LINK_NOTIFY_DECODED, note.data, 0);
        }
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameSetRect(Button(), {0, 0}, {msg.clientWidth, msg.clientHeight});
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Vec2 size = FrameMeasure(Button(), {msg.width, msg.height});
        if (FrameTestStyles(ThisFrame(), STYLE_TALL))
            size.y += 8;
        *msg.size = size;
    }

private:
    uint32_t Button() const { return FrameGetChild(ThisFrame(), UI_CTL_WEB_LINK_CHILD_BUTTON); }

    void Clear() {
        m_guildName.Clear();
        m_value = 0;
        m_missionMap = 0;
        m_linkType = UI_LINK_TYPES;
    }

    // Values from outside: each limit checked here, a bad one leaving the link without a page.
    bool Valid(uint32_t type, uint32_t value, const char16_t* name, uint32_t missionMap) const {
        switch (type) {
        case UI_LINK_URL:
            return value != URL_ID_NONE && value < URL_IDS;
        case UI_LINK_QUEST:
            return value < UI_LINK_CHALLENGES;
        case UI_LINK_GUILD:
            return name && name[0];
        case UI_LINK_MAP:
            return value < MISSIONS && missionMap < UI_LINK_MISSION_MAPS;
        case UI_LINK_SKILL:
            return value < UI_LINK_SKILLS;
        case UI_LINK_PROFESSION:
            return value < UI_LINK_PROFESSIONS;
        default:
            return false;
        }
    }

    void SetLink(uint32_t type, uint32_t value, const char16_t* name, uint32_t missionMap) {
        if (type != m_linkType)
            Clear();
        bool valid = Valid(type, value, name, missionMap);
        if (!valid) {
            LogWrite(LOG_TYPE_ERROR, "UiCtlWebLink: link of type %u with value %u (map kind %u) names no page", type,
                     value, missionMap);
            Clear();
        } else {
            m_linkType = type;
            m_value = value;
            m_missionMap = missionMap;
            if (type == UI_LINK_GUILD) {
                m_guildName.Clear();
                m_guildName.Add(name, (unsigned)StrLen(name) + 1);
            }
        }
        uint32_t was = m_pageIsAvailable;
        m_pageIsAvailable = valid ? 1 : 0;
        if (was != m_pageIsAvailable)
            FrameNotify(ThisFrame(), UI_CTL_WEB_LINK_NOTIFY_AVAILABLE, m_pageIsAvailable, 0);
        RefreshTip();
    }

    // False, with an empty text, without a page.
    bool BuildUrl(char* url, unsigned chars) const {
        url[0] = 0;
        if (!m_pageIsAvailable || m_linkType == UI_LINK_TYPES)
            return false;
        if (m_linkType == UI_LINK_URL) {
            UrlGet(m_value, chars, url);
            return url[0] != 0;
        }
        char page[256];
        switch (m_linkType) {
        case UI_LINK_QUEST:
            StrPrintfA(page, sizeof(page), "Game_link:Quest_%u", m_value);
            break;
        case UI_LINK_GUILD: {
            char encoded[256];
            UiCtlWebLinkEncodeName(m_guildName.Ptr(), encoded, sizeof(encoded));
            StrPrintfA(page, sizeof(page), "Guild:%s", encoded);
            break;
        }
        case UI_LINK_MAP: {
            const ConstMissionClientData* row = ConstMissionFindClientData(m_value);
            const char* kind = m_missionMap == 0                            ? "Outpost"
                               : row && row->type == MAP_KIND_EXPLORABLE ? "Explorable"
                                                                         : "Mission";
            StrPrintfA(page, sizeof(page), "Game_link:%s_%u", kind, m_value);
            break;
        }
        case UI_LINK_SKILL:
            StrPrintfA(page, sizeof(page), "Game_link:Skill_%u", m_value);
            break;
        case UI_LINK_PROFESSION:
            StrPrintfA(page, sizeof(page), "Game_link:Skills_for_profession_%u", m_value);
            break;
        default:
            ASSERT_SWITCH(m_linkType);
            return false;
        }
        UrlBuild(URL_ID_WIKI, page, chars, url);
        return url[0] != 0;
    }

    void RefreshTip() {
        uint32_t button = Button();
        if (!button)
            return;
        char url[UI_CTL_WEB_LINK_URL_CHARS];
        if (!BuildUrl(url, sizeof(url))) {
            FrameClearTooltip(button);
            return;
        }
        char address[UI_CTL_WEB_LINK_URL_CHARS];
        UiCtlWebLinkTipAddress(url, address, sizeof(address));
        char16_t wide[UI_CTL_WEB_LINK_URL_CHARS];
        StrUtf8ToUtf16(wide, UI_CTL_WEB_LINK_URL_CHARS, address);
        TArray<char16_t> coded;
        TextEncodeString(&coded, TIP_TEXT, {{TEXT_PARAM_STR1, wide}});
        coded.Add(0);
        FrameSetTooltip(button, TIP_STYLE, UiTipTextProc, coded.Ptr(), coded.Count() * sizeof(char16_t));
    }

public:
    uint32_t m_pageIsAvailable = 1;
    uint32_t m_linkType = UI_LINK_TYPES;
    TArray<char16_t> m_guildName;
    uint32_t m_value = 0;
    uint32_t m_missionMap = 0;
};

}  // namespace

const UiCtlUrlRow& UiCtlUrlGetRow(unsigned row) {
    ASSERT_MSG(row < UI_CTL_URL_ROWS, "url < arrsize(s_urlInfo)");
    return s_urlInfo[row];
}

uint32_t UiCtlUrlProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE: {
        const FrameClassCreate& create = *(const FrameClassCreate*)wparam;
        unsigned row = (unsigned)create.createParam;
        ASSERT_MSG(row < UI_CTL_URL_ROWS, "url < arrsize(s_urlInfo)");
        *create.baseProc = CtlTextBtnProc;
        *create.baseParam = (uintptr_t)RowText(row);
        return 0;
    }
    case FRAME_MSG_CREATE:
        *hdr.param = *(const uintptr_t*)wparam;
        break;
    case FRAME_MSG_NOTIFY: {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.frameId == hdr.frameId && note.code == CTL_TEXT_BTN_NOTIFY_CLICKED)
            UiOpenUrlById(UiCtlUrlGetRow((unsigned)*hdr.param).urlId);
        break;
    }
    case UI_CTL_URL_MSG_SET_ROW: {
        unsigned row = (unsigned)wparam;
        ASSERT_MSG(row < UI_CTL_URL_ROWS, "url < arrsize(s_urlInfo)");
        CtlTextBtnSetCodedText(hdr.frameId, RowText(row));
        *hdr.param = row;
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlWebLinkProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiCtlWebLink>(hdr, wparam, lparam);
}

void UiCtlWebLinkTipAddress(const char* url, char* out, unsigned chars) {
    ASSERT(chars);
    // Both schemes go: cutting an https wiki address at its first "/" would leave "https:".
    const char* rest = StrCmpIA(url, "http://", 7) == 0 ? url + 7 : StrCmpIA(url, "https://", 8) == 0 ? url + 8 : url;
    unsigned length = (unsigned)strlen(rest);
    if (UiUrlIsWiki(rest))
        if (const char* slash = strchr(rest, '/'))
            length = (unsigned)(slash - rest);
    if (length >= chars)
        length = chars - 1;
    memcpy(out, rest, length);
    out[length] = 0;
}

void UiCtlWebLinkEncodeName(const char16_t* name, char* out, unsigned chars) {
    char utf8[256 * 3];
    StrUtf16ToUtf8(utf8, sizeof(utf8), name);
    char encoded[256 * 3 * 3 + 1];
    UrlEncode(encoded, utf8, sizeof(encoded));
    // The URL encoder writes a blank as "+", which a page name would keep as a plus: every
    // "+" it wrote is a blank (a plus of the name is "%2B"), so each becomes "%20".
    unsigned o = 0;
    for (const char* p = encoded; *p && o + 1 < chars; ++p) {
        if (*p == '+') {
            if (o + 3 >= chars)
                break;
            out[o++] = '%';
            out[o++] = '2';
            out[o++] = '0';
        } else {
            out[o++] = *p;
        }
    }
    out[o] = 0;
}
