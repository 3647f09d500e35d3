#pragma once
// The tests of a diagnostic run, each appending what it learns to the report.

#include "Net/DiagLib/Linux/DiagExec.h"

#include <string>
#include <vector>

constexpr unsigned DIAG_WAIT_MS = 10000;       // longest wait for one lookup or connect step
constexpr unsigned DIAG_WAIT_STEP_MS = 1000;   // then, for the cancelled step to report
constexpr unsigned DIAG_HTTP_REPLY_MAX = 16384; // an echo page is a line; more is not read

struct DiagSettings {
    std::u16string addressHost;
    std::vector<std::u16string> serverHosts;
    std::vector<unsigned> connectPorts;
    std::u16string traceHost;
};

void DiagReadSettings(DiagSettings* settings);

void DiagTestCommands(DiagReport* report, DiagCancel* cancel, unsigned test);
void DiagTestAddress(DiagReport* report, DiagCancel* cancel, const std::u16string& host);
void DiagTestConnect(DiagReport* report, DiagCancel* cancel, const std::u16string& host,
                     const std::vector<unsigned>& ports);
void DiagTestRoute(DiagReport* report, DiagCancel* cancel, const std::u16string& host);
