#include "Client/Ui/Game/Controls/GmCtlItemImage.h"

#include "Base/Rtl/Handle.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/UiIcon.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace {

constexpr uint32_t MATERIAL_FLAGS = 0x20003e0;

class CItemImage : public CCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) { *create.baseProc = CtlImgProc; }

    void OnCreate(uintptr_t param) {
        if (const uint32_t* words = (const uint32_t*)param) {
            m_content.kind = words[0];
            m_content.item = words[2];
            m_content.type = words[3];
        }
        Show();
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        switch (hdr.msgId) {
        case GM_CTL_ITEM_IMAGE_MSG_GET_ITEM: *result = m_shown; return true;
        case GM_CTL_ITEM_IMAGE_MSG_SET_CONTENT:
            if (const GmCtlItemImageContent* c = (const GmCtlItemImageContent*)wparam)
                m_content = *c;
            Show();
            return true;
        case GM_CTL_ITEM_IMAGE_MSG_REDRAW: Show(); return true;
        default: return false;
        }
    }

private:
    // An item the client does not know (or no more) shows nothing.
    void Show() {
        uint32_t item = m_content.item && ItemCliValidate(m_content.item) ? m_content.item : 0;
        m_shown = item;
        HGrMaterial material = nullptr;
        if (item) {
            if (HGrTexture texture = UiIconGetItem(item)) {
                const uint32_t op = 7, layerFlags = 0;
                material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
                HandleClose(texture);
            }
        }
        CtlImgSetTexture(ThisFrame(), material, Vec2{1, 1}, Vec2{1, 1}, Vec2{0, 0});
        if (material)
            HandleClose(material);
    }

    GmCtlItemImageContent m_content = {};
    uint32_t m_shown = 0;
};

}  // namespace

uint32_t GmCtlItemImageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CItemImage>(hdr, wparam, lparam);
}
