// The log-in screen's road after the log-in dialog hands a result over: the validation
// problem and its four answers, the licence agreement by the account's home region and the
// accepted version, and the hand-over to the parent; and the agreement dialog itself.

#include "Client/Ui/Account/ActDlgAccount.h"
#include "Client/Ui/Account/ActDlgEula.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActFrLoginFrame.h"
#include "Client/Ui/Account/ActDlgPlatformNative.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestMotdFile.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t code;
    std::vector<uint8_t> record;
};
std::vector<Heard> s_heard;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX) {
            Heard heard = {n.code, {}};
            if (n.code == ACT_FR_LOGIN_NOTIFY_DONE)
                heard.record.assign((const uint8_t*)n.data, (const uint8_t*)n.data + GC_LOGIN_RECORD_BYTES);
            s_heard.push_back(heard);
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

constexpr uint32_t TEXT_FILES = 90000 / 16;
std::vector<const char16_t*> s_paths;

class ActFrLoginTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_paths.assign(TEXT_FILES, m_path.c_str());
        TextSetLanguageFiles(2, TEXT_FILES, s_paths.data());
        TextSetLanguage(2);
        TimeSetRealTime(1, 0);
        s_heard.clear();
        m_host = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
        m_screen = FrameCreate(m_host, 0, 0, ActFrLoginProc, 0, u"ActFrLogin");
    }
    void TearDown() override {
        IGcApiSetHomeRegion(0xFFFFFFFF);
        TextSetLanguage(0);
        UiDialogFixture::TearDown();
    }
    uint32_t Slot(uint32_t slot) {
        uint32_t child = FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_DIALOG_FIRST + slot);
        return child && !FrameIsDestroying(child) ? child : 0;
    }
    // What the log-in dialog tells the screen after a successful log-in.
    void LoggedIn(uint32_t emailStatus, uint8_t acceptedEula) {
        memset(m_record, 0, sizeof(m_record));
        memcpy(m_record + GC_LOGIN_OFFSET_ACCOUNT, u"ann@example.com", 2 * 16);
        m_record[GC_LOGIN_OFFSET_BYTE] = acceptedEula;
        ActLoginDone done = {m_record, emailStatus, 0};
        FrameNotify(Slot(DLG_LOGIN), ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
    }
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const Heard& heard : s_heard)
            codes.push_back(heard.code);
        return codes;
    }
    bool LoginShown() { return FrameIsShown(Slot(DLG_LOGIN)); }

    UiTestHome m_home{"ActFrLoginTest"};
    uint32_t m_host = 0;
    uint32_t m_screen = 0;
    uint8_t m_record[GC_LOGIN_RECORD_BYTES] = {};
};

TEST_F(ActFrLoginTest, CreateShowsTheLogInDialogInItsSlotAndTheFixedChildren) {
    EXPECT_TRUE(Slot(DLG_LOGIN));
    EXPECT_TRUE(LoginShown());
    for (uint32_t code : {ACT_FR_LOGIN_CHILD_BOTTOM_BAR, ACT_FR_LOGIN_CHILD_HIDE_UI, ACT_FR_LOGIN_CHILD_MOTD,
                          ACT_FR_LOGIN_CHILD_OPTIONS})
        EXPECT_TRUE(FrameGetChild(m_screen, code)) << code;
    for (uint32_t slot : {DLG_EULA, DLG_RENAME, DLG_VALIDATION_ERROR, DLG_CHOOSE_ACCOUNT, DLG_SECOND_STEP})
        EXPECT_FALSE(Slot(slot)) << slot;
}

// The content-rating marks come with the Korean region and go with another one; the same
// region again keeps the marks it has.
TEST_F(ActFrLoginTest, TheRatingMarksFollowTheAuthenticationRegion) {
    auto region = [&](uint32_t word) {
        FramePostedMsg msg = {GC_EVENT_AUTH_READY, 0, sizeof(word), &word};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
    };
    auto child = [&](uint32_t code) {
        uint32_t c = FrameGetChild(m_screen, code);
        return c && !FrameIsDestroying(c) ? c : 0u;
    };
    const uint32_t marks[] = {ACT_FR_LOGIN_CHILD_RATING, ACT_FR_LOGIN_CHILD_RATING_REASON, ACT_FR_LOGIN_CHILD_RATING_TEXT};
    for (uint32_t code : marks)
        EXPECT_FALSE(child(code)) << "none outside Korea: " << code;
    region(1);
    for (uint32_t code : marks)
        EXPECT_TRUE(child(code)) << code;
    uint32_t mark = child(ACT_FR_LOGIN_CHILD_RATING);
    region(1);
    EXPECT_EQ(child(ACT_FR_LOGIN_CHILD_RATING), mark) << "kept";
    region(2);
    for (uint32_t code : marks)
        EXPECT_FALSE(child(code)) << code;
}

TEST_F(ActFrLoginTest, TheNativeLogInTakesTheLogInSlotWhenAskedFor) {
    PrefSetValue(PREF_VALUE_LAST_LOGIN_METHOD, 0);
    GcPlatformSetNativeLogin(true);
    uint32_t screen = FrameCreate(m_host, 0, 1, ActFrLoginProc, 0, u"ActFrLogin");
    uint32_t slot = FrameGetChild(screen, (uint32_t)ACT_FR_LOGIN_CHILD_DIALOG_FIRST + DLG_LOGIN);
    ASSERT_TRUE(slot);
    EXPECT_EQ(ActDlgPlatformNativeGetState(slot), (uint32_t)PLATFORM_STATE_TICKET);
    // The platform's log-in goes down the same road.
    IGcApiSetHomeRegion(0xFFFFFFFF);
    memcpy(m_record + GC_LOGIN_OFFSET_ACCOUNT, u"steam-ann", 2 * 10);
    ActLoginDone done = {m_record, 0, 1};
    FrameNotify(slot, ACT_DLG_LOGIN_NOTIFY_DONE, (uintptr_t)&done, 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE});
    GcPlatformSetNativeLogin(false);
    FrameDestroy(screen);
    // Without the request the ordinary dialog is there.
    EXPECT_EQ(ActDlgPlatformNativeGetState(Slot(DLG_LOGIN)), (uint32_t)PLATFORM_STATE_EXISTING);
    uint32_t plain = 0;
    FrameSendMessage(Slot(DLG_LOGIN), ACT_DLG_PLATFORM_MSG_GET_STATE, 0, (uintptr_t)&plain);
    EXPECT_EQ(plain, 0u) << "the log-in dialog does not answer the native dialog's question";
}

TEST_F(ActFrLoginTest, ANoHomeRegionOrAnAcceptedVersionFinishesAtOnce) {
    struct Case {
        uint32_t home;
        uint8_t accepted;
    } cases[] = {{0xFFFFFFFF, 0}, {2, 25}};
    for (const Case& c : cases) {
        s_heard.clear();
        FrameEnable(m_screen, true);
        IGcApiSetHomeRegion(c.home);
        LoggedIn(0, c.accepted);
        EXPECT_FALSE(Slot(DLG_EULA)) << c.home;
        ASSERT_EQ(Codes(), std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE}) << c.home;
        EXPECT_EQ(memcmp(s_heard[0].record.data(), m_record, sizeof(m_record)), 0);
        EXPECT_FALSE(FrameIsEnabled(m_screen));
    }
}

TEST_F(ActFrLoginTest, TheAgreementShowsForAnotherVersionAndItsAnswersEndTheRoad) {
    IGcApiSetHomeRegion(2);
    LoggedIn(0, 24);
    uint32_t eula = Slot(DLG_EULA);
    ASSERT_TRUE(eula);
    EXPECT_FALSE(LoginShown());
    EXPECT_TRUE(s_heard.empty());
    // Declining logs out and gives the log-in dialog back.
    FrameNotify(eula, ACT_DLG_EULA_NOTIFY_DECLINE, 0, 0);
    EXPECT_FALSE(Slot(DLG_EULA));
    EXPECT_TRUE(LoginShown());
    EXPECT_TRUE(s_heard.empty());
    // Accepting the table's version finishes the road.
    LoggedIn(0, 0);
    ASSERT_TRUE(Slot(DLG_EULA));
    FrameNotify(Slot(DLG_EULA), ACT_DLG_EULA_NOTIFY_ACCEPT, 25, 0);
    EXPECT_FALSE(Slot(DLG_EULA));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE});
}

TEST_F(ActFrLoginTest, AValidationProblemComesFirstAndEachAnswerGoesOn) {
    IGcApiSetHomeRegion(0xFFFFFFFF);
    struct Case {
        uint32_t status;
        uint32_t answer;
        bool done;
        uint32_t slotAfter;  // DIALOGS: none besides the log-in dialog
        bool loginShown;
    } cases[] = {
        {NET_MAIL_VALIDATION_REJECTED, ACT_DLG_VALIDATE_NOTIFY_CONTINUE, true, DIALOGS, false},
        {NET_MAIL_VALIDATION_RETURNED, ACT_DLG_VALIDATE_NOTIFY_LOG_OUT, false, DIALOGS, true},
        {NET_MAIL_VALIDATION_REJECTED, ACT_DLG_VALIDATE_NOTIFY_CHANGE, false, DLG_RENAME, false},
    };
    for (const Case& c : cases) {
        s_heard.clear();
        FrameEnable(m_screen, true);
        LoggedIn(c.status, 0);
        uint32_t validation = Slot(DLG_VALIDATION_ERROR);
        ASSERT_TRUE(validation) << c.answer;
        EXPECT_FALSE(LoginShown());
        FrameNotify(validation, c.answer, 0, 0);
        EXPECT_FALSE(Slot(DLG_VALIDATION_ERROR)) << c.answer;
        EXPECT_EQ(!s_heard.empty(), c.done) << c.answer;
        if (c.slotAfter < DIALOGS) {
            EXPECT_TRUE(Slot(c.slotAfter)) << c.answer;
            // Cancelling the change logs out and shows the log-in dialog again.
            FrameNotify(Slot(c.slotAfter), ACT_CTL_CHANGE_EMAIL_NOTIFY_CANCEL, 0, 0);
            EXPECT_FALSE(Slot(c.slotAfter));
            EXPECT_TRUE(LoginShown());
        } else if (!c.done) {
            EXPECT_EQ(LoginShown(), c.loginShown) << c.answer;
        }
    }
}

TEST_F(ActFrLoginTest, AResentMailShowsTheBoxWhoseCloseContinues) {
    IGcApiSetHomeRegion(0xFFFFFFFF);
    LoggedIn(NET_MAIL_VALIDATION_RETURNED, 0);
    FrameNotify(Slot(DLG_VALIDATION_ERROR), ACT_DLG_VALIDATE_NOTIFY_RESENT, 0, 0);
    uint32_t box = FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RESENT_BOX);
    ASSERT_TRUE(box);
    EXPECT_TRUE(s_heard.empty());
    FrameNotify(box, 7, 0, 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_DONE});
}

TEST_F(ActFrLoginTest, CreateAccountAndTheSecondStep) {
    FrameNotify(Slot(DLG_LOGIN), ACT_DLG_LOGIN_NOTIFY_CREATE, 0, 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ACT_FR_LOGIN_NOTIFY_CREATE});
    FrameNotify(Slot(DLG_LOGIN), ACT_DLG_LOGIN_NOTIFY_SECOND_STEP, 4, 0);
    ASSERT_TRUE(Slot(DLG_SECOND_STEP));
    EXPECT_FALSE(LoginShown());
    EXPECT_FALSE(FrameIsShown(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_MOTD)));
    FrameNotify(Slot(DLG_SECOND_STEP), ACT_DLG_SECOND_NOTIFY_DONE, 0, 0);
    EXPECT_FALSE(Slot(DLG_SECOND_STEP));
    EXPECT_TRUE(LoginShown());
}

TEST_F(ActFrLoginTest, TheChooserWithNoAliasesCannotLogIn) {
    FrameNotify(Slot(DLG_LOGIN), ACT_DLG_LOGIN_NOTIFY_CHOOSER, 0, 0);
    uint32_t chooser = Slot(DLG_CHOOSE_ACCOUNT);
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(chooser, ACT_DLG_CHOOSER_CHILD_OK)));
    FrameNotify(chooser, ACT_DLG_CHOOSER_NOTIFY_CANCEL, 0, 0);
    EXPECT_FALSE(Slot(DLG_CHOOSE_ACCOUNT));
    EXPECT_TRUE(LoginShown());
}

TEST(ActDlgEulaFiles, TheTerritoryRowAndLanguageChooseTheFile) {
    const ConstEulaData* row = ConstEulaGet(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version, 25u);
    EXPECT_EQ(ActDlgEulaFile(0, 2), row->files[2]);
    EXPECT_EQ(ActDlgEulaFile(0, 11), row->files[0]);  // beyond the table: language 0's file
    EXPECT_EQ(ActDlgEulaFile(7, 0), nullptr);
}

TEST(ActDlgEulaFiles, TheTextLosesItsByteOrderMarkAndAMissingFileLoadsNothing) {
    std::filesystem::path dir = TestMakeTempFolder("ActDlgEula");
    struct Case {
        bool mark;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        std::filesystem::path file = dir / (c.mark ? "with.txt" : "without.txt");
        std::vector<uint8_t> bytes = TestEulaFileBytes(u"Terms\nMore terms", c.mark);
        std::ofstream(file, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        std::u16string path = file.u16string();
        char16_t* text = nullptr;
        unsigned chars = 0;
        ASSERT_TRUE(ActDlgEulaLoad(path.c_str(), &text, &chars)) << c.mark;
        EXPECT_EQ(std::u16string(text, chars), u"Terms\nMore terms");
        MemFree(text);
    }
    std::u16string missing = (dir / "missing.txt").u16string();
    char16_t* text = (char16_t*)1;
    unsigned chars = 5;
    EXPECT_FALSE(ActDlgEulaLoad(missing.c_str(), &text, &chars));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(chars, 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
