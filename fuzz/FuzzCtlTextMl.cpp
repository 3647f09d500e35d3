// Decoded texts from string files and servers read as mark-up: any 16-bit characters laid
// out by the multi-line mark-up text control in any width, with and without anchors
// extracted, single lines and a list of image names, and by the bare mark-up engine with
// images to place. Nothing may stop the program, and the engine always comes to an end.
// Input: styles (1 byte), width (1 byte), then the text as little-endian 16-bit words.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextFileLoader.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

constexpr size_t HEADER_BYTES = 2;
constexpr uint32_t STYLES[] = {CTL_TEXT_ML_STYLE_SINGLE_LINE, CTL_TEXT_ML_STYLE_EXTRACT_ANCHORS,
                               CTL_TEXT_ML_STYLE_ANCHOR_ON_PRESS};

// A string file that never arrives: the control's own decode stays pending, and the input
// is handed over as its answer.
class CAbsentFiles : public CTextFileLoader {
public:
    uint32_t GetArchiveFileId(const char16_t*) override { return 1000; }
    void* Open(const char16_t*) override { return nullptr; }
    bool IsReadDone(void*) override { return false; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = 0;
        return nullptr;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}
};

static PropContext* s_context;

static void Finish() {
    IFrameDestroyRoot();
    IFrameReleaseIds();
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t s_root = [] {
        s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(s_context);
        atexit(Finish);
        IFrameSetUnitsPerPixel(1);
        FrameFontRegister(0, 0, 0, 0, {18, 21}, 0, nullptr, nullptr, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFFFFFFF, u"big");
        FrameRegisterTextStyle(1, 0, 0, 0xFF808080, u"dim");
        static CAbsentFiles s_files;
        TextSetDownloadFunc([](uint32_t) {}, 16);
        TextSetFileLoader(&s_files);
        static char16_t s_path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(s_path, 1000);
        const char16_t* paths[] = {s_path};
        TextSetLanguageFiles(0, 1, paths);
        TextSetLanguage(0);
        return IFrameGetId(IFrameCreateRoot());
    }();
    if (size < HEADER_BYTES)
        return 0;
    uint32_t style = 0;
    for (unsigned i = 0; i < std::size(STYLES); ++i)
        if (data[0] & 1u << i)
            style |= STYLES[i];
    const float width = (float)data[1] * 2;
    std::vector<char16_t> text;
    for (size_t i = HEADER_BYTES; i + 1 < size && text.size() < 4096; i += 2) {
        const char16_t c = (char16_t)(data[i] | data[i + 1] << 8);
        if (c)
            text.push_back(c);
    }
    text.push_back(0);

    const uint32_t ml = FrameCreate(s_root, style, 0, CtlTextMlProc, 0, nullptr);
    FrameSetRect(ml, {0, 0}, {width, 300});
    const char16_t* names[] = {u"none-0.tga", u"none-1.tga"};
    const CtlTextMlImages images = {TextBuildCoded(0), data[0] & 8 ? 2u : 0u, names};
    FrameSendMessage(ml, CTL_TEXT_ML_MSG_SET_CODED_TEXT_IMAGES, (uintptr_t)&images, 0);
    const FrameTextDecoded decoded = {0, text.data()};
    IFrameSendMessage(IFrameGet(ml), FRAME_MSG_TEXT_DECODED, (uintptr_t)&decoded, 0);
    FrameLayoutPass();
    Vec2 measured = {-1, -1};
    FrameMeasureMsg measure = {width, FRAME_MEASURE_UNBOUNDED, &measured};
    IFrameSendMessage(IFrameGet(ml), FRAME_MSG_MEASURE, (uintptr_t)&measure, 0);
    Check(measured.x >= 0 && measured.y >= 0);
    FrameContentTick(0);
    char16_t anchor[64];
    CtlTextMlGetAnchorText(ml, 1, anchor, 64);
    FrameDestroy(ml);

    // The engine alone, with three images to place.
    TArray<HGrMaterial> materials;
    for (int i = 0; i < 3; ++i)
        materials.Add(nullptr);
    const float rect[4] = {0, 0, width, 2000};
    // Every snippet lies inside the text.
    struct Span {
        const char16_t* begin;
        const char16_t* end;
    } span = {text.data(), text.data() + text.size() - 1};
    const Vec2 laid = ICtlTextMlMarkup(
        s_root, text.data(), rect, style, &materials,
        [](uintptr_t user, const ICtlTextMlPiece& piece) {
            const Span& s = *(const Span*)user;
            Check(piece.image || (piece.text >= s.begin && piece.text + piece.count <= s.end));
        },
        (uintptr_t)&span);
    Check(laid.x >= 0 && laid.y >= 0);
    IFrameReleaseIds();
    return 0;
}
