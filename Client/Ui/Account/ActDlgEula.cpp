#include "Client/Ui/Account/ActDlgEula.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Client/Const/Programmer/ConstEula.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <string.h>

namespace {

constexpr uint32_t TEXT_TITLE = 82;
constexpr uint32_t TEXT_ACCEPT = 83;
constexpr uint32_t TEXT_DECLINE = 84;
constexpr uint32_t STYLE_ACCEPT = 0x44000;
constexpr uint32_t STYLE_DECLINE = 0x42000;
constexpr uint32_t STYLE_TEXT = 0x20000;
constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

class CEulaDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlDefDlgProc; }

    void OnFrameCreate(uintptr_t wparam) override {
        m_territory = (unsigned)*(const uintptr_t*)wparam;
        ASSERT_MSG(m_territory < CONST_EULA_TERRITORIES, "m_territory < TERRITORIES");
        uint32_t frame = ThisFrame();
        uint32_t title = FrameCreate(frame, 0, ACT_DLG_EULA_CHILD_TITLE, CtlTextProc, 0, u"TxtTitle");
        CtlTextSetCodedText(title, TextBuildCoded(TEXT_TITLE));
        FrameSetTextStyle(title, 8);
        FrameCreate(frame, STYLE_TEXT, ACT_DLG_EULA_CHILD_TEXT, CtlTextProc, 0, u"TxtEula");
        Button(STYLE_ACCEPT, ACT_DLG_EULA_CHILD_ACCEPT, TEXT_ACCEPT, u"BtnAccept");
        Button(STYLE_DECLINE, ACT_DLG_EULA_CHILD_DECLINE, TEXT_DECLINE, u"BtnDecline");
        FrameSetForm(frame, u"ActDlgEula");
        FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
        Load();
    }

    void OnFrameDestroy() override { Release(); }

    void OnFrameMsg76(uintptr_t) override {
        Release();
        Load();
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        if (n.childCode != ACT_DLG_EULA_CHILD_ACCEPT && n.childCode != ACT_DLG_EULA_CHILD_DECLINE)
            return;
        FrameEnable(Child(ACT_DLG_EULA_CHILD_ACCEPT), false);
        FrameEnable(Child(ACT_DLG_EULA_CHILD_DECLINE), false);
        if (n.childCode == ACT_DLG_EULA_CHILD_ACCEPT)
            FrameNotify(ThisFrame(), ACT_DLG_EULA_NOTIFY_ACCEPT, m_version, 0);
        else
            FrameNotify(ThisFrame(), ACT_DLG_EULA_NOTIFY_DECLINE, 0, 0);
    }

    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

private:
    void Button(uint32_t style, uint32_t code, uint32_t textId, const char16_t* name) {
        uint32_t button = FrameCreate(ThisFrame(), style, code, UiCtlBtnProc, 0, name);
        FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
    }

    void Load() {
        ASSERT_MSG(!m_text, "!m_text");
        const ConstEulaData* row = ConstEulaGet(m_territory);
        m_version = row ? row->version : 0;
        const char16_t* path = ActDlgEulaFile(m_territory, TextGetLanguage());
        unsigned chars = 0;
        bool loaded = path && ActDlgEulaLoad(path, &m_text, &chars);
        CtlTextSetText(Child(ACT_DLG_EULA_CHILD_TEXT), loaded ? m_text : u"");
        // Without the text there is nothing to agree to: only declining is left.
        FrameEnable(Child(ACT_DLG_EULA_CHILD_ACCEPT), loaded);
    }

    void Release() {
        if (m_text)
            MemFree(m_text);
        m_text = nullptr;
    }

    unsigned m_territory = 0;
    uint32_t m_version = 0;
    char16_t* m_text = nullptr;
};

}  // namespace

const char16_t* ActDlgEulaFile(unsigned territory, uint32_t language) {
    const ConstEulaData* row = territory < CONST_EULA_TERRITORIES ? ConstEulaGet(territory) : nullptr;
    if (!row)
        return nullptr;
    return row->files[language < CONST_EULA_LANGUAGES ? language : 0];
}

bool ActDlgEulaLoad(const char16_t* path, char16_t** text, unsigned* chars) {
    *text = nullptr;
    *chars = 0;
    uint32_t error = 0;
    HFile file = FileOpenPath(path, FILE_OPEN_READ, &error);
    if (!file) {
        LogWriteW(LOG_TYPE_ERROR, u"Licence agreement %s could not be opened (%u)", path, error);
        return false;
    }
    uint32_t bytes = 0;
    char16_t* data = FileReadText(file, &bytes);
    unsigned count = data ? bytes / sizeof(char16_t) : 0;
    const char16_t* from = data;
    while (count && from[0] == BYTE_ORDER_MARK) {
        ++from;
        --count;
    }
    while (count && !from[count - 1])
        --count;
    if (count) {
        *text = (char16_t*)MEM_ALLOC((count + 1) * sizeof(char16_t), 0);
        memcpy(*text, from, count * sizeof(char16_t));
        (*text)[count] = 0;
        *chars = count;
    } else {
        LogWriteW(LOG_TYPE_ERROR, u"Licence agreement %s holds no text", path);
    }
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    return count != 0;
}

uint32_t ActDlgEulaProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CEulaDlg>(hdr, wparam, lparam);
}
