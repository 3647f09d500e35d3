// The drop menu and the group header on a whole screen (TestScreen, llvmpipe), driven by the
// mouse, each case in a process of its own, against committed pictures (MG_UPDATE_PICTURES=1
// writes them).

#include "Client/Ui/Controls/UiCtlDropMenu.h"
#include "Client/Ui/Controls/UiCtlGroupHeader.h"

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <vector>

namespace {

using namespace uictltest;

struct MenuArchive {
    MenuArchive() {
        data.MakeFolder("UiCtlMenuScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_TIP_FRAME_ART, Art({32, 32}, 0xFFC0A060, 0xE0202020), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_EXPAND_IMAGES, Art({32, 32}, 0xFF80C0FF, 0xFF204060, 2), {32, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

void RegisterFont() {
    const std::string name = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
    const std::u16string wide(name.begin(), name.end());
    const char16_t* names[] = {wide.c_str()};
    const FrameFontRange ranges[] = {{0x21, 0xA1}};
    FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
    for (int32_t style : {0, 8})
        FrameRegisterTextStyle(style, 0, 0, 0xFFF0F0F0, nullptr);
}

// The button's parts as outlines: the fixture's stand-in for the game's button look.
uint32_t ButtonLookProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = UiCtlDropMenuButtonProc;
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_RENDER_CONTENT) {
        const FrameRenderContentMsg& msg = *(const FrameRenderContentMsg*)wparam;
        static const uint32_t colors[] = {0, 0xFFFFFF00, 0xFF8080FF, 0xFFFFFFFF, 0xFF00FF00, 0xFF008000};
        if (msg.element >= 1 && msg.element <= 5) {
            float inset = msg.element >= 4 ? 6.0f : 1.0f;
            const float rect[4] = {msg.rect[0] + inset, msg.rect[1] + inset, msg.rect[2] - inset, msg.rect[3] - inset};
            FrameSetContentOutline(hdr.frameId, rect, colors[msg.element], 0xFFFFFFFF, msg.layer, msg.model);
            return 0;
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

struct Heard {
    uint32_t code;
    uintptr_t data;
    bool listOpen;
};
std::vector<Heard> s_heard;
std::vector<TArray<char16_t>> s_texts;
const char16_t* Text(uint32_t id) {
    s_texts.emplace_back();
    TextEncodeString(&s_texts.back(), id);
    s_texts.back().Add(0);
    return s_texts.back().Ptr();
}
UiCtlDropMenuEntry s_entries[3];

// The parent: fills the list when it opens, and notes what it hears with the list's state.
uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.code >= FRAME_NOTIFY_EX) {
            s_heard.push_back({note.code, note.data, FrameGetChild(note.frameId, UI_CTL_DROP_MENU_CHILD_LIST) != 0});
            if (note.code == UI_CTL_DROP_MENU_NOTIFY_OPENED && note.childCode == 1) {
                for (unsigned i = 0; i < 3; ++i) {
                    s_entries[i] = {0, nullptr, 0, Text(10 + i)};
                    UiCtlDropMenuAdd add = {100 + i, nullptr, (uintptr_t)&s_entries[i]};
                    uint32_t msg = i == 2 ? UI_CTL_DROP_MENU_MSG_ADD_DISABLED : UI_CTL_DROP_MENU_MSG_ADD;
                    FrameSendMessage(note.frameId, msg, (uintptr_t)&add, 0);
                    if (i == 0)
                        FrameSendMessage(note.frameId, UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR, 0, 0);
                }
            }
        }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// Client pixels (from the top-left) of a frame's middle.
void Middle(const TestScreen& screen, uint32_t frame, int* x, int* y) {
    FrameBox r = FrameGetFrameRect(frame);
    const Vec2 at = FramePointToScreenFraction({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    *x = (int)(at.x * screen.Width());
    *y = (int)((1 - at.y) * screen.Height());
}

void Click(TestScreen& screen, uint32_t frame) {
    int x, y;
    Middle(screen, frame, &x, &y);
    screen.MouseMove(x, y);
    screen.Tick();
    screen.MouseDown(0, x, y);
    screen.Tick();
    screen.MouseUp(0, x, y);
    screen.Tick();
}

struct MenuScene {
    MenuScene() {
        RegisterFont();
        texts.Load();
        parent = FrameCreate(0, FRAME_STYLE_FILL, 0, ParentProc, 0, nullptr);
        UiCtlDropMenuCreate create = {ButtonLookProc, 3};
        menu = FrameCreate(parent, 0, 1, UiCtlDropMenuProc, (uintptr_t)&create, nullptr);
        FrameSetRect(menu, {40, 400}, {24, 24});
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_GET_BUTTON, 0, (uintptr_t)&button);
        s_heard.clear();
    }
    uint32_t List() const { return FrameGetChild(menu, UI_CTL_DROP_MENU_CHILD_LIST); }
    LdTestTexts texts;
    uint32_t parent = 0, menu = 0, button = 0;
};

TEST_SCREEN(UiCtlMenuScreenTest, OpenDropMenuAndAPickThatClosesItFirst) {
    MenuArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    MenuScene scene;
    screen.Tick();
    Click(screen, scene.button);
    ASSERT_NE(scene.List(), 0u);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)UI_CTL_DROP_MENU_NOTIFY_OPENED);
    screen.Advance(0.3f);
    ArtReady(UI_CTL_TIP_FRAME_ART);
    screen.Tick();
    screen.ExpectPicture(Reference("drop-menu-open"), 3, 64);

    // The first entry: the list is gone when the parent hears the pick.
    uint32_t first = 0;
    for (uint32_t item = FrameGetRelative(scene.List(), FRAME_RELATION_FIRST_CHILD, 0); item && !first;
         item = FrameGetRelative(scene.List(), FRAME_RELATION_NEXT_SIBLING, item))
        if (FrameGetUserData(item) == 100)
            first = item;
    ASSERT_NE(first, 0u);
    s_heard.clear();
    Click(screen, first);
    EXPECT_EQ(scene.List(), 0u);
    ASSERT_FALSE(s_heard.empty());
    EXPECT_EQ(s_heard.back().code, (uint32_t)UI_CTL_DROP_MENU_NOTIFY_PICKED);
    EXPECT_EQ(s_heard.back().data, 100u);
    EXPECT_FALSE(s_heard.back().listOpen);
    screen.Quit();
}

TEST_SCREEN(UiCtlMenuScreenTest, ClickOnTheOpenMenusButtonClosesItWithoutReopening) {
    MenuArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    MenuScene scene;
    screen.Tick();
    Click(screen, scene.button);
    ASSERT_NE(scene.List(), 0u);
    Click(screen, scene.button);
    screen.Advance(0.2f);
    EXPECT_EQ(scene.List(), 0u);
    // The mark is gone after the tick: the next click opens it again.
    Click(screen, scene.button);
    EXPECT_NE(scene.List(), 0u);
    // Disabling the menu closes the list.
    FrameEnable(scene.menu, false);
    EXPECT_EQ(scene.List(), 0u);
    screen.Quit();
}

TEST_SCREEN(UiCtlMenuScreenTest, GroupHeaderOpensFromItsNameUnlessLocked) {
    MenuArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    RegisterFont();
    LdTestTexts texts;
    texts.Load();
    s_heard.clear();
    uint32_t parent = FrameCreate(0, FRAME_STYLE_FILL, 0, ParentProc, 0, nullptr);
    uint32_t header = FrameCreate(parent, 0, 2, UiCtlGroupHeaderProc, (uintptr_t)Text(20), nullptr);
    FrameSetRect(header, {40, 400}, {240, 24});
    uint32_t locked =
        FrameCreate(parent, UI_CTL_GROUP_HEADER_STYLE_LOCKED, 3, UiCtlGroupHeaderProc, (uintptr_t)Text(21), nullptr);
    FrameSetRect(locked, {40, 360}, {240, 24});
    screen.Tick();
    texts.loader.FindFile(texts.path)->present = true;
    Click(screen, FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_NAME));
    uint32_t open = 0;
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN, 0, (uintptr_t)&open);
    EXPECT_EQ(open, 1u);
    bool heardOpen = false;
    for (const Heard& h : s_heard)
        heardOpen = heardOpen || (h.code == UI_CTL_GROUP_HEADER_NOTIFY_OPEN && h.data == 1);
    EXPECT_TRUE(heardOpen);

    Click(screen, FrameGetChild(locked, UI_CTL_GROUP_HEADER_CHILD_NAME));
    FrameSendMessage(locked, UI_CTL_GROUP_HEADER_MSG_IS_OPEN, 0, (uintptr_t)&open);
    EXPECT_EQ(open, 0u);
    EXPECT_FALSE(FrameIsShown(UiCtlGroupHeaderGetCheck(locked)));
    FrameSendMessage(locked, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, 1, 0);
    FrameSendMessage(locked, UI_CTL_GROUP_HEADER_MSG_IS_OPEN, 0, (uintptr_t)&open);
    EXPECT_EQ(open, 1u);

    TArray<char16_t> name;
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_GET_NAME, 0, (uintptr_t)&name);
    EXPECT_EQ(std::u16string(name.Ptr()), u"s20");
    screen.MouseMove(600, 20);
    screen.Advance(0.3f);
    screen.Tick();
    screen.ExpectPicture(Reference("group-header"), 3, 64);
    screen.Quit();
}

}  // namespace
