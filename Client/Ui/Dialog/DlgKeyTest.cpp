// The key-binding page on a recording device: which captured keys can be bound, binding a
// key of another action moves it, unbinding makes the key itself again, the defaults and
// revert buttons follow the tables, the capture field's rules for its special keys, every
// change stored and installed at once, and stored entries that are no key or action shown
// and stored as unbound.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Programmer/ConstKey.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgKey.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestGrDevice.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

unsigned s_remaps;

void CountRemap(void*, uint32_t, uintptr_t, uintptr_t) {
    ++s_remaps;
}

class DlgKeyTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The page stores preferences from this thread: its context's clock must run.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        IPrefSetKeyBindings(ConstKeyGetDefaultMap());
        s_remaps = 0;
        FrameRegisterMessage(FRAME_MSG_KEY_REMAP, CountRemap, nullptr);
    }
    void TearDown() override {
        FrameUnregisterMessage(FRAME_MSG_KEY_REMAP, CountRemap, nullptr);
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    uint32_t Open() {
        m_page = FrameCreate(m_parent, 0, 7, DlgKeyProc, 0, nullptr);
        return m_page;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_page, code); }
    void Notify(uint32_t child, uint32_t code, uintptr_t data = 0) { FrameNotify(Child(child), code, data, 0); }
    void Click(uint32_t child) { Notify(child, CTL_BTN_NOTIFY_CLICKED); }
    void SelectAction(uint32_t action) {
        uint32_t list = CtlViewGetPageId(Child(DLG_KEY_CHILD_ACTIONS));
        FrameSendMessage(list, CTL_FRAME_LIST_MSG_SELECT_ITEM, action, 0);
    }
    void CaptureKey(int32_t key) { Notify(DLG_KEY_CHILD_CAPTURE, DLG_KEY_NOTIFY_CAPTURED, (uintptr_t)key); }
    bool Enabled(uint32_t child) const { return FrameIsEnabled(Child(child)); }
    // The key codes list 5 shows, in order.
    std::vector<int32_t> ListedKeys() const {
        uint32_t list = Child(DLG_KEY_CHILD_KEYS);
        uint32_t rows = 0;
        FrameSendMessage(list, CTL_LIST_MSG_GET_ROW_COUNT, (uintptr_t)&rows, 0);
        std::vector<int32_t> keys;
        for (uint32_t row = 0; row < rows; ++row) {
            CtlListItem item = {};
            item.fieldMask = CtlListItem::FIELD_PARAM;
            item.index = (int32_t)row;
            FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, (uintptr_t)&item, 0);
            keys.push_back(item.param);
        }
        return keys;
    }
    std::u16string KeyText() const {
        TArray<char16_t> coded;
        CtlTextGetCodedText(Child(DLG_KEY_CHILD_KEY_TEXT), &coded);
        return std::u16string(coded.Ptr());
    }
    static std::u16string KeyDoes(const char16_t* what) {
        return TextBuildCodedArgs(164, {{TEXT_PARAM_CODED1, what}});
    }
    // A key press as the frame system delivers it to the focused field.
    void Press(uint32_t key) {
        FrameKeyDownMsg msg = {key, 0, 0};
        IFrameSendMessage(IFrameGet(Child(DLG_KEY_CHILD_CAPTURE)), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }

    uint32_t m_page = 0;
};

// A key of the defaults that is bound to no action (it keeps its own meaning).
unsigned UnboundKey() {
    for (unsigned key = 0; key < KEYS; ++key)
        if (ConstKeyGetDefaultMap()[key] == key)
            return key;
    return 0;
}

TEST_F(DlgKeyTest, BindButtonIsOfferedOnlyForAKeyThatWouldChange) {
    Open();
    // The defaults bind key 21 to action 128, the first selected.
    ASSERT_EQ(ConstKeyGetDefaultMap()[21], CONST_KEY_FIRST);
    struct Case {
        int32_t key;
        bool bindable;
    };
    const Case cases[] = {{-1, false}, {(int32_t)CONST_KEY_UNBOUND, false}, {21, false}, {0, true},
                          {(int32_t)UnboundKey(), true}};
    for (const Case& c : cases) {
        CaptureKey(c.key);
        EXPECT_EQ(Enabled(DLG_KEY_CHILD_BIND), c.bindable) << c.key;
        EXPECT_EQ(IDlgKeyGetCurrentKey(), c.key);
    }
    CaptureKey(-1);
    EXPECT_EQ(KeyText(), std::u16string(TextBuildCoded(1)));
}

TEST_F(DlgKeyTest, BindingAKeyOfAnotherActionMovesItAndIsStoredAndInstalledAtOnce) {
    Open();
    const unsigned key = 0;
    const uint32_t other = ConstKeyGetDefaultMap()[key];
    ASSERT_NE(other, CONST_KEY_FIRST + 1);
    SelectAction(CONST_KEY_FIRST + 1);
    CaptureKey((int32_t)key);
    EXPECT_EQ(KeyText(), KeyDoes(ConstKeyGetName(other)));
    Click(DLG_KEY_CHILD_BIND);
    EXPECT_EQ(IDlgKeyGetTable()[key], CONST_KEY_FIRST + 1);
    EXPECT_EQ(PrefGetKeyBindings()[key], CONST_KEY_FIRST + 1);
    EXPECT_EQ(FrameGetKeyRemapTable()[key], CONST_KEY_FIRST + 1);
    EXPECT_EQ(s_remaps, 1u);
    EXPECT_EQ(IDlgKeyGetCurrentKey(), -1);
    EXPECT_EQ(CtlEditGetTextLength(Child(DLG_KEY_CHILD_CAPTURE)), 0u);
    std::vector<int32_t> listed = ListedKeys();
    EXPECT_NE(std::find(listed.begin(), listed.end(), (int32_t)key), listed.end());
    // The key left its old action's list.
    SelectAction(other);
    listed = ListedKeys();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), (int32_t)key), listed.end());
    EXPECT_TRUE(Enabled(DLG_KEY_CHILD_DEFAULTS));
    EXPECT_TRUE(Enabled(DLG_KEY_CHILD_REVERT));
}

TEST_F(DlgKeyTest, UnbindingMakesTheKeyItselfWhichTheKeyTextShowsAsUnbound) {
    Open();
    std::vector<int32_t> listed = ListedKeys();
    ASSERT_FALSE(listed.empty());
    EXPECT_FALSE(Enabled(DLG_KEY_CHILD_UNBIND));
    int32_t key = listed[0];
    uint32_t list = Child(DLG_KEY_CHILD_KEYS);
    FrameSendMessage(list, CTL_LIST_MSG_SELECT, 0, 0);
    Notify(DLG_KEY_CHILD_KEYS, CTL_LIST_NOTIFY_SELECT, 0);
    EXPECT_TRUE(Enabled(DLG_KEY_CHILD_UNBIND));
    Click(DLG_KEY_CHILD_UNBIND);
    EXPECT_EQ(IDlgKeyGetTable()[key], (uint32_t)key);
    EXPECT_EQ(PrefGetKeyBindings()[key], (uint32_t)key);
    EXPECT_EQ(ListedKeys().size(), listed.size() - 1);
    CaptureKey(key);
    EXPECT_EQ(KeyText(), KeyDoes(TextBuildCoded(165)));
    EXPECT_TRUE(Enabled(DLG_KEY_CHILD_BIND));
}

TEST_F(DlgKeyTest, DefaultsAndRevertButtonsFollowTheTables) {
    struct Case {
        bool openedOnDefaults;
        bool revertAfterDefaults;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        uint32_t table[KEYS];
        memcpy(table, ConstKeyGetDefaultMap(), sizeof(table));
        if (!c.openedOnDefaults)
            table[0] = CONST_KEY_FIRST + 5;
        IPrefSetKeyBindings(table);
        Open();
        EXPECT_EQ(Enabled(DLG_KEY_CHILD_DEFAULTS), !c.openedOnDefaults);
        EXPECT_FALSE(Enabled(DLG_KEY_CHILD_REVERT));
        Click(DLG_KEY_CHILD_DEFAULTS);
        EXPECT_FALSE(Enabled(DLG_KEY_CHILD_DEFAULTS)) << c.openedOnDefaults;
        EXPECT_EQ(Enabled(DLG_KEY_CHILD_REVERT), c.revertAfterDefaults) << c.openedOnDefaults;
        EXPECT_EQ(memcmp(PrefGetKeyBindings(), ConstKeyGetDefaultMap(), sizeof(table)), 0);
        Click(DLG_KEY_CHILD_REVERT);
        EXPECT_EQ(memcmp(PrefGetKeyBindings(), table, sizeof(table)), 0);
        EXPECT_FALSE(Enabled(DLG_KEY_CHILD_REVERT));
        EXPECT_EQ(Enabled(DLG_KEY_CHILD_DEFAULTS), !c.openedOnDefaults);
        FrameDestroy(m_page);
    }
}

TEST_F(DlgKeyTest, CaptureFieldRulesForItsSpecialKeys) {
    Open();
    uint32_t field = Child(DLG_KEY_CHILD_CAPTURE);
    struct Case {
        uint32_t key;
        bool withText;
        int32_t captured;  // the key the page was told, -2 for none
        bool emptied;
    };
    const Case cases[] = {
        {9, false, 9, false},   {9, true, -2, false},  {20, false, 20, false}, {20, true, -2, false},
        {22, false, 22, false}, {22, true, -2, false}, {18, false, 18, false}, {18, true, -1, true},
        {40, true, 40, false},  {0, false, 0, false},  {116, false, -2, false},
    };
    for (const Case& c : cases) {
        CtlEditSetText(field, c.withText ? u"x" : u"");
        CaptureKey(-2);
        Press(c.key);
        EXPECT_EQ(IDlgKeyGetCurrentKey(), c.captured) << c.key << " " << c.withText;
        if (c.emptied) {
            EXPECT_EQ(CtlEditGetTextLength(field), 0u) << c.key;
        }
    }
}

TEST_F(DlgKeyTest, StoredEntriesThatAreNoKeyOrActionAreShownAndStoredAsUnbound) {
    struct Case {
        uint32_t value;
        bool valid;
    };
    const Case cases[] = {{0, true},    {116, true},  {117, false}, {127, false}, {128, true},
                          {297, true},  {298, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DlgKeyEntry(5, c.value), c.valid ? c.value : 5u) << c.value;
    uint32_t table[KEYS];
    memcpy(table, ConstKeyGetDefaultMap(), sizeof(table));
    table[3] = 300;
    table[4] = 120;
    IPrefSetKeyBindings(table);
    Open();
    EXPECT_EQ(IDlgKeyGetTable()[3], 3u);
    EXPECT_EQ(IDlgKeyGetTable()[4], 4u);
    CaptureKey(3);
    EXPECT_EQ(KeyText(), KeyDoes(TextBuildCoded(165)));
    CaptureKey(0);
    Click(DLG_KEY_CHILD_BIND);
    EXPECT_EQ(PrefGetKeyBindings()[3], 3u);
    EXPECT_EQ(PrefGetKeyBindings()[4], 4u);
}

}  // namespace
