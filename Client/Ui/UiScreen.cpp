#include "Client/Ui/UiScreen.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvPrefs.h"
#include "Client/Comm/CommCli.h"
#include "Client/Param/Param.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapPref.h"
#include "Engine/Model/ModelLod.h"
#include "Engine/Text/Text.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int QUALITY_FULL = 3;
constexpr uint32_t SHADOWS_AT_LEAST = 3;
const uint32_t MODES[] = {GR_MODE_FULL_SCREEN, GR_MODE_WINDOWED};
// A name taken between the search and the write moves the shot on; this many times at most.
constexpr unsigned WRITE_TRIES = 8;

bool s_waitComplete;
bool s_interfaceHidden;
int s_savedReflections;
int s_savedTexQuality;
uint32_t s_savedShadows;
uint32_t s_savedTextureDetail[2];
void (*s_beforeWrite)(const char16_t* path);

void Report(uint32_t textId, const char16_t* path) {
    const char16_t* text = path ? TextBuildCodedArgs(textId, {{TEXT_PARAM_STR1, path}}) : TextBuildCoded(textId);
    CommCliShowText(COMM_CHANNEL_NOTICE, text);
}

// The pictures folder from the user's folder settings: XDG_PICTURES_DIR="$HOME/..." or
// an absolute path.
bool PicturesFromSettings(const char* home, char* sys, unsigned bytes) {
    const char* config = getenv("XDG_CONFIG_HOME");
    char file[1024];
    if (config && config[0] == '/')
        snprintf(file, sizeof(file), "%s/user-dirs.dirs", config);
    else
        snprintf(file, sizeof(file), "%s/.config/user-dirs.dirs", home);
    FILE* in = fopen(file, "re");
    if (!in)
        return false;
    bool found = false;
    char line[1024];
    static const char key[] = "XDG_PICTURES_DIR=\"";
    while (!found && fgets(line, sizeof(line), in)) {
        if (strncmp(line, key, sizeof(key) - 1))
            continue;
        char* value = line + sizeof(key) - 1;
        char* end = strchr(value, '"');
        if (!end)
            break;
        *end = 0;
        if (!strncmp(value, "$HOME/", 6))
            found = snprintf(sys, bytes, "%s/%s", home, value + 6) < (int)bytes;
        else if (value[0] == '/')
            found = snprintf(sys, bytes, "%s", value) < (int)bytes;
    }
    fclose(in);
    return found;
}

// The number a found name "tnNNN.ext" carries, 0 for none.
unsigned NumberOf(const char16_t* path) {
    const char16_t* name = PathFindFileName(path);
    const char16_t* dot = PathFindExtension(name);
    if (dot - name < 3)
        return 0;
    const char16_t* digits = dot - 3;
    for (unsigned i = 0; i < 3; ++i)
        if (digits[i] < u'0' || digits[i] > u'9')
            return 0;
    return (unsigned)(digits[0] - u'0') * 100 + (unsigned)(digits[1] - u'0') * 10 + (unsigned)(digits[2] - u'0');
}

// 0 written; EEXIST when the name is taken; another error number when it cannot be written.
int WriteExclusive(const char16_t* path, const TArray<uint8_t>& bytes) {
    char sys[1024];
    if (!OsPathToSystem(sys, sizeof(sys), path))
        return ENAMETOOLONG;
    int fd = open(sys, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    size_t done = 0;
    while (done < bytes.Count()) {
        ssize_t wrote = write(fd, bytes.Ptr() + done, bytes.Count() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            int err = wrote < 0 ? errno : EIO;
            close(fd);
            unlink(sys);
            return err;
        }
        done += (size_t)wrote;
    }
    if (close(fd)) {
        int err = errno;
        unlink(sys);
        return err;
    }
    return 0;
}

void SetExtension(char16_t* path, const char16_t* extension) {
    char16_t* dot = (char16_t*)PathFindExtension(path);
    StrCopy(dot, extension, (unsigned)(MAX_PATH - (dot - path)));
}

// Encodes the picture by the path's extension and writes it under a free number: true with
// the path it went to.
bool Save(char16_t* path, const void* const* slots, unsigned format, const Coord2u& dims) {
    TArray<uint8_t> bytes;
    if (!GrImageSaveToMemory(&bytes, path, slots, nullptr, format, dims, 1))
        return false;
    char16_t extension[8];
    StrCopy(extension, PathFindExtension(path), 8);
    for (unsigned attempt = 0; attempt < WRITE_TRIES; ++attempt) {
        if (s_beforeWrite)
            s_beforeWrite(path);
        int err = WriteExclusive(path, bytes);
        if (!err)
            return true;
        if (err != EEXIST) {
            LogWrite(LOG_TYPE_ERROR, "Screenshot: cannot write the file (error %d).", err);
            return false;
        }
        // Someone made a file of that name since the search: the next free number.
        if (!UiScreenshotPath(MAX_PATH, path))
            return false;
        SetExtension(path, extension);
    }
    return false;
}

void Write() {
    char16_t path[MAX_PATH];
    if (!UiScreenshotPath(MAX_PATH, path)) {
        Report(UI_SCREENSHOT_TEXT_FAILED, nullptr);
        return;
    }
    uint32_t mode = GrDeviceGetMode(nullptr);
    uint32_t width = mode < GR_MODES ? GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH) : 0;
    uint32_t height = mode < GR_MODES ? GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT) : 0;
    if (!width || !height)
        return;
    Coord2u dims = {width, height};
    void** picture = GrImageCreate(GR_FORMAT_XRGB_8888, dims, 1, nullptr);
    if (!picture) {
        Report(UI_SCREENSHOT_TEXT_FAILED, nullptr);
        return;
    }
    const uint32_t size[2] = {width, height};
    GrDeviceReadPixels(nullptr, GR_FORMAT_XRGB_8888, size, picture[0]);
    bool saved = false;
    if (!ParamGetFlag(PARAM_BMP))
        saved = Save(path, picture, GR_FORMAT_XRGB_8888, dims);
    if (!saved) {
        SetExtension(path, u".bmp");
        void** rgb = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
        saved = rgb && GrImageBlt(rgb, nullptr, GR_FORMAT_RGB_888, picture, nullptr, GR_FORMAT_XRGB_8888, dims, 1, 0) &&
                Save(path, rgb, GR_FORMAT_RGB_888, dims);
        if (rgb)
            GrImageFree(rgb);
    }
    GrImageFree(picture);
    // A bitmap that cannot be written either is reported as every other failure.
    if (saved) {
        char sys[1024];
        char16_t shown[MAX_PATH];
        bool converted = OsPathToSystem(sys, sizeof(sys), path) && StrUtf8ToUtf16(shown, MAX_PATH, sys);
        Report(UI_SCREENSHOT_TEXT_SAVED, converted ? shown : path);
    } else {
        Report(UI_SCREENSHOT_TEXT_FAILED, nullptr);
    }
}

void Restore() {
    if (s_interfaceHidden) {
        FrameShowInterface(true);
        AvEnableDraw();
        s_interfaceHidden = false;
    }
    FrameShowCursor(true);
    ModelSuppressImpostors(false);
    MapSetPref(MAP_PREF_TEX_QUALITY, s_savedTexQuality);
    MapSetPref(MAP_PREF_REFLECTIONS, s_savedReflections);
    AvPrefsSet(AV_PREF_SHADOW_QUALITY, s_savedShadows);
    if (GrDeviceExists())
        for (unsigned i = 0; i < 2; ++i)
            GrDeviceSetModeMetric(nullptr, MODES[i], UI_SCREENSHOT_METRIC_TEXTURE_DETAIL, s_savedTextureDetail[i]);
}

}  // namespace

void UiScreenshotBegin(bool includeInterface) {
    if (s_waitComplete)
        return;
    s_interfaceHidden = !includeInterface;
    if (s_interfaceHidden) {
        FrameShowInterface(false);
        AvDisableDraw();
    }
    FrameShowCursor(false);
    ModelSuppressImpostors(true);
    s_savedReflections = MapGetPref(MAP_PREF_REFLECTIONS);
    s_savedShadows = AvPrefsGet(AV_PREF_SHADOW_QUALITY);
    s_savedTexQuality = MapGetPref(MAP_PREF_TEX_QUALITY);
    bool device = GrDeviceExists();
    for (unsigned i = 0; i < 2; ++i) {
        s_savedTextureDetail[i] =
            device ? GrDeviceGetModeMetric(nullptr, MODES[i], UI_SCREENSHOT_METRIC_TEXTURE_DETAIL) : 0;
        if (device)
            GrDeviceSetModeMetric(nullptr, MODES[i], UI_SCREENSHOT_METRIC_TEXTURE_DETAIL, 0);
    }
    MapSetPref(MAP_PREF_TEX_QUALITY, QUALITY_FULL);
    MapSetPref(MAP_PREF_REFLECTIONS, QUALITY_FULL);
    if (s_savedShadows < SHADOWS_AT_LEAST)
        AvPrefsSet(AV_PREF_SHADOW_QUALITY, SHADOWS_AT_LEAST);
    s_waitComplete = true;
}

bool UiScreenshotIsPending() {
    return s_waitComplete;
}

void UiScreenshotTake() {
    if (!s_waitComplete)
        AssertFail("s_waitComplete", ASSERT_FILE, __LINE__);
    Write();
    Restore();
    s_waitComplete = false;
}

bool UiScreenshotFolder(char16_t* out, unsigned chars) {
    out[0] = 0;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return false;
    char sys[1024];
    const char* direct = getenv("XDG_PICTURES_DIR");
    if (direct && direct[0] == '/')
        snprintf(sys, sizeof(sys), "%s", direct);
    else if (!PicturesFromSettings(home, sys, sizeof(sys)))
        snprintf(sys, sizeof(sys), "%s/Pictures", home);
    char16_t folder[MAX_PATH];
    if (!OsPathFromSystem(folder, MAX_PATH, sys))
        return false;
    unsigned length = StrLen(folder);
    while (length > 1 && folder[length - 1] == u'\\')
        folder[--length] = 0;
    return StrPrintf(out, chars, u"%s\\Screens", folder) + 1 < chars;
}

bool UiScreenshotPath(unsigned chars, char16_t* path) {
    char16_t folder[MAX_PATH];
    if (!UiScreenshotFolder(folder, MAX_PATH))
        return false;
    unsigned made = PathCreateDirectory(folder, 0);
    if (made != PATH_CREATE_OK && made != PATH_CREATE_EXISTS)
        return false;
    char16_t pattern[MAX_PATH];
    if (StrPrintf(pattern, MAX_PATH, u"%s\\tn???.???", folder) + 1 >= MAX_PATH)
        return false;
    TArray<PathFindEntry> found;
    PathFindFiles(&found, pattern, PATH_FIND_FILES);
    bool used[UI_SCREENSHOT_MAX + 1] = {};
    unsigned largest = 0;
    for (unsigned i = 0; i < found.Count(); ++i) {
        unsigned n = NumberOf(found[i].path);
        used[n] = true;
        if (n > largest)
            largest = n;
    }
    unsigned next = largest + 1;
    if (next > UI_SCREENSHOT_MAX) {
        next = 0;
        for (unsigned n = 1; n <= UI_SCREENSHOT_MAX && !next; ++n)
            if (!used[n])
                next = n;
        if (!next)
            return false;
    }
    return StrPrintf(path, chars, u"%s\\tn%03u.jpg", folder, next) + 1 < chars;
}

void IUiScreenshotSetBeforeWrite(void (*hook)(const char16_t* path)) {
    s_beforeWrite = hook;
}
