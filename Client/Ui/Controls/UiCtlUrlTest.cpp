// The link controls: the url id a built-in link opens, the typed links' pages (a guild name
// percent-encoded in UTF-8), the type switch dropping the stored name, the tooltip's address,
// and ids from outside that name no page leaving the link without one.

#include "Client/Ui/Controls/UiCtlUrl.h"

#include "Base/Services/Url.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrTip.h"
#include "Tests/Support/TestLogLines.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_opened;

void OnOpen(void*, uint32_t, uintptr_t url, uintptr_t) { s_opened.push_back((const char*)url); }

class UiCtlUrlTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UrlSetLanguage(0);
        s_opened.clear();
        FrameRegisterMessage(UI_MSG_OPEN_URL, OnOpen, nullptr);
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_OPEN_URL, OnOpen, nullptr);
        UiDialogFixture::TearDown();
    }
    static std::string Url(uint32_t link) {
        char url[UI_CTL_WEB_LINK_URL_CHARS];
        FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_GET_URL, 0, (uintptr_t)url);
        return url;
    }
    static std::string Wiki(const char* page) {
        char url[UI_CTL_WEB_LINK_URL_CHARS];
        UrlBuild(URL_ID_WIKI, page, sizeof(url), url);
        return url;
    }
    static std::string Built(unsigned urlId) {
        char url[UI_CTL_WEB_LINK_URL_CHARS];
        UrlGet(urlId, sizeof(url), url);
        return url;
    }
    static uint32_t Available(uint32_t link) {
        uint32_t available = 7;
        FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE, 0, (uintptr_t)&available);
        return available;
    }
    static void Click(uint32_t link) {
        FrameSendMessage(FrameGetChild(link, UI_CTL_WEB_LINK_CHILD_BUTTON), CTL_TEXT_BTN_MSG_CLICK, 0, 0);
    }
};

TEST_F(UiCtlUrlTest, BuiltInLinkOpensItsRowsUrlIdNotTheRow) {
    // Rows 11 and 1: url ids 4 and 27.
    uint32_t link = FrameCreate(m_parent, 0, 3, UiCtlUrlProc, 11, nullptr);
    FrameSendMessage(link, CTL_TEXT_BTN_MSG_CLICK, 0, 0);
    FrameSendMessage(link, UI_CTL_URL_MSG_SET_ROW, 1, 0);
    FrameSendMessage(link, CTL_TEXT_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(s_opened, (std::vector<std::string>{Built(4), Built(27)}));
    EXPECT_NE(Built(4), Built(11));
    EXPECT_EQ(UiCtlUrlGetRow(25).urlId, 51u);
    EXPECT_DEATH(FrameCreate(m_parent, 0, 4, UiCtlUrlProc, UI_CTL_URL_ROWS, nullptr), "url < arrsize");
}

TEST_F(UiCtlUrlTest, TypedLinksBuildTheirWikiPages) {
    uint32_t link = FrameCreate(m_parent, 0, 3, UiCtlWebLinkProc, 0, nullptr);
    EXPECT_EQ(Url(link), Built(4));  // the default link
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_QUEST, 1452, 0);
    EXPECT_EQ(Url(link), Wiki("Game_link:Quest_1452"));
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_SKILL, 3435, 0);
    EXPECT_EQ(Url(link), Wiki("Game_link:Skill_3435"));
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_PROFESSION, 10, 0);
    EXPECT_EQ(Url(link), Wiki("Game_link:Skills_for_profession_10"));
    UiCtlWebLinkMap outpost = {12, 0}, mission = {12, 1};
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_MAP, (uintptr_t)&outpost, 0);
    EXPECT_EQ(Url(link), Wiki("Game_link:Outpost_12"));
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_MAP, (uintptr_t)&mission, 0);
    EXPECT_EQ(Url(link), Wiki("Game_link:Mission_12"));
    Click(link);
    EXPECT_EQ(s_opened, (std::vector<std::string>{Wiki("Game_link:Mission_12")}));
}

TEST_F(UiCtlUrlTest, GuildNameIsPercentEncodedUtf8AndTheTypeSwitchDropsIt) {
    char encoded[256];
    UiCtlWebLinkEncodeName(u"My Guild \u00dcn_i+1", encoded, sizeof(encoded));
    EXPECT_STREQ(encoded, "My%20Guild%20%C3%9Cn_i%2B1");

    uint32_t link = FrameCreate(m_parent, 0, 3, UiCtlWebLinkProc, 0, nullptr);
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_GUILD, (uintptr_t)u"Le Gu\u00efld", 0);
    EXPECT_EQ(Url(link), Wiki("Guild:Le%20Gu%C3%AFld"));
    TArray<char16_t> name;
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_GET_GUILD_NAME, 0, (uintptr_t)&name);
    EXPECT_EQ(std::u16string(name.Ptr()), u"Le Gu\u00efld");
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_SKILL, 5, 0);
    FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_GET_GUILD_NAME, 0, (uintptr_t)&name);
    EXPECT_EQ(name.Count(), 0u);
}

TEST_F(UiCtlUrlTest, TooltipAddressDropsHttpAndCutsAWikiAddressAtItsPath) {
    struct Case {
        const char* url;
        const char* address;
    };
    const Case cases[] = {
        {"http://www.example.com/en/page", "www.example.com/en/page"},
        {"HTTP://Example.com/", "Example.com/"},
        {"https://www.example.com/x", "www.example.com/x"},
        {"ftp://example.com/x", "ftp://example.com/x"},
        {"https://wiki.example.com/wiki/Page", "wiki.example.com"},
    };
    for (const Case& c : cases) {
        char out[UI_CTL_WEB_LINK_URL_CHARS];
        UiCtlWebLinkTipAddress(c.url, out, sizeof(out));
        EXPECT_STREQ(out, c.address) << c.url;
    }
    std::string wiki = Wiki("Game_link:Skill_1");
    ASSERT_TRUE(UiUrlIsWiki(wiki.c_str()));
    char out[UI_CTL_WEB_LINK_URL_CHARS];
    UiCtlWebLinkTipAddress(wiki.c_str(), out, sizeof(out));
    EXPECT_EQ(std::string(out).find('/'), std::string::npos) << out;
    EXPECT_EQ(std::string(out).find("http://"), std::string::npos) << out;
    EXPECT_NE(std::string(out).find("wiki."), std::string::npos) << out;

    uint32_t link = FrameCreate(m_parent, 0, 3, UiCtlWebLinkProc, 0, nullptr);
    EXPECT_TRUE(FrameHasTooltip(FrameGetChild(link, UI_CTL_WEB_LINK_CHILD_BUTTON)));
}

TEST_F(UiCtlUrlTest, OutsideIdsThatNameNoPageLeaveTheLinkWithoutOne) {
    struct Case {
        uint32_t msg;
        uintptr_t value;
    };
    static const UiCtlWebLinkMap badMap = {880, 0}, badKind = {12, 2};
    const Case cases[] = {
        {UI_CTL_WEB_LINK_MSG_SET_URL, 0},           {UI_CTL_WEB_LINK_MSG_SET_URL, URL_IDS},
        {UI_CTL_WEB_LINK_MSG_SET_QUEST, 1453},      {UI_CTL_WEB_LINK_MSG_SET_SKILL, 3436},
        {UI_CTL_WEB_LINK_MSG_SET_PROFESSION, 11},   {UI_CTL_WEB_LINK_MSG_SET_MAP, (uintptr_t)&badMap},
        {UI_CTL_WEB_LINK_MSG_SET_MAP, (uintptr_t)&badKind}, {UI_CTL_WEB_LINK_MSG_SET_GUILD, (uintptr_t)u""},
        {UI_CTL_WEB_LINK_MSG_SET_GUILD, 0},
    };
    uint32_t link = FrameCreate(m_parent, 0, 3, UiCtlWebLinkProc, 0, nullptr);
    for (const Case& c : cases) {
        TestLogLines log;
        s_testFrameCalls.clear();
        FrameSendMessage(link, c.msg, c.value, 0);
        EXPECT_EQ(Available(link), 0u) << c.msg << " " << c.value;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.msg;
        EXPECT_FALSE(FrameHasTooltip(FrameGetChild(link, UI_CTL_WEB_LINK_CHILD_BUTTON)));
        Click(link);
        EXPECT_TRUE(s_opened.empty()) << c.msg;
        // A good value brings the page back, and the parent hears of it.
        FrameSendMessage(link, UI_CTL_WEB_LINK_MSG_SET_SKILL, 1, 0);
        EXPECT_EQ(Available(link), 1u);
        std::vector<uint32_t> notifies = ParentNotifies();
        const uint32_t available = UI_CTL_WEB_LINK_NOTIFY_AVAILABLE;
        EXPECT_EQ(notifies, (std::vector<uint32_t>{available, available}));  // gone, then back
    }
}

}  // namespace
