#pragma once
// The hardware and platform reports: once per process, when the first game link comes up,
// two records under a report id made for this process go to the game server.

#include <stdint.h>

struct MsgConn;

constexpr unsigned GC_REPORT_ID_BYTES = 16;
constexpr unsigned GC_REPORT_HARDWARE_BYTES = 240;
constexpr unsigned GC_REPORT_PLATFORM_BYTES = 324;

// Records in the message connection's record form (Net/Msg/MsgConn.h).
void GcReportBuildHardware(const uint8_t id[GC_REPORT_ID_BYTES], uint8_t out[GC_REPORT_HARDWARE_BYTES]);
void GcReportBuildPlatform(const uint8_t id[GC_REPORT_ID_BYTES], uint8_t out[GC_REPORT_PLATFORM_BYTES]);
// Sends both unless this process has sent them already, or no report id can be made.
void GcReportSendOnce(MsgConn* conn);
// The process's report id; zeros until the reports went out.
const uint8_t* GcReportGetId();
