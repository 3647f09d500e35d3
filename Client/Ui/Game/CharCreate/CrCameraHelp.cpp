#include "Client/Ui/Game/CharCreate/CrCameraHelp.h"

#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"

namespace {

constexpr float IMAGE_WIDTH = 64, IMAGE_HEIGHT = 128;

// The picture's art is game data; the image control stays empty without it.
class CCameraHelp : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        FrameCreate(frame, 0, CR_CAMERA_HELP_CHILD_TEXT, CtlTextProc, (uintptr_t)TextBuildCoded(CR_CAMERA_HELP_TEXT),
                    u"TxtHelp");
        uint32_t image = FrameCreate(frame, 0, CR_CAMERA_HELP_CHILD_IMAGE, CtlImgProc, 0, u"ImgHelp");
        FrameSetRect(image, Vec2{0, 0}, Vec2{IMAGE_WIDTH, IMAGE_HEIGHT});
        FrameSetForm(frame, u"CharCreate-CameraHelp");
    }
};

}  // namespace

uint32_t CrCameraHelpProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CCameraHelp>(hdr, wparam, lparam);
}
