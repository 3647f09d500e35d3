#include "Client/Main/MainDrive.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The engine's key codes run from 0 to this.
constexpr unsigned MAIN_DRIVE_LAST_KEY = 116;
constexpr unsigned MAIN_DRIVE_TEXT_CHARS = 1024;

namespace {

struct HeldKey {
    unsigned key;
    unsigned ticksLeft;
};

std::filesystem::path s_folder;
std::vector<HeldKey> s_held;

void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    OsWindowMsg msg = {0, message, wParam, lParam, nullptr};
    OsInputPost(&msg);
}

bool Key(unsigned key, bool down) {
    unsigned scancode = key <= MAIN_DRIVE_LAST_KEY ? OsInputScancodeFromKey((int)key) : 0;
    if (!scancode)
        return false;
    Post(down ? OS_WM_KEY_DOWN : OS_WM_KEY_UP, scancode, 0);
    return true;
}

bool Picture(const std::string& file) {
    if (!GrDeviceExists() || file.empty())
        return false;
    uint32_t size[2] = {GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH), GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT)};
    if (!size[0] || !size[1])
        return false;
    std::vector<uint32_t> pixels((size_t)size[0] * size[1]);
    GrDeviceReadPixels(nullptr, GR_FORMAT_ARGB_8888, size, pixels.data());
    std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        uint8_t head[8];
        for (unsigned i = 0; i < 4; ++i) {
            head[i] = (uint8_t)(size[0] >> (8 * i));
            head[4 + i] = (uint8_t)(size[1] >> (8 * i));
        }
        out.write((const char*)head, sizeof(head));
        out.write((const char*)pixels.data(), (std::streamsize)(pixels.size() * 4));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    return !error;
}

bool RunLine(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "down" || verb == "up") {
        unsigned key = 0;
        return (in >> key) && Key(key, verb == "down");
    }
    if (verb == "hold") {
        unsigned key = 0, ticks = 0;
        if (!(in >> key >> ticks) || !ticks || !Key(key, true))
            return false;
        s_held.push_back({key, ticks});
        return true;
    }
    if (verb == "text") {
        std::string text = line.size() > 5 ? line.substr(5) : std::string();
        char16_t wide[MAIN_DRIVE_TEXT_CHARS];
        StrUtf8ToUtf16(wide, MAIN_DRIVE_TEXT_CHARS, text.c_str());
        for (const char16_t* p = wide; *p; ++p)
            Post(OS_WM_CHAR, *p, 0);
        return true;
    }
    if (verb == "click") {
        int x = 0, y = 0;
        if (!(in >> x >> y))
            return false;
        Post(OS_WM_MOUSE_MOVE, 0, OsInputPackPoint(x, y));
        Post(OS_WM_BUTTON_DOWN, 0, OsInputPackPoint(x, y));
        Post(OS_WM_BUTTON_UP, 0, OsInputPackPoint(x, y));
        return true;
    }
    if (verb == "picture") {
        std::string file;
        in >> file;
        return Picture(file);
    }
    return false;
}

}  // namespace

bool MainDriveInstall() {
    const char* folder = getenv("TN_TEST_DRIVE");
    if (!folder || !folder[0])
        return false;
    s_folder = folder;
    LogWrite(LOG_TYPE_DEBUG, "Driven from %s", folder);
    return true;
}

void MainDriveOnTick() {
    if (s_folder.empty())
        return;
    for (size_t i = 0; i < s_held.size();) {
        if (--s_held[i].ticksLeft) {
            ++i;
            continue;
        }
        Key(s_held[i].key, false);
        s_held.erase(s_held.begin() + (ptrdiff_t)i);
    }
    std::filesystem::path command = s_folder / "command";
    std::ifstream in(command, std::ios::binary);
    if (!in)
        return;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();
    std::error_code error;
    std::filesystem::remove(command, error);
    for (const std::string& line : lines)
        if (!line.empty() && !RunLine(line))
            LogWrite(LOG_TYPE_ERROR, "Drive: cannot run \"%s\"", line.c_str());
}
