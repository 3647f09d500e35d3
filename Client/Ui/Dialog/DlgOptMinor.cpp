#include "Client/Ui/Dialog/DlgOptMinor.h"

#include "Client/Ui/Dialog/DlgOptControls.h"
#include "Client/Ui/Dialog/DlgOptPage.h"

namespace {

constexpr int32_t HEADER_TEXT_STYLE = 8;

template <uint32_t HEADER_TEXT>
class CMinorPage : public CDlgOptPage<CMinorPage<HEADER_TEXT>> {
public:
    CMinorPage() : CDlgOptPage<CMinorPage<HEADER_TEXT>>(1) {}

    void OnCreate(uintptr_t) {
        FrameRegisterMessage(this->ThisFrame(), FRAME_MSG_LANGUAGE);
        DlgOptText(this->ThisFrame(), DLG_OPT_MINOR_CHILD_HEADER, HEADER_TEXT, u"TxtHeader", 0, HEADER_TEXT_STYLE);
        Arrange();
    }

    void Arrange() {
        this->m_layout.BeginColumn(Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_TOP, true)->SetMargins({8, 8, 8, 8});
        this->m_layout.AddFrame(DLG_OPT_MINOR_CHILD_HEADER, Ui::CLayout::PLACE_LEFT, Ui::CLayout::PLACE_TOP, true);
        this->m_layout.End();
    }
};

}  // namespace

// The pages' tab texts serve as their headings.
uint32_t DlgOptCustomizeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CMinorPage<38698>>(hdr, wparam, lparam);
}
