// The password reset end to end on loopback: the typed address reaches the authentication
// stand-in as the request's, and each answer it gives ends where it should: the sent box, the
// account web site, or the error box over the page again.

#include "Client/Ui/Account/ActEdit.h"

#include "Base/Services/Url.h"
#include "Client/Ui/Account/ActRoadFixture.h"
#include "Client/Ui/UiMsg.h"

#include <string>
#include <vector>

namespace {

using namespace actroad;

std::vector<std::string> s_urls;

// The root's part of a link, without its question.
uint32_t BrowserProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == UI_MSG_OPEN_URL) {
        s_urls.push_back((const char*)wparam);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::string Text(const std::vector<uint8_t>& bytes, size_t offset, size_t chars) {
    std::u16string text;
    for (size_t i = 0; i < chars && offset + 2 * i + 1 < bytes.size(); ++i) {
        char16_t c = (char16_t)(bytes[offset + 2 * i] | bytes[offset + 2 * i + 1] << 8);
        if (!c)
            break;
        text += c;
    }
    return std::string(text.begin(), text.end());
}

class ActEditRoadTest : public ActRoadFixture {
protected:
    void SetUp() override {
        ActRoadFixture::SetUp();
        s_urls.clear();
        m_app->Run([this] {
            UrlSetLanguage(0);
            m_browser = FrameCreate(0, 0, 40, BrowserProc, 0, nullptr);
            FrameRegisterMessage(m_browser, UI_MSG_OPEN_URL);
        });
    }
    uint32_t Child(uint32_t code) {
        uint32_t child = 0;
        m_app->Run([&] {
            child = FrameGetChild(m_edit, code);
            if (child && FrameIsDestroying(child))
                child = 0;
        });
        return child;
    }

    uint32_t m_browser = 0, m_edit = 0;
};

TEST_F(ActEditRoadTest, TheResetGoesToTheServerWithTheTypedAddress) {
    struct Case {
        const char* name;
        uint32_t result;
        bool done, web, error;
    } cases[] = {
        {"sent", 0, true, false, false},
        {"on the web site", ACT_EDIT_RESULT_USE_WEB, false, true, false},
        {"refused", 21, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_urls.clear();
        m_app->Run([this] {
            m_edit = FrameCreate(m_screen, ACT_EDIT_STYLE_RESET, 2, AccountEditFrameProc, 0, nullptr);
            uint32_t page = FrameGetChild(m_edit, ACT_EDIT_CHILD_PASSWORD_RESET);
            CtlEditSetText(FrameGetChild(page, ACT_EDIT_WEB_CHILD_EMAIL), u"Ann@Example.com");
        });
        Press(Child(ACT_EDIT_CHILD_RESET));
        MsgStandInRecord request;
        ASSERT_TRUE(m_auth.Expect(0, GC_AUTH_CS_RESET_PASS, &request));
        EXPECT_EQ(Text(request.bytes, 8, 64), "ann@example.com");
        m_auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), c.result});
        Deliver(GC_EVENT_ACCOUNT_RESET_PASS);
        EXPECT_FALSE(Child(ACT_EDIT_CHILD_WAIT));
        EXPECT_EQ(Child(ACT_EDIT_CHILD_DONE) != 0, c.done);
        EXPECT_EQ(Child(ACT_EDIT_CHILD_ERROR) != 0, c.error);
        char url[512];
        UrlGet(ACT_EDIT_URL_ACCOUNT, sizeof(url), url);
        EXPECT_EQ(s_urls, c.web ? std::vector<std::string>{url} : std::vector<std::string>{});
        if (c.error) {
            DismissBox(m_edit, ACT_EDIT_CHILD_ERROR);
            m_app->Run([this] { EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_edit, ACT_EDIT_CHILD_RESET))); });
        }
        m_app->Run([this] { FrameDestroy(m_edit); });
    }
}

}  // namespace
