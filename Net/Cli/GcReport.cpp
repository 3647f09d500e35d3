#include "Net/Cli/GcReport.h"

#include "Base/Os/Linux/Exe/OsGuid.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Os/Linux/OsInput.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Cli/Linux/GcPlatform.h"
#include "Net/Msg/MsgConn.h"

#include <string.h>

constexpr unsigned GC_REPORT_ADAPTER_CHARS = 64;
constexpr unsigned GC_REPORT_DRIVER_CHARS = 20;
constexpr unsigned GC_REPORT_GAMEPADS = 4;

static uint8_t s_reportId[GC_REPORT_ID_BYTES];

class GcReportWriter {
public:
    explicit GcReportWriter(uint8_t* out) : m_p(out) {}
    void U32(uint32_t value) {
        memcpy(m_p, &value, 4);
        m_p += 4;
    }
    void Bytes(const void* data, unsigned bytes) {
        memcpy(m_p, data, bytes);
        m_p += bytes;
    }
    // Narrow bytes widened one by one up to the first zero, terminated within the room.
    void Widened(const char* text, unsigned textBytes, unsigned chars) {
        memset(m_p, 0, 2 * chars);
        for (unsigned i = 0; i + 1 < chars && i < textBytes && text[i]; ++i)
            m_p[2 * i] = (uint8_t)text[i];
        m_p += 2 * chars;
    }

private:
    uint8_t* m_p;
};

void GcReportBuildHardware(const uint8_t id[GC_REPORT_ID_BYTES], uint8_t out[GC_REPORT_HARDWARE_BYTES]) {
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    GcReportWriter w(out);
    w.U32(GC_GAME_CS_HARDWARE_REPORT);
    w.Bytes(id, GC_REPORT_ID_BYTES);
    w.U32(info.osMajor);
    w.U32(info.osMinor);
    w.U32(info.osBuild);
    w.Bytes(info.cpuVendor, sizeof(info.cpuVendor));
    w.U32(info.cpuSignature);
    w.U32(info.processors);
    w.U32(info.memoryMb);
    w.U32(info.directX);
    w.U32(info.videoWord1);
    w.U32(info.videoWord2);
    w.U32(info.videoMemoryMb);
    w.Widened(info.videoAdapter, sizeof(info.videoAdapter), GC_REPORT_ADAPTER_CHARS);
    w.Widened(info.videoDriver, sizeof(info.videoDriver), GC_REPORT_DRIVER_CHARS);
}

void GcReportBuildPlatform(const uint8_t id[GC_REPORT_ID_BYTES], uint8_t out[GC_REPORT_PLATFORM_BYTES]) {
    unsigned gamepads = 0;
    for (unsigned i = 0; i < GC_REPORT_GAMEPADS; ++i) {
        OsGamepadState state;
        if (OsInputGamepadRead(i, &state))
            ++gamepads;
    }
    uint8_t info[GC_PLATFORM_INFO_BYTES];
    GcPlatformGetInfo(info);
    GcReportWriter w(out);
    w.U32(GC_GAME_CS_PLATFORM_REPORT);
    w.Bytes(id, GC_REPORT_ID_BYTES);
    w.U32(GcPlatformIsSteamDeck() ? 1 : 0);
    w.U32(gamepads);
    w.Bytes(info, sizeof(info));
}

void GcReportSendOnce(MsgConn* conn) {
    static const uint8_t zero[GC_REPORT_ID_BYTES] = {};
    if (!conn || memcmp(s_reportId, zero, sizeof(zero)))
        return;
    Guid guid;
    if (!OsCreateGuid(&guid))
        return;
    memcpy(s_reportId, &guid, sizeof(s_reportId));
    uint8_t hardware[GC_REPORT_HARDWARE_BYTES];
    GcReportBuildHardware(s_reportId, hardware);
    MsgConnSend(conn, sizeof(hardware), hardware);
    uint8_t platform[GC_REPORT_PLATFORM_BYTES];
    GcReportBuildPlatform(s_reportId, platform);
    MsgConnSend(conn, sizeof(platform), platform);
}

const uint8_t* GcReportGetId() {
    return s_reportId;
}
