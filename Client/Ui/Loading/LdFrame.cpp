#include "Client/Ui/Loading/LdFrame.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnTrack.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlProgress.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlUtils.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapMissionBounds.h"
#include "Engine/Text/Text.h"

namespace {

enum : uint32_t {
    FLAG_MAP_VIEW = 1,
    FLAG_FADING = 2,
};

// Device-mode metric 3 holds 60 for as long as the screen is up.
constexpr uint32_t METRIC_LOADING = 3;
constexpr uint32_t METRIC_LOADING_VALUE = 60;
constexpr uint32_t METRIC_CAPS = 19;
constexpr uint32_t CAP_READ_BACK = 0x100000;
constexpr uint32_t METRIC_SCREEN_WIDTH = 10;
constexpr uint32_t METRIC_SCREEN_HEIGHT = 11;

constexpr uint32_t REFRESH_MS = 100;
constexpr float FADE_SECONDS = 1.5f;
constexpr unsigned SNAPSHOT_MAX = 1024;
// The still's camera: 75 degrees across the diagonal, as far as the map reaches.
constexpr float SNAPSHOT_FOV = 1.308997f;
constexpr float SNAPSHOT_DEPTH = 48000.0f;

constexpr uint32_t BAND_FILE_ID = 205453;
constexpr uint32_t MATERIAL_FLAGS = 0x20003E0;

enum : uint32_t {
    TEXT_STAGE_0 = 680,
    TEXT_KB = 681,
    TEXT_MB = 682,
    TEXT_STAGE_3 = 683,
    TEXT_STAGE_4 = 684,
    TEXT_STAGE_5 = 685,
    TEXT_FILES = 686,
    TEXT_FILES_UNKNOWN = 1,
    TEXT_ADDRESS = 8,
};

const uint32_t PICTURES[LD_FRAME_PICTURES] = {
    134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522, 164516, 164520, 164518, 205497, 205495,
    205491, 205493, 205499, 283969, 283975, 283971, 283973, 293929, 337363, 337357, 337361, 337359, 369352,
};

unsigned s_count;
uint32_t s_frame;
uint32_t s_flags;
LdFrameInfo s_info;
uint32_t s_savedMetric;
bool s_metricSaved;
uint32_t s_lastStamp;
uint32_t s_lastMs;
bool s_shownOnce;  // the first figures show at once
LdFrameAddressSource s_addressSource;
LdFrameProgressSource s_progressSource = DownloadGetProgress;

// Textures are made only on an interactive context; without one (a headless run) the screen
// keeps its texts and leaves out its pictures and bar.
bool CanMakeTextures() { return PropIsInteractive(); }
// The mode metrics and the snapshot need a device with a mode.
bool HaveDevice() { return GrDeviceGetDefaultId() != DDI_INVALID_ID && GrDeviceGetMode(nullptr) != GR_MODES; }

// A server's map id names a row of the map table, or none.
const ConstMissionClientData* MapRow(uint32_t mapId) {
    if (mapId >= MISSIONS)
        return nullptr;
    return ConstMissionFindClientData(mapId);
}

HGrMaterial OneLayerMaterial(HGrTexture texture, uint32_t layerFlags) {
    const uint32_t op = GR_TEXOP_BLEND;
    return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
}

HGrTexture FileTexture(uint32_t fileId, uint32_t flags) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    return GrTextureCreateFromFile(path, flags);
}

// Draws one frame of the current map from its preview camera, reads it back and makes a
// texture of it, scaled to at most 1024 a side.
HGrTexture SnapshotTexture(unsigned width, unsigned height, const Vec3& eye, const Vec3& target) {
    const Vec3 up = {0, 0, -1};
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, SNAPSHOT_FOV, SNAPSHOT_DEPTH, (float)width / (float)height,
                           GR_PERSPECTIVE_DIAGONAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    MapDrawFrame(eye, target, up, nullptr);
    Coord2u screen = {width, height};
    Coord2u size = LdFrameSnapshotSize(width, height);
    void** shot = GrImageCreate(0, screen, 1, nullptr);
    void** scaled = GrImageCreate(0, size, 1, nullptr);
    if (!shot || !scaled) {
        if (shot)
            GrImageFree(shot);
        if (scaled)
            GrImageFree(scaled);
        return nullptr;
    }
    GrDeviceFlush(nullptr);
    const uint32_t readSize[2] = {width, height};
    GrDeviceReadPixels(nullptr, 0, readSize, shot[0]);
    GrImageScale(scaled[0], nullptr, 0, size, shot[0], nullptr, 0, screen, 1.0f);
    HGrTexture texture = GrTextureCreate(scaled, 0, size, 1, 0x30);
    GrImageFree(shot);
    GrImageFree(scaled);
    return texture;
}

void BuildPicture(uint32_t frame) {
    if (uint32_t old = FrameGetChild(frame, LD_FRAME_CHILD_PICTURE))
        FrameDestroy(old);
    uint32_t picture = FrameCreate(frame, 0x2080, LD_FRAME_CHILD_PICTURE, CtlImgProc, 0, nullptr);
    FrameSetLayer(picture, -1);
    FrameSetInterfaceElement(picture, false);
    if (!CanMakeTextures())
        return;

    HGrTexture texture = nullptr;
    CtlImgTexture img = {};
    if (s_info.mapId != LD_FRAME_NO_SNAPSHOT_MAP && s_info.snapshot) {
        // A snapshot of a map that is not there would show nothing; the picture does instead.
        Vec3 eye, target;
        if (!MapGetMissionBounds(&eye, &target)) {
            LogWrite(LOG_TYPE_ERROR, "LdFrame: a snapshot of map %u asked for without a loaded map", s_info.mapId);
        } else if (HaveDevice() && (GrDeviceGetMetric(nullptr, METRIC_CAPS) & CAP_READ_BACK) &&
                   GrDeviceGetMetric(nullptr, METRIC_SCREEN_WIDTH) &&
                   GrDeviceGetMetric(nullptr, METRIC_SCREEN_HEIGHT)) {
            unsigned width = GrDeviceGetMetric(nullptr, METRIC_SCREEN_WIDTH);
            unsigned height = GrDeviceGetMetric(nullptr, METRIC_SCREEN_HEIGHT);
            AvDisableDraw();
            texture = SnapshotTexture(width, height, eye, target);
            AvEnableDraw();
            img = {nullptr, {1, 1}, {0, 0}, {(float)width, (float)height}};
        }
    }
    if (!texture) {
        texture = FileTexture(LdFramePictureFileId(s_info.mapId), 0x10);
        // Half a texel of a 1024 x 512 texture inside each edge.
        img = {nullptr, {1 - 1.0f / 1024, 1 - 1.0f / 512}, {0.5f / 1024, 0.5f / 512}, {1024, 768}};
    }
    if (!texture)
        return;
    img.material = OneLayerMaterial(texture, 0x20612);
    HandleClose(texture);
    if (!img.material)
        return;
    FrameSendMessage(picture, CTL_IMG_MSG_SET_TEXTURE, (uintptr_t)&img, 0);
    HandleClose(img.material);
}

uint32_t BackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CREATE) {
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
    } else if (hdr.msgId == FRAME_MSG_BUILD_CONTENT && CanMakeTextures()) {
        FrameBox rect = FrameGetClientRect(hdr.frameId);
        UiArtAddBackdrop(hdr.frameId, {rect.x1 - rect.x0, rect.y1 - rect.y0}, 0);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// Encoded here rather than built: the texts are checked when they are decoded for showing.
const char16_t* Encode(TArray<char16_t>* buffer, uint32_t textId) {
    buffer->Clear();
    TextEncodeString(buffer, textId);
    buffer->Add(0);
    return buffer->Ptr();
}

uint32_t MakeText(uint32_t frame, uint32_t style, uint32_t code, const char16_t* coded, const char16_t* name,
                  int32_t layer) {
    uint32_t text = FrameCreate(frame, style, code, CtlTextProc, (uintptr_t)coded, name);
    FrameSetLayer(text, layer);
    return text;
}

void BuildMapView(uint32_t frame) {
    const ConstMissionClientData* row = MapRow(s_info.mapId);
    TArray<char16_t> buffer;
    uint32_t name = MakeText(frame, 0x24000, LD_FRAME_CHILD_MAP_NAME, row ? Encode(&buffer, row->name) : nullptr,
                             u"Mission", 1);
    FrameSetTextStyle(name, 8);
    const uint32_t white = 0xFFFFFFFF;
    FrameSendMessage(name, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&white, 0);

    if (CanMakeTextures()) {
        uint32_t bar = FrameCreate(frame, 0x2100, LD_FRAME_CHILD_PROGRESS, UiCtlProgressActionProc, 0, nullptr);
        FrameSetLayer(bar, 1);
        FrameSendMessage(bar, UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 1, 0);
    }

    for (uint32_t code : {LD_FRAME_CHILD_PROGRESS_TEXT, LD_FRAME_CHILD_FILES_TEXT}) {
        uint32_t text = MakeText(frame, code == LD_FRAME_CHILD_PROGRESS_TEXT ? 0x80100 : 0x8100, code,
                                 Encode(&buffer, TEXT_STAGE_0), nullptr, 1);
        FrameSendMsg90Int(text, 8);
    }
    FrameCreate(frame, 0x80, LD_FRAME_CHILD_BACKDROP, BackdropProc, 0, nullptr);

    uint32_t band = FrameCreate(frame, 0x100, LD_FRAME_CHILD_BAND, CtlImgProc, 0, nullptr);
    if (CanMakeTextures()) {
        HGrTexture texture = FileTexture(BAND_FILE_ID, 0x30);
        if (texture) {
            CtlImgTexture img = {OneLayerMaterial(texture, 0x112), {1, 1}, {0, 0}, {8, 32}};
            HandleClose(texture);
            if (img.material) {
                FrameSendMessage(band, CTL_IMG_MSG_SET_TEXTURE, (uintptr_t)&img, 0);
                HandleClose(img.material);
            }
        }
    }
    FrameSetForm(frame, u"Loading");
}

void SetModeMetric(uint32_t value) {
    GrDeviceSetModeMetric(nullptr, 0, METRIC_LOADING, value);
    GrDeviceSetModeMetric(nullptr, 2, METRIC_LOADING, value);
}

void ShowAddress(uint32_t frame) {
    uint32_t server = FrameGetChild(frame, LD_FRAME_CHILD_SERVER);
    if (!server || FrameIsShown(server) || !s_addressSource)
        return;
    NetAddr addr = {};
    if (!s_addressSource(&addr))
        return;
    char16_t text[32];
    AddrToString(&addr, text, 32, ADDR_FORMAT_HOST);
    CtlTextSetCodedText(server, TextBuildCodedArgs(TEXT_ADDRESS, {{TEXT_PARAM_STR1, text}}));
    FrameShow(server, true);
}

void SetText(uint32_t frame, uint32_t code, const LdProgressText& text) {
    TextArg args[3] = {
        {TEXT_PARAM_NUM1, text.args[0]}, {TEXT_PARAM_NUM2, text.args[1]}, {TEXT_PARAM_NUM3, text.args[2]}};
    TArray<char16_t> coded;
    TextEncodeString(&coded, text.textId, args, text.argCount);
    coded.Add(0);
    CtlTextSetCodedText(FrameGetChild(frame, code), coded.Ptr());
}

void Layout(uint32_t frame, float width, float height) {
    uint32_t bar = FrameGetChild(frame, LD_FRAME_CHILD_PROGRESS);
    uint32_t text = FrameGetChild(frame, LD_FRAME_CHILD_PROGRESS_TEXT);
    uint32_t files = FrameGetChild(frame, LD_FRAME_CHILD_FILES_TEXT);
    if (bar && text && files) {
        Vec2 barSize = FrameMeasure(bar, {width * 0.8f, 0});
        float x = (width - barSize.x) * 0.5f;
        float y = height * (1.0f / 48);
        FrameSetRect(bar, {x, y}, barSize);
        float below = y + barSize.y + 4;
        Vec2 textSize = FrameMeasure(text, {width, height});
        Vec2 filesSize = FrameMeasure(files, {width, height});
        FrameSetRect(text, {x, below}, textSize);
        // Right-aligned under the bar when it clears the progress text, else not at all.
        bool fits = LdFrameFilesTextFits(x, barSize.x, textSize.x, filesSize.x);
        if (fits)
            FrameSetRect(files, {x + barSize.x - filesSize.x, below}, filesSize);
        FrameShow(files, fits);
    }
    if (uint32_t band = FrameGetChild(frame, LD_FRAME_CHILD_BAND))
        FrameSetRect(band, {0, 0}, {width, height * (100.0f / 768)});
}

}  // namespace

LdProgressText LdFrameProgressText(unsigned stage, uint64_t bytes, uint32_t bytesPerSecond) {
    switch (stage) {
    case 0:
        return {TEXT_STAGE_0, 0, {}};
    case 2: {
        uint64_t kb = bytes / 1024;
        uint32_t rateKb = (uint32_t)(((uint64_t)bytesPerSecond + 512) / 1024);
        if (kb < 1000)
            return {TEXT_KB, 2, {(uint32_t)kb, rateKb, 0}};
        return {TEXT_MB, 3, {(uint32_t)(kb / 1000), (uint32_t)((kb / 100) % 10), rateKb}};
    }
    case 3:
        return {TEXT_STAGE_3, 0, {}};
    case 4:
        return {TEXT_STAGE_4, 0, {}};
    case 5:
        return {TEXT_STAGE_5, 0, {}};
    default:
        ASSERT_SWITCH(stage);
        return {TEXT_STAGE_0, 0, {}};
    }
}

uint32_t LdFramePictureFileId(uint32_t mapId) {
    const ConstMissionClientData* row = MapRow(mapId);
    if (!row) {
        LogWrite(LOG_TYPE_ERROR, "LdFrame: map id %u names no map; showing the first picture", mapId);
        return PICTURES[0];
    }
    return LdFramePictureForNumber(row->region);
}

uint32_t LdFramePictureForNumber(uint32_t number) { return PICTURES[number < LD_FRAME_PICTURES ? number : 0]; }

Coord2u LdFrameSnapshotSize(unsigned width, unsigned height) {
    auto side = [](unsigned n) {
        unsigned p = 1;
        while (p < n && p < SNAPSHOT_MAX)
            p <<= 1;
        return p;
    };
    return {side(width), side(height)};
}

bool LdFrameFilesTextFits(float x, float barWidth, float textWidth, float filesWidth) {
    return x + barWidth - filesWidth >= x + textWidth;
}

void ILdFrameTick(const DownloadProgress& progress, uint32_t nowMs) {
    if (!s_frame || (s_flags & FLAG_FADING))
        return;
    ShowAddress(s_frame);
    if ((s_shownOnce && (int32_t)(nowMs - s_lastMs) < (int32_t)REFRESH_MS) || progress.changeCode == s_lastStamp)
        return;
    s_lastStamp = progress.changeCode;
    s_lastMs = nowMs;
    s_shownOnce = true;
    if (uint32_t bar = FrameGetChild(s_frame, LD_FRAME_CHILD_PROGRESS))
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_PERCENT, progress.percent, 0);
    SetText(s_frame, LD_FRAME_CHILD_PROGRESS_TEXT, LdFrameProgressText(progress.kind, progress.bytes, progress.rate));
    if (progress.filesRemaining == UINT32_MAX)
        SetText(s_frame, LD_FRAME_CHILD_FILES_TEXT, {TEXT_FILES_UNKNOWN, 0, {}});
    else
        SetText(s_frame, LD_FRAME_CHILD_FILES_TEXT, {TEXT_FILES, 1, {progress.filesRemaining, 0, 0}});
}

uint32_t LdFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!s_count++, "!count++");
        const LdFrameInfo* info = *(const LdFrameInfo* const*)wparam;
        ASSERT_MSG(info, "msg.createParam");
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        s_metricSaved = HaveDevice();
        if (s_metricSaved) {
            s_savedMetric = GrDeviceGetModeMetric(nullptr, 2, METRIC_LOADING);
            SetModeMetric(METRIC_LOADING_VALUE);
        }
        uint32_t server = MakeText(hdr.frameId, FRAME_STYLE_HIDDEN, LD_FRAME_CHILD_SERVER, nullptr, u"ServerIp", 2);
        const uint32_t grey = 0xFF7F7F7F;
        FrameSendMessage(server, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&grey, 0);
        FrameSetTextStyle(server, 2);
        s_frame = hdr.frameId;
        s_flags = FLAG_MAP_VIEW;
        s_info = *info;
        if (s_info.mapId >= MISSIONS)
            LogWrite(LOG_TYPE_ERROR, "LdFrame: loading information for map id %u, which names no map", s_info.mapId);
        BuildPicture(hdr.frameId);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        DownloadDiscardRequests();
        DownloadRequestManifest();
        s_lastStamp = 0;
        s_lastMs = TimeGetMs();
        s_shownOnce = false;
        DownloadTrackBegin(info->trackFlag != 0, true);
        BuildMapView(hdr.frameId);
        break;
    }
    case FRAME_MSG_DESTROY:
        ASSERT_MSG(s_count && !--s_count, "!--count");
        if (s_metricSaved && HaveDevice())
            SetModeMetric(s_savedMetric);
        s_metricSaved = false;
        DownloadTrackEnd();
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        s_frame = 0;
        s_flags = 0;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Layout(hdr.frameId, msg.clientWidth, msg.clientHeight);
        break;
    }
    case FRAME_MSG_FRAME_TIME: {
        if (s_flags & FLAG_FADING)
            return 0;
        DownloadProgress progress;
        s_progressSource(&progress);
        ILdFrameTick(progress, TimeGetMs());
        return 0;
    }
    case LD_FRAME_MSG_FADE_OUT:
        s_flags |= FLAG_FADING;
        // The frame stays, transparent, until its parent goes: the parent decides when.
        FrameFade(hdr.frameId, FADE_SECONDS, 1.0f, 0.0f, 0);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

bool LdFrameGetInfo(LdFrameInfo* info) {
    if (!s_frame)
        return false;
    *info = s_info;
    return true;
}

uint32_t LdFrameGetFrame() { return s_frame; }

void LdFrameSetAddressSource(LdFrameAddressSource source) { s_addressSource = source; }

void LdFrameSetProgressSource(LdFrameProgressSource source) {
    s_progressSource = source ? source : DownloadGetProgress;
}
