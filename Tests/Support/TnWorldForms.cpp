#include "Tests/Support/TnWorldForms.h"

#include <fstream>

namespace fs = std::filesystem;

// Each screen's children by the names the screens give them; anchors keep the bars at the
// edges and the dialogs in the middle when the window is another size (a centred control's
// position is its middle's offset from its parent's middle).
static const char16_t FORMS[] =
    u"; The stand-ins' interface forms: generated for the tests, laid out on 1024 by 768.\r\n"
    u"[SCREEN]\r\nDefSize=1024,768\r\nRoot=0,0,1024,768,LRTB\r\n"
    u"[UiRoot]\r\nDefSize=1024,768\r\nGame=0,0,1024,768,LRTB\r\n"
    u"BtnMin=951,4,21,21,RT\r\nBtnRestore=975,4,21,21,RT\r\nBtnExit=999,4,21,21,RT\r\n"
    u"GameMenu=0,0,170,160,HV\r\nOptions=0,0,360,300,HV\r\n"
    u"[UiOptions]\r\nDefSize=360,300\r\nTitle=10,10,340,20,LRT\r\n"
    u"[UiPregame]\r\nDefSize=1024,768\r\nDnStat=0,700,400,24,HB\r\n"
    u"[ActFrLogin]\r\nDefSize=1024,768\r\nLogin=0,-40,420,250,HV\r\nEula=0,-40,420,240,HV\r\n"
    u"ValidationError=0,-40,420,240,HV\r\nChooseAccount=0,-40,420,240,HV\r\nRename=0,-40,420,240,HV\r\n"
    u"MatrixCard=0,-40,420,300,HV\r\nPlatformAccountLink=0,-40,420,240,HV\r\n"
    u"HideUi=984,8,32,32,RT\r\nOptionsBtn=884,688,120,30,RB\r\nBottomBar=0,728,1024,40,LRB\r\n"
    u"Motd=20,460,420,220,LB\r\n"
    u"[ActDlgLogin]\r\nDefSize=420,250\r\nLogin=10,10,400,150,LT,0,0\r\nBtnLogin=290,170,120,30,LT,0,0\r\n"
    u"BtnCreate=10,170,200,20,LT,0,0\r\nBtnForgot=10,195,200,20,LT,0,0\r\nBtnNetDiag=10,220,200,20,LT,0,0\r\n"
    u"[ActCtlLogin]\r\nDefSize=400,150\r\nTxtAccount=0,0,400,20,LT,0,0\r\nEditAccount=0,22,400,28,LT,0,0\r\n"
    u"BtnRemember=0,54,400,20,LT,0,0\r\nTxtPassword=0,80,400,20,LT,0,0\r\nEditPassword=0,102,400,28,LT,0,0\r\n"
    u"[ActDlgEula]\r\nDefSize=420,240\r\nTxtTitle=10,10,400,24,LT,0,0\r\nTxtEula=10,40,400,150,LT,0,0\r\n"
    u"BtnAccept=160,200,120,30,LT,0,0\r\nBtnDecline=290,200,120,30,LT,0,0\r\n"
    u"[Motd]\r\nDefSize=420,220\r\nAnnounce=0,0,420,24,LRT\r\nList=0,28,420,192,LRTB\r\n"
    u"[UiCharSelect]\r\nDefSize=1024,768\r\nSelector=0,0,1024,768,LRTB\r\nInfo=24,24,300,150,LT\r\n"
    u"Play=884,708,120,32,RB\r\nPlayNoChar=884,708,120,32,RB\r\nCharCreate=754,708,120,32,RB\r\n"
    u"CharCreateNoChar=754,708,120,32,RB\r\nLogout=20,708,120,32,LB\r\nCharDelete=150,708,120,32,LB\r\n"
    u"EditAcct=280,708,120,32,LB\r\nCharRename=410,708,120,32,LB\r\nStatusOverride=884,668,120,24,RB\r\n"
    u"Sort=804,24,200,24,RT\r\nSlotCount=804,56,200,24,RT\r\n"
    u"[Loading]\r\nDefSize=1024,768\r\nMission=0,40,400,32,HT\r\nServerIp=0,730,400,20,HB\r\n"
    u"[DlgReconnect]\r\nDefSize=400,180\r\nImgIcon=10,10,48,48,LT\r\nTxtMessage=70,10,320,80,LRT\r\n"
    u"TxtTimer=70,96,320,24,LRT\r\nBtnYes=140,140,120,30,RB\r\nBtnNo=270,140,120,30,RB\r\n"
    // The game view's HUD: the chat in the bottom-left corner.
    u"[GmView]\r\nDefSize=1024,768\r\nChat=4,564,440,200,LB\r\n";

// The input settings at the values the game plays with.
static const char16_t INPUT[] =
    u"; The stand-ins' input settings: generated for the tests.\r\n"
    u"GamepadAutorunCancelAngle=45\r\nGamepadCursorAccelerationTime=0.5\r\nGamepadCursorDiameter=40\r\n"
    u"GamepadCursorMaxSnapArea=10000\r\nGamepadCursorOverlaySize=14\r\nGamepadCursorXDeadzone=0.05\r\n"
    u"GamepadCursorYDeadzone=0.05\r\nGamepadFlickThreshold=0.8\r\nGamepadFlickTimeout=0.3\r\n"
    u"TouchSynthMouseDeltaScale=1\r\nGameViewTapHoldTime=0.2\r\nGameViewTapDragDistance=3\r\n";

std::u16string TnWorldFormsText() {
    return FORMS;
}

std::u16string TnWorldInputText() {
    return INPUT;
}

static bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

static std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back((char)(c & 0xFF));
        bytes.push_back((char)(c >> 8));
    }
    return bytes;
}

// A generated ring, white on clear, as an uncompressed 32-bit picture with its rows top first.
static std::string CursorArt() {
    const int size = 40;
    std::string bytes(18, '\0');
    bytes[2] = 2;  // true colour, uncompressed
    bytes[12] = (char)size;
    bytes[14] = (char)size;
    bytes[16] = 32;
    bytes[17] = 0x28;  // 8 alpha bits, top-left origin
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float)x + 0.5f - size / 2.0f, dy = (float)y + 0.5f - size / 2.0f;
            float r2 = dx * dx + dy * dy;
            bool ring = r2 <= 19.0f * 19.0f && r2 >= 15.0f * 15.0f;
            char v = ring ? (char)0xFF : 0;
            bytes += {v, v, v, v};
        }
    return bytes;
}

bool TnWorldWriteForms(const fs::path& folder) {
    bool ok = WriteBytes(folder / "Forms" / "UiForms.ini", Utf16File(FORMS));
    ok = WriteBytes(folder / "Forms" / "UiInput.ini", Utf16File(INPUT)) && ok;
    return WriteBytes(folder / "Art" / "UiGamepadCursor.tga", CursorArt()) && ok;
}
