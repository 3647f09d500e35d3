#include "Base/Os/Linux/OsDlgKeys.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

// Controls given as letters: P pressable, F focused, D default, H held (pressed); the
// window's answers are written down in order.
class TestKeys : public COsDlgKeys {
public:
    explicit TestKeys(std::vector<std::string> controls) : m_controls(std::move(controls)) {}
    using COsDlgKeys::KeyInput;
    std::string done;

private:
    bool Has(int ctl, char c) const { return m_controls[(size_t)ctl].find(c) != std::string::npos; }
    int KeyFind(State state) override {
        const char letter = state == FOCUSED ? 'F' : state == DEFAULT ? 'D' : 'H';
        for (int i = 0; i < (int)m_controls.size(); ++i)
            if (Has(i, letter))
                return i;
        return -1;
    }
    bool KeyCanPress(int ctl) override { return Has(ctl, 'P'); }
    void KeyPress(int ctl) override { done += "press " + std::to_string(ctl) + ";"; }
    void KeyMoveFocus(int step) override { done += "focus " + std::to_string(step) + ";"; }
    void KeyActivate(int ctl) override { done += "activate " + std::to_string(ctl) + ";"; }

    std::vector<std::string> m_controls;
};

TEST(OsDlgKeys, EachKeyPressesMovesTheFocusOrActivatesAsTheControlsStand) {
    const struct {
        const char* why;
        std::vector<std::string> controls;
        uint32_t kind;
        int key;
        const char* done;
    } cases[] = {
        {"Enter presses the focused control", {"PD", "PF"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, "press 1;"},
        {"Enter falls back on the default", {"F", "PD"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, "press 1;"},
        {"Enter with nothing focused", {"", "PD"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, "press 1;"},
        {"Enter with no default either", {"F", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, ""},
        {"a default that cannot be pressed", {"F", "D"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, ""},
        {"Space presses the focused control", {"PD", "PF"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_SPACE, "press 1;"},
        {"Space has no default", {"PD", "F"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_SPACE, ""},
        {"Tab goes forward", {"PF", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_TAB, "focus 1;"},
        {"Right goes forward", {"PF", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_RIGHT, "focus 1;"},
        {"Down goes forward", {"PF", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_DOWN, "focus 1;"},
        {"Left goes back", {"PF", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_LEFT, "focus -1;"},
        {"Up goes back", {"PF", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_UP, "focus -1;"},
        {"a held control keeps the focus", {"PF", "PH"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_TAB, ""},
        {"a held control keeps the focus from the arrows", {"PFH", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_LEFT, ""},
        {"Enter may press while another is held", {"PFH", "P"}, OS_MSG_KEY_DOWN, OS_DLG_KEY_ENTER, "press 0;"},
        {"other keys do nothing", {"PF", "P"}, OS_MSG_KEY_DOWN, 40, ""},
        {"releasing Enter activates the held control", {"PF", "PH"}, OS_MSG_KEY_UP, OS_DLG_KEY_ENTER, "activate 1;"},
        {"releasing Space too", {"PH"}, OS_MSG_KEY_UP, OS_DLG_KEY_SPACE, "activate 0;"},
        {"releasing Tab does not", {"PH"}, OS_MSG_KEY_UP, OS_DLG_KEY_TAB, ""},
        {"releasing with nothing held", {"PF"}, OS_MSG_KEY_UP, OS_DLG_KEY_ENTER, ""},
        // A click may hold a control that cannot be pressed: the key's release leaves it be.
        {"a held control that cannot be pressed", {"H", "PH"}, OS_MSG_KEY_UP, OS_DLG_KEY_ENTER, ""},
    };
    for (const auto& c : cases) {
        TestKeys keys(c.controls);
        OsInputMsg msg = {};
        msg.kind = c.kind;
        msg.code = c.key;
        EXPECT_TRUE(keys.KeyInput(&msg)) << c.why;
        EXPECT_EQ(keys.done, c.done) << c.why;
    }
}

TEST(OsDlgKeys, OtherRecordsAreLeftToTheWindow) {
    for (uint32_t kind : {OS_MSG_CHAR, OS_MSG_BUTTON_DOWN, OS_MSG_BUTTON_UP, OS_MSG_MOUSE_MOVE, OS_MSG_TIMER}) {
        TestKeys keys({"PFH", "PD"});
        OsInputMsg msg = {};
        msg.kind = kind;
        msg.code = OS_DLG_KEY_ENTER;
        EXPECT_FALSE(keys.KeyInput(&msg)) << kind;
        EXPECT_EQ(keys.done, "") << kind;
    }
}

}  // namespace
