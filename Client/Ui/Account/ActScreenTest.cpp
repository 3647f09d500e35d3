// The log-in dialog and the licence agreement drawn on a whole screen (TestScreen, llvmpipe)
// against committed pictures (MG_UPDATE_PICTURES=1 writes them). Fixture arts stand in for
// the game's, forms of the test place the controls as the game's form file does, and a
// string file of the test gives the labels. The agreement's text is a file of the archive.

#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActCreate.h"
#include "Client/Ui/Account/ActCtlLogin.h"
#include "Client/Ui/Account/ActDlgAccount.h"
#include "Client/Ui/Account/ActDlgConciseSkill.h"
#include "Client/Ui/Account/ActDlgEula.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Account/ActDlgMatrixCard.h"
#include "Client/Ui/Account/ActDlgPlatformNative.h"
#include "Client/Ui/Account/ActEdit.h"
#include "Client/Ui/Account/ActFrLoginFrame.h"
#include "Client/Ui/Account/ActWizard.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/UiTestHome.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Text/Text.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestMotdFile.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string.h>
#include <string>
#include <vector>

namespace {

using namespace uictltest;

const std::map<uint32_t, const char16_t*> LABELS = {
    {82, u"Licence agreement"}, {83, u"Accept"}, {84, u"Decline"}, {171, u"Account"}, {172, u"Password"},
    {173, u"Log in"}, {174, u"Create account"}, {175, u"Remember account"}, {177, u"Forgot password"},
    {82770, u"Network check"}, {24, u"Log out"}, {334, u"The address %str1% was refused."},
    {335, u"Change the address"}, {336, u"Send the validation mail again"}, {337, u"Continue anyway"},
    {31, u"OK"}, {58760, u"Security card"}, {58761, u"Enter the marked digits in order."}, {61655, u"Clear"},
    {81865, u"Use concise text"}, {81866, u"Use full text"}, {81867, u"How should skill descriptions read?"},
    {81868, u"Concise: the short form."}, {81869, u"Full: the long form, every detail spelled out."},
    // The native platform log-in and the link dialog.
    {79559, u"Log in with your platform account"}, {79560, u"I have a game account"},
    {79561, u"Do not link"}, {79562, u"Choose a display name"}, {79563, u"3 to 27 characters."},
    {79626, u"Talking to the platform..."}, {79624, u"Create a new account"}, {79625, u"Continue as this player"},
    {79629, u"Link the accounts"}, {79630, u"Your game account can be linked to your platform account."},
    {79631, u"Play without a link?"},
    {345, u"Back"},
    // Account creation's e-mail page.
    {54, u"We never share your address."}, {79267, u"You must be 13 or older."}, {31429, u"Your address logs you in."},
    {55, u"E-mail"}, {56, u"E-mail again"}, {57, u"Password again"}, {52, u"Not an address"},
    {129, u"Not the same"}, {297, u"At least %num1% characters"}, {53, u"Not the same"},
    // Account edit's type page.
    {149, u"Your account"}, {136, u"This is a standard game account."}, {137, u"Change the account name"},
    {140, u"Change the password"}, {138, u"Change the postal address"}, {28, u"Next"}, {348, u"Account"},
};
constexpr uint32_t STRINGS_PER_FILE = 131072;

// The checks' images, two to a row: 1 (valid) green, 3 (invalid) red, the others grey.
std::vector<uint32_t> CheckImages() {
    std::vector<uint32_t> texels(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            unsigned image = (y / 32) * 2 + x / 32;
            bool rim = x % 32 < 4 || x % 32 >= 28 || y % 32 < 4 || y % 32 >= 28;
            texels[y * 64 + x] = rim ? 0 : image == 1 ? 0xFF30C040 : image == 3 ? 0xFFD03020 : 0xFF808080;
        }
    return texels;
}

struct AccountArchive {
    AccountArchive() : home("ActScreen"), forms(TestMakeTempFolder("ActScreenForms")) {
        data.MakeFolder("ActScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DLG_ART_BUTTONS, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_DLG_ART_BORDER, Art({128, 128}, 0xFFE0E0E0, 0xFF404850), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_TITLE, Art({128, 32}, 0xFFC0A060, 0xFF605030), {128, 32});
        WriteArt(a, UI_CTL_DLG_ART_BODY_FIXED, Art({128, 128}, 0xFFA0A0A0, 0xFF303840), {128, 128});
        WriteArt(a, UI_CTL_DLG_ART_BODY_BOTH, Art({128, 128}, 0xFF607080, 0xFF283038), {128, 128});
        WriteArt(a, UI_CTL_BTN_ART_CHECK_IMAGES, Art({128, 32}, 0xFF000000, 0, 6), {128, 32});
        WriteArt(a, UI_CTL_BTN_ART_FIRST_UP, Art({32, 32}, 0xFFC0C0C0, 0xFF404040), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_DISABLED, Art({32, 32}, 0xFF808080, 0xFF303030), {32, 32});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD, Art({32, 32}, 0xFF909090, 0xFF101820), {32, 32});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD_FOCUS, Art({32, 32}, 0xFFE0C080, 0xFF101820), {32, 32});
        WriteArt(a, UI_CTL_PANEL_ART_FRAMED, Art({32, 32}, 0xFFB09060, 0), {32, 32});
        WriteArt(a, ACT_BACKDROP_ART, Art({128, 128}, 0xFF405060, 0xFF202830), {128, 128});
        WriteArt(a, ACT_BACKDROP_ART_ALT, Art({128, 128}, 0xFF506040, 0xFF283020), {128, 128});
        WriteArt(a, 157942, CheckImages(), {64, 64});
        WriteArt(a, GC_PLATFORM_ICON_ART, Art({128, 32}, 0xFF1B2838, 0xFF66C0F4), {128, 32});
        // The log-in screen's logo for the Latin scripts.
        WriteArt(a, 382140, Art({512, 256}, 0xFFD0B060, 0xFF604010), {512, 256});
        std::vector<uint8_t> eula = TestEulaFileBytes(u"1. Play fair.\n2. Be kind to other players.\n3. Have fun.");
        // Territory 0's agreement in language 0, at the archive id its path names.
        const char16_t* path = ActDlgEulaFile(0, 0);
        uint32_t fileId = (uint32_t)path[0] + (uint32_t)path[1] * 65280u - 0xFF00FFu;
        HFile file = FileOpenArchiveId(a, fileId, 0, FILE_OPEN_WRITE, nullptr);
        EXPECT_TRUE(file);
        FileWrite(file, eula.data(), (uint32_t)eula.size());
        HandleClose(file);
        FileArchiveWaitCommitted(a);
    }
    ~AccountArchive() { std::filesystem::remove_all(forms); }
    UiTestHome home;
    std::filesystem::path forms;
    TestDataArchive data;
};

std::vector<std::u16string> s_strings;
std::u16string s_path;

void LoadLabels(CTestTextFileLoader* loader) {
    s_path = TestArchivePath(1000);
    std::map<uint32_t, const char16_t*> labels = LABELS;
    // The concise offer's sample skill: its name and both descriptions.
    if (const ConstSkillData* skill = ConstSkillFindData(ACT_DLG_CONCISE_SAMPLE_SKILL)) {
        labels[skill->name] = u"Healing Touch";
        labels[skill->conciseDescription] = u"Heals a little.";
        labels[skill->description] = u"Heals the target ally for a small amount of health.";
    }
    s_strings.assign(labels.rbegin()->first + 1, u"");
    for (const auto& [id, text] : labels)
        s_strings[id] = text;
    std::vector<const char16_t*> texts;
    for (const std::u16string& s : s_strings)
        texts.push_back(s.c_str());
    CtlTestLoadStrings(loader, s_path, texts.data(), (uint32_t)texts.size(), STRINGS_PER_FILE);
}

void Settle(TestScreen& screen) {
    for (int i = 0; i < 20; ++i)
        screen.Tick();
}

// The first text decoded after the string file is handed over comes back empty here (seen
// with this loader; the text system's own matter): one throwaway decode goes first.
void WarmUpTexts(TestScreen& screen) {
    uint32_t text = FrameCreate(IFrameGetId(IFrameGetRoot()), 0, 0, CtlTextProc, 0, nullptr);
    CtlTextSetCodedText(text, TextBuildCoded(24));
    Settle(screen);
    FrameDestroy(text);
}

// The forms as the game's form file gives them: by the children's names.
const char16_t FORMS[] =
    u"[ActDlgLogin]\r\nDefSize=420,250\r\nLogin=10,10,400,150,LT,0,0\r\nBtnLogin=290,170,120,30,LT,0,0\r\n"
    u"BtnCreate=10,170,200,20,LT,0,0\r\nBtnForgot=10,195,200,20,LT,0,0\r\nBtnNetDiag=10,220,200,20,LT,0,0\r\n"
    u"[ActCtlLogin]\r\nDefSize=400,150\r\nTxtAccount=0,0,400,20,LT,0,0\r\nEditAccount=0,22,400,28,LT,0,0\r\n"
    u"BtnRemember=0,54,400,20,LT,0,0\r\nTxtPassword=0,80,400,20,LT,0,0\r\nEditPassword=0,102,400,28,LT,0,0\r\n"
    u"[ActDlgEula]\r\nDefSize=420,240\r\nTxtTitle=10,10,400,24,LT,0,0\r\nTxtEula=10,40,400,150,LT,0,0\r\n"
    u"BtnAccept=160,200,120,30,LT,0,0\r\nBtnDecline=290,200,120,30,LT,0,0\r\n"
    u"[ActEdit-TypeDefault]\r\nDefSize=500,320\r\nTopBarText=10,10,480,24,LT,0,0\r\n"
    u"TypeExplainText=10,40,480,60,LT,0,0\r\nTypeAccountNameBtn=10,110,300,30,LT,0,0\r\n"
    u"TypePasswordBtn=10,150,300,30,LT,0,0\r\nTypeAddressBtn=10,190,300,30,LT,0,0\r\n"
    u"BtnNext=370,270,120,30,LT,0,0\r\n"
    u"[ActFrLogin]\r\nDefSize=640,480\r\nLogin=110,80,420,250,LT,0,0\r\nHideUi=600,8,32,32,LT,0,0\r\n"
    u"OptionsBtn=500,400,120,30,LT,0,0\r\nBottomBar=0,440,640,40,LT,0,0\r\nMotd=20,340,300,90,LT,0,0\r\n";

void RegisterForms(const AccountArchive& archive) {
    std::filesystem::path file = archive.forms / "Forms.ini";
    std::u16string text = std::u16string(1, (char16_t)0xFEFF) + FORMS;
    std::ofstream(file, std::ios::binary).write((const char*)text.data(), (std::streamsize)(2 * text.size()));
    FrameLoadForms(file.u16string().c_str());
}

uint32_t Open(const AccountArchive& archive, FrameProc proc, uintptr_t param, const char16_t* name) {
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    RegisterForms(archive);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t dialog = FrameCreate(root, 0, 0, proc, param, name);
    FrameSubclass(dialog, UiCtlDlgProc, UI_CTL_DLG_TITLE | UI_CTL_DLG_NO_CLOSE_KEYS);
    FrameSetRectEx(dialog, {60, 60}, {520, 360}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    return dialog;
}

TEST_SCREEN(ActScreenTest, TheLogInDialogWithATypedAccount) {
    AccountArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    WarmUpTexts(screen);
    uint32_t dialog = Open(archive, ActDlgLoginProc, 0, u"Login");
    uint32_t ctl = FrameGetChild(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_CTL), 0);
    ASSERT_TRUE(ctl);
    uint32_t account = FrameGetChild(ctl, ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
    CtlEditSetText(account, u"ann@example.com");
    FrameNotify(account, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    Settle(screen);
    screen.ExpectPicture(Reference("account-login-dialog"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(ActScreenTest, TheLicenceAgreementWithItsText) {
    AccountArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    WarmUpTexts(screen);
    uint32_t dialog = Open(archive, ActDlgEulaProc, 0, u"Eula");
    Settle(screen);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_DLG_EULA_CHILD_ACCEPT)));
    screen.ExpectPicture(Reference("account-eula-dialog"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(ActScreenTest, TheValidationProblemStacksItsChoices) {
    AccountArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    WarmUpTexts(screen);
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    memcpy(record + GC_LOGIN_OFFSET_ACCOUNT, u"ann@example.com", 2 * 16);
    ActLoginDone done = {record, NET_MAIL_VALIDATION_REJECTED, 0};
    Open(archive, ActDlgValidateProc, (uintptr_t)&done, u"ValidationError");
    Settle(screen);
    screen.ExpectPicture(Reference("account-validation-dialog"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

// The keypad is hidden for the picture: its keys are placed at random by design.
TEST_SCREEN(ActScreenTest, TheMatrixCardMarksItsChallengeInOrder) {
    AccountArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    WarmUpTexts(screen);
    ActMatrixChallenge challenge = {{0, 40, 80}};
    uint32_t dialog = Open(archive, ActDlgMatrixCardProc, (uintptr_t)&challenge, u"MatrixCard");
    uint32_t keypad = FrameGetChild(dialog, ACT_DLG_MATRIX_CHILD_KEYPAD);
    FrameNotify(FrameGetChild(keypad, 4), CTL_BTN_NOTIFY_CLICKED, 0, 0);
    FrameNotify(FrameGetChild(keypad, 2), CTL_BTN_NOTIFY_CLICKED, 0, 0);
    Settle(screen);
    FrameShow(keypad, false);
    Settle(screen);
    screen.ExpectPicture(Reference("account-matrix-card"), 3, 64);
    PrefShutdown();
    screen.Quit();
}

TEST_SCREEN(ActScreenTest, TheConciseTextOfferStacksBothForms) {
    AccountArchive archive;
    TestScreenParams params;
    params.width = 640;
    params.height = 480;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    LoadLabels(&loader);
    WarmUpTexts(screen);
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    uint32_t dialog = ActDlgConciseSkillCreate(IFrameGetId(IFrameGetRoot()), 7);
    FrameSetRectEx(dialog, {60, 60}, {520, 360}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    Settle(screen);
    // The sanitizer build rasterises a few glyph edges of the sample texts a shade apart.
    screen.ExpectPicture(Reference("account-concise-offer"), 3, 192);
    PrefShutdown();
    screen.Quit();
}

// The pictures of the account screens and the platform dialogs share their setting up.
class ActScreenPictures {
public:
    ActScreenPictures() : m_screen(Params()) {}
    static TestScreenParams Params() {
        TestScreenParams params;
        params.width = 640;
        params.height = 480;
        return params;
    }
    bool Start() {
        if (!m_screen.IsOpen())
            return false;
        LoadLabels(&m_loader);
        WarmUpTexts(m_screen);
        return true;
    }
    void Expect(const char* name) {
        Settle(m_screen);
        m_screen.ExpectPicture(Reference(name), 3, 64);
    }
    ~ActScreenPictures() {
        PrefShutdown();
        m_screen.Quit();
    }
    AccountArchive archive;

private:
    TestScreen m_screen;
    CTestTextFileLoader m_loader;
};

void PostWord(uint32_t id, uint32_t word) {
    FramePostedMsg msg = {id, 0, sizeof(word), &word};
    IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
}
void PostLogin(uint32_t error) {
    uint8_t record[GC_LOGIN_RECORD_BYTES] = {};
    memcpy(record, &error, 4);
    FramePostedMsg msg = {GC_EVENT_LOGIN, 0, sizeof(record), record};
    IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
}

TEST_SCREEN(ActScreenTest, TheNativeLogInsChoiceAfterThePlatformFoundNoAccount) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    GcPlatformSetNativeLogin(true);
    uint32_t dialog = Open(pictures.archive, ActDlgPlatformNativeProc, 0, u"Login");
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    PostLogin(ACT_PLATFORM_ERROR_NO_ACCOUNT);
    ASSERT_EQ(ActDlgPlatformNativeGetState(dialog), (uint32_t)PLATFORM_STATE_CHOOSE);
    pictures.Expect("account-native-choose");
    GcPlatformSetNativeLogin(false);
}

TEST_SCREEN(ActScreenTest, TheNativeLogInsDisplayNamePage) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    GcPlatformSetNativeLogin(true);
    uint32_t dialog = Open(pictures.archive, ActDlgPlatformNativeProc, 0, u"Login");
    PostWord(GC_EVENT_PLATFORM_TICKET, 0);
    PostLogin(ACT_PLATFORM_ERROR_NO_ACCOUNT);
    uint32_t page = FrameGetChild(dialog, ACT_DLG_PLATFORM_CHILD_PAGE);
    FrameNotify(FrameGetChild(page, ACT_PLATFORM_CHOOSE_CHILD_CREATE), CTL_BTN_NOTIFY_CLICKED, 0, 0);
    ASSERT_EQ(ActDlgPlatformNativeGetState(dialog), (uint32_t)PLATFORM_STATE_DISPLAY_NAME);
    uint32_t edit = FrameGetChild(FrameGetChild(dialog, ACT_DLG_PLATFORM_CHILD_PAGE), ACT_PLATFORM_NAME_CHILD_EDIT);
    CtlEditSetText(edit, u"Ann of Tarn");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    pictures.Expect("account-native-display-name");
    GcPlatformSetNativeLogin(false);
}

TEST_SCREEN(ActScreenTest, TheNativeLogInsAccountPage) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    uint32_t dialog = Open(pictures.archive, ActDlgPlatformNativeProc, 0, u"Login");
    ASSERT_EQ(ActDlgPlatformNativeGetState(dialog), (uint32_t)PLATFORM_STATE_EXISTING);
    pictures.Expect("account-native-existing");
}

TEST_SCREEN(ActScreenTest, ThePlatformAccountLinkDialog) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    Open(pictures.archive, ActDlgPlatformAccountLinkProc, 0, u"PlatformAccountLink");
    pictures.Expect("account-platform-link");
}

TEST_SCREEN(ActScreenTest, TheCreationsEmailPageMarksEachCheck) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    uint32_t page = Open(pictures.archive, ActCrEmailProc, 0, u"Email");
    const std::pair<uint32_t, const char16_t*> typed[] = {
        {ACT_CR_EMAIL_CHILD_EMAIL, u"ann@example.com"},
        {ACT_CR_EMAIL_CHILD_EMAIL_VERIFY, u"ann@example.com"},
        {ACT_CR_EMAIL_CHILD_PASSWORD, u"secret"},
    };
    for (auto [code, text] : typed) {
        uint32_t edit = FrameGetChild(page, code);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    pictures.Expect("account-create-email");
}

TEST_SCREEN(ActScreenTest, TheEditScreensDefaultTypePage) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    IGcApiSetAccountKind(0, 1);
    uint32_t screen = Open(pictures.archive, AccountEditFrameProc, 0, u"AccountEdit");
    FrameNotify(FrameGetChild(screen, ACT_EDIT_CHILD_PASSWORD_BTN), CTL_BTN_NOTIFY_CLICKED, 0, 0);
    pictures.Expect("account-edit-type");
    IGcApiSetAccountKind(0, 0);
}

// The whole log-in screen as the pre-game hosts it: the logo at the top, the log-in dialog in
// its slot, the options and hide buttons over it, the bottom bar under it.
TEST_SCREEN(ActScreenTest, TheWholeLogInScreen) {
    ActScreenPictures pictures;
    ASSERT_TRUE(pictures.Start());
    PrefInit();
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    RegisterForms(pictures.archive);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t screen = FrameCreate(root, 0, 0, ActFrLoginProc, 0, u"ActFrLogin");
    FrameSetRectEx(screen, {0, 0}, {640, 480}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    uint32_t dialog = FrameGetChild(screen, ACT_FR_LOGIN_CHILD_AUTO);
    ASSERT_NE(dialog, 0u);
    uint32_t ctl = FrameGetChild(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_CTL), 0);
    ASSERT_TRUE(ctl);
    uint32_t account = FrameGetChild(ctl, ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT);
    CtlEditSetText(account, u"ann@example.com");
    FrameNotify(account, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_NE(FrameGetChild(screen, ACT_FR_LOGIN_CHILD_OPTIONS), 0u);
    EXPECT_NE(FrameGetChild(screen, ACT_FR_LOGIN_CHILD_HIDE_UI), 0u);
    pictures.Expect("account-login-screen");
}

}  // namespace
