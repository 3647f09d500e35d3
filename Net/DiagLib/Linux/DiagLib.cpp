#include "Net/DiagLib/Linux/DiagLib.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/StrConv.h"
#include "Net/DiagLib/Linux/DiagTests.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

static constexpr unsigned REPORT_FIRST_BYTES = 65536;
static constexpr unsigned RULE_CHARS = 78;
static constexpr unsigned PATH_BYTES = 4 * 260;

// The dialog's table. The system's own graphics report has no form here and is left out.
static const char* const s_labels[DIAG_TESTS] = {
    "Gathering adapter settings",   "Detecting network connections", "Discovering external address",
    "Checking server connectivity", "Tracing network paths",
};

struct DiagRun {
    std::u16string reportPath;
    DiagStatusProc status;
    uintptr_t param;
    DiagReport report;
    DiagCancel cancel;
    std::thread thread;
    bool written;
    std::atomic<bool> done{false};
};

const char16_t* DiagGetLogFileName() {
    return u"NetworkDiag.log";
}

const char* DiagGetTestLabel(unsigned test) {
    return test < DIAG_TESTS ? s_labels[test] : "";
}

static void AppendHeading(DiagReport* report, const char* title) {
    std::string rule(RULE_CHARS, '=');
    DiagReportAppend(report, "\n%s\n= %s\n%s\n", rule.c_str(), title, rule.c_str());
}

static void AppendNoHosts(DiagReport* report) {
    DiagReportAppend(report, "No host set\n");
}

static void RunTest(DiagRun* run, const DiagSettings& settings, unsigned test) {
    DiagReport* report = &run->report;
    DiagCancel* cancel = &run->cancel;
    switch (test) {
        case DIAG_TEST_ADAPTERS:
        case DIAG_TEST_CONNECTIONS:
            DiagTestCommands(report, cancel, test);
            break;
        case DIAG_TEST_EXTERNAL_ADDRESS:
            if (settings.addressHost.empty())
                AppendNoHosts(report);
            else
                DiagTestAddress(report, cancel, settings.addressHost);
            break;
        case DIAG_TEST_SERVERS:
            if (settings.serverHosts.empty())
                AppendNoHosts(report);
            for (size_t i = 0; i < settings.serverHosts.size() && !cancel->canceled.load(); ++i)
                DiagTestConnect(report, cancel, settings.serverHosts[i], settings.connectPorts);
            break;
        case DIAG_TEST_ROUTES:
            if (settings.traceHost.empty())
                AppendNoHosts(report);
            else
                DiagTestRoute(report, cancel, settings.traceHost);
            break;
    }
}

// Line ends become CRLF; stray carriage returns and zero bytes are dropped.
static std::string ToCrlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\r' || c == 0)
            continue;
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

static bool WriteReport(const std::u16string& path, const std::string& text) {
    char sysPath[PATH_BYTES];
    if (!OsPathToSystem(sysPath, sizeof(sysPath), path.c_str())) {
        LogWrite(LOG_TYPE_ERROR, "Network report path too long");
        return false;
    }
    int fd = OsPrivateFileOpen(sysPath, OS_PRIVATE_FILE_TRUNCATE);
    if (fd < 0) {
        LogWrite(LOG_TYPE_ERROR, "Network report '%s' not written: %s", sysPath, strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += (size_t)wrote;
    }
    ok = close(fd) == 0 && ok;
    if (!ok)
        LogWrite(LOG_TYPE_ERROR, "Network report '%s' not written: %s", sysPath, strerror(errno));
    return ok;
}

static void DiagThread(DiagRun* run) {
    pthread_setname_np(pthread_self(), "Diag");
    DiagReport* report = &run->report;
    report->text.reserve(REPORT_FIRST_BYTES);
    std::string product;
    product.resize(64);
    product.resize(StrUtf16ToUtf8(product.data(), (unsigned)product.size(), ProductGetName()));
    DiagReportAppend(report, "%s diagnostic utility [%u]\n\n", product.c_str(), RtlGetBuildId());
    utsname name;
    if (uname(&name) == 0)
        DiagReportAppend(report, "Linux version: %s\n%s\n%s\n\n", name.release, name.version, name.machine);

    DiagSettings settings;
    DiagReadSettings(&settings);
    for (unsigned test = 0; test < DIAG_TESTS && !run->cancel.canceled.load(); ++test) {
        if (run->status)
            run->status(run->param, test, DIAG_STATUS_TESTING);
        AppendHeading(report, s_labels[test]);
        auto start = std::chrono::steady_clock::now();
        RunTest(run, settings, test);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DiagReportAppend(report, "Completed in %3.2f seconds\n\n", seconds);
        if (run->status)
            run->status(run->param, test, DIAG_STATUS_COMPLETE);
    }
    AppendHeading(report, "Result");
    DiagReportAppend(report, "Test %s\n<EOF>\n", run->cancel.canceled.load() ? "canceled" : "complete");
    std::string text;
    {
        std::lock_guard<std::mutex> guard(report->lock);
        text = ToCrlf(report->text);
    }
    run->written = WriteReport(run->reportPath, text);
    run->done.store(true);
}

DiagRun* DiagLibStart(const char16_t* reportPath, DiagStatusProc status, uintptr_t param) {
    DiagRun* run = new DiagRun;
    run->reportPath = reportPath;
    run->status = status;
    run->param = param;
    run->written = false;
    if (!DiagCancelInit(&run->cancel)) {
        LogWrite(LOG_TYPE_ERROR, "Network diagnostics not started: %s", strerror(errno));
        delete run;
        return nullptr;
    }
    try {
        run->thread = std::thread(DiagThread, run);
    } catch (const std::system_error&) {
        LogWrite(LOG_TYPE_ERROR, "Network diagnostics not started: no thread");
        DiagCancelFree(&run->cancel);
        delete run;
        return nullptr;
    }
    return run;
}

void DiagLibCancel(DiagRun* run) {
    DiagCancelSet(&run->cancel);
}

bool DiagLibIsDone(DiagRun* run) {
    return run->done.load();
}

bool DiagLibFinish(DiagRun* run, bool* canceled) {
    run->thread.join();
    if (canceled)
        *canceled = run->cancel.canceled.load();
    bool written = run->written;
    DiagCancelFree(&run->cancel);
    delete run;
    return written;
}

bool DiagLibRun(const char16_t* reportPath) {
    DiagRun* run = DiagLibStart(reportPath, nullptr, 0);
    return run && DiagLibFinish(run, nullptr);
}
