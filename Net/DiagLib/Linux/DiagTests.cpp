#include "Net/DiagLib/Linux/DiagTests.h"

#include "Base/Os/Linux/Exe/AddrLookup.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Services/Profile.h"

#include <pthread.h>
#include <strings.h>

#include <chrono>
#include <thread>

static constexpr unsigned DEFAULT_CONNECT_PORTS[] = {6112, 80};
static constexpr unsigned HOST_CHARS = ADDR_LOOKUP_NAME_CHARS;
static constexpr unsigned ADDR_TEXT_CHARS = 32;

static std::string Narrow(const std::u16string& text) {
    std::string out(StrUtf8Bytes(text.c_str(), (unsigned)text.size()) + 1, '\0');
    out.resize(StrUtf16ToUtf8(out.data(), (unsigned)out.size(), text.c_str()));
    return out;
}

static std::string AddrText(const NetAddr* addr, unsigned format) {
    char16_t wide[ADDR_TEXT_CHARS];
    AddrToString(addr, wide, ADDR_TEXT_CHARS, format);
    return Narrow(wide);
}

void DiagReadSettings(DiagSettings* settings) {
    *settings = DiagSettings();
    settings->connectPorts.assign(std::begin(DEFAULT_CONNECT_PORTS), std::end(DEFAULT_CONNECT_PORTS));
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 1);
    if (!FileArchiveHasPath(path))
        return;
    HProfile profile = ProfileCreate();
    if (ProfileAddFile(profile, path)) {
        auto host = [&](const char16_t* key, unsigned index) {
            std::u16string value = ProfileGetString(profile, u"Diag", key, u"", index);
            if (value.size() >= HOST_CHARS)
                value.clear();  // no such name; the lookup would refuse it anyway
            return value;
        };
        settings->addressHost = host(u"AddressHost", 0);
        settings->traceHost = host(u"TraceHost", 0);
        for (unsigned i = 0, count = ProfileGetValueCount(profile, u"Diag", u"ServerHost"); i < count; ++i)
            if (std::u16string value = host(u"ServerHost", i); !value.empty())
                settings->serverHosts.push_back(value);
        if (unsigned count = ProfileGetValueCount(profile, u"Diag", u"ConnectPorts")) {
            settings->connectPorts.clear();
            for (unsigned i = 0; i < count; ++i) {
                uint32_t port = ProfileGetUnsigned(profile, u"Diag", u"ConnectPorts", 0, i);
                if (port && port <= 0xFFFF)
                    settings->connectPorts.push_back(port);
            }
        }
    }
    HandleClose(profile);
}

// Waiting for asynchronous steps: each reports under the cancel lock and wakes the run.

template <class Done>
static bool WaitStep(DiagCancel* cancel, Done done) {
    std::unique_lock<std::mutex> guard(cancel->lock);
    return cancel->changed.wait_for(guard, std::chrono::milliseconds(DIAG_WAIT_MS),
                                    [&] { return done() || cancel->canceled.load(); }) &&
           done();
}

// After a cancel of its operations: they all report, in their own time.
template <class Done>
static void WaitReported(DiagCancel* cancel, Done done) {
    std::unique_lock<std::mutex> guard(cancel->lock);
    while (!done())
        cancel->changed.wait_for(guard, std::chrono::milliseconds(DIAG_WAIT_STEP_MS));
}

struct LookupWait {
    DiagCancel* cancel;
    bool done;
    std::vector<NetAddr> addrs;
};

static void OnLookup(uintptr_t param, const char16_t*, unsigned count, const NetAddr* addrs) {
    LookupWait* wait = (LookupWait*)param;
    std::lock_guard<std::mutex> guard(wait->cancel->lock);
    wait->addrs.assign(addrs, addrs + count);
    wait->done = true;
    wait->cancel->changed.notify_all();
}

static std::vector<NetAddr> Lookup(DiagCancel* cancel, const std::u16string& host, unsigned port) {
    LookupWait wait{cancel, false, {}};
    uint32_t cancelId = 0;
    AddrLookupName(&cancelId, OnLookup, host.c_str(), port, (uintptr_t)&wait);
    if (!WaitStep(cancel, [&] { return wait.done; })) {
        AddrLookupCancel(OnLookup, cancelId);
        WaitReported(cancel, [&] { return wait.done; });
    }
    return wait.addrs;
}

// Connects: every outcome and every socket's end is counted under the cancel lock.

struct ConnectBatch {
    DiagReport* report;
    DiagCancel* cancel;
    unsigned outcomes;  // still to come
    unsigned sockets;   // open
};

struct ConnectOp {
    ConnectBatch* batch;
    std::string addrText;
    uint32_t cancelId;
    bool succeeded;
    NtSocket* sock;     // while connected
    std::string reply;  // HTTP only
};

static void ConnectOutcome(ConnectOp* op, NtSocket* sock) {
    std::lock_guard<std::mutex> guard(op->batch->cancel->lock);
    op->succeeded = sock != nullptr;
    op->sock = sock;
    --op->batch->outcomes;
    if (sock)
        ++op->batch->sockets;
    op->batch->cancel->changed.notify_all();
}

static void SocketEnded(ConnectOp* op, NtSocket* sock) {
    {
        std::lock_guard<std::mutex> guard(op->batch->cancel->lock);
        op->sock = nullptr;
    }
    IoSockDelete(sock);
    std::lock_guard<std::mutex> guard(op->batch->cancel->lock);
    --op->batch->sockets;
    op->batch->cancel->changed.notify_all();
}

static int OnConnect(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    switch (code) {
        case IO_SOCK_NOTIFY_FAILED: {
            ConnectOp* op = (ConnectOp*)((IoSockConnectInfo*)info)->userValue;
            DiagReportAppend(op->batch->report, "%20s - connect failed\n", op->addrText.c_str());
            ConnectOutcome(op, nullptr);
            return 0;
        }
        case IO_SOCK_NOTIFY_CONNECTED: {
            ConnectOp* op = (ConnectOp*)*userWord;
            DiagReportAppend(op->batch->report, "%20s - connect succeeded\n", op->addrText.c_str());
            ConnectOutcome(op, sock);
            // Reaching it is the test: nothing is exchanged.
            IoSockDisconnect(sock, 0);
            return 1;
        }
        case IO_SOCK_NOTIFY_DATA:
            ((IoSockReadInfo*)info)->consumed = ((IoSockReadInfo*)info)->bytes;
            return 0;
        case IO_SOCK_NOTIFY_DISCONNECTED: {
            SocketEnded((ConnectOp*)*userWord, sock);
            return 0;
        }
        default:
            return 0;
    }
}

static int OnHttp(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    switch (code) {
        case IO_SOCK_NOTIFY_FAILED:
            ConnectOutcome((ConnectOp*)((IoSockConnectInfo*)info)->userValue, nullptr);
            return 0;
        case IO_SOCK_NOTIFY_CONNECTED:
            ConnectOutcome((ConnectOp*)*userWord, sock);
            return 1;
        case IO_SOCK_NOTIFY_DATA: {
            ConnectOp* op = (ConnectOp*)*userWord;
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            read->consumed = read->bytes;
            size_t room = DIAG_HTTP_REPLY_MAX - op->reply.size();
            op->reply.append((const char*)read->buffer, read->bytes < room ? read->bytes : room);
            if (op->reply.size() < DIAG_HTTP_REPLY_MAX)
                return 1;
            // A reply that keeps coming is not an echo page: the rest is never read.
            IoSockDisconnect(sock, 0);
            return 0;
        }
        case IO_SOCK_NOTIFY_DISCONNECTED: {
            SocketEnded((ConnectOp*)*userWord, sock);
            return 0;
        }
        default:
            return 0;
    }
}

// Waits for every outcome (cancelling what is late) and for every socket's end.
static void WaitConnects(ConnectBatch* batch, IoSockNotifyProc notify, std::vector<ConnectOp>& ops) {
    DiagCancel* cancel = batch->cancel;
    if (!WaitStep(cancel, [&] { return batch->outcomes == 0; })) {
        for (ConnectOp& op : ops)
            IoSockConnectCancel(notify, op.cancelId);
        WaitReported(cancel, [&] { return batch->outcomes == 0; });
    }
    WaitReported(cancel, [&] { return batch->sockets == 0; });
}

void DiagTestCommands(DiagReport* report, DiagCancel* cancel, unsigned test) {
    static const char* const addresses[] = {"ip", "address", "show", nullptr};
    static const char* const routes[] = {"ip", "route", "show", nullptr};
    static const char* const connections[] = {"ss", "-t", "-a", "-n", nullptr};
    static const char* const* const adapterCommands[] = {addresses, routes};
    static const char* const* const connectionCommands[] = {connections};
    const char* const* const* commands = test == 0 ? adapterCommands : connectionCommands;
    unsigned count = test == 0 ? 2 : 1;
    for (unsigned i = 0; i < count && !cancel->canceled.load(); ++i)
        DiagExecRun(report, commands[i], cancel);
}

static const char* FindNoCase(const std::string& text, const char* what, size_t from) {
    size_t length = strlen(what);
    for (size_t i = from; i + length <= text.size(); ++i)
        if (!strncasecmp(text.data() + i, what, length))
            return text.data() + i;
    return nullptr;
}

void DiagTestAddress(DiagReport* report, DiagCancel* cancel, const std::u16string& host) {
    std::string name = Narrow(host);
    std::vector<NetAddr> addrs = Lookup(cancel, host, 80);
    if (addrs.empty()) {
        if (!cancel->canceled.load())
            DiagReportAppend(report, "%s - address lookup failed\n", name.c_str());
        return;
    }
    // The Host line names the server without a port suffix of the setting.
    std::string hostLine = name.substr(0, name.find(':'));
    std::string request = "GET /index.html HTTP/1.1\r\nHost: " + hostLine + "\r\n\r\n";
    ConnectBatch batch{report, cancel, 1, 0};
    std::vector<ConnectOp> ops(1);
    ops[0] = {&batch, AddrText(&addrs[0], ADDR_FORMAT_HOST_PORT), 0, false, nullptr, {}};
    IoSockConnect(&ops[0].cancelId, &addrs[0], OnHttp, nullptr, (uintptr_t)&ops[0], request.data(),
                  (unsigned)request.size(), 0, 0, 0, 0);
    if (!WaitStep(cancel, [&] { return batch.outcomes == 0; })) {
        IoSockConnectCancel(OnHttp, ops[0].cancelId);
        WaitReported(cancel, [&] { return batch.outcomes == 0; });
    }
    if (!ops[0].succeeded) {
        DiagReportAppend(report, "Connect failed\n");
        return;
    }
    // The reply is complete when the server closes.
    if (!WaitStep(cancel, [&] { return batch.sockets == 0; })) {
        // Late or cancelled: judged as far as it came.
        {
            std::lock_guard<std::mutex> guard(cancel->lock);
            if (ops[0].sock)
                IoSockDisconnect(ops[0].sock, 0);
        }
        WaitReported(cancel, [&] { return batch.sockets == 0; });
    }
    const std::string& reply = ops[0].reply;
    const char* open = FindNoCase(reply, "<body>", 0);
    const char* close = open ? FindNoCase(reply, "</body>", (size_t)(open - reply.data()) + 6) : nullptr;
    if (!close) {
        DiagReportAppend(report, "Invalid http response\n");
        return;
    }
    open += 6;
    DiagReportAppend(report, "%.*s\n\n", (int)(close - open), open);
}

void DiagTestConnect(DiagReport* report, DiagCancel* cancel, const std::u16string& host,
                     const std::vector<unsigned>& ports) {
    std::string name = Narrow(host);
    unsigned firstPort = ports.empty() ? DEFAULT_CONNECT_PORTS[0] : ports[0];
    std::vector<NetAddr> addrs = Lookup(cancel, host, firstPort);
    DiagReportAppend(report, "%s\n", name.c_str());
    if (addrs.empty()) {
        if (!cancel->canceled.load())
            DiagReportAppend(report, "%s - address lookup failed\n", name.c_str());
        return;
    }
    ConnectBatch batch{report, cancel, (unsigned)(addrs.size() * ports.size()), 0};
    std::vector<ConnectOp> ops(batch.outcomes);
    std::vector<NetAddr> targets;
    for (const NetAddr& addr : addrs) {
        for (unsigned port : ports) {
            NetAddr target = addr;
            AddrSetPort(&target, port);
            targets.push_back(target);
        }
    }
    for (size_t i = 0; i < ops.size(); ++i)
        ops[i] = {&batch, AddrText(&targets[i], ADDR_FORMAT_HOST_PORT), 0, false, nullptr, {}};
    for (size_t i = 0; i < ops.size(); ++i)
        IoSockConnect(&ops[i].cancelId, &targets[i], OnConnect, nullptr, (uintptr_t)&ops[i], nullptr, 0, 0, 0, 0, 0);
    WaitConnects(&batch, OnConnect, ops);
    DiagReportAppend(report, "\n");
}

void DiagTestRoute(DiagReport* report, DiagCancel* cancel, const std::u16string& host) {
    std::string name = Narrow(host);
    std::vector<NetAddr> addrs = Lookup(cancel, host, 80);
    if (addrs.empty()) {
        if (!cancel->canceled.load())
            DiagReportAppend(report, "%s - address lookup failed\n", name.c_str());
        return;
    }
    // Every path at once, each with its own report, then in address order.
    std::vector<DiagReport> outputs(addrs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < addrs.size(); ++i) {
        threads.emplace_back([&, i] {
            pthread_setname_np(pthread_self(), "Exec");
            std::string target = AddrText(&addrs[i], ADDR_FORMAT_HOST);
            const char* argv[] = {"tracepath", "-n", target.c_str(), nullptr};
            DiagExecRun(&outputs[i], argv, cancel);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (DiagReport& output : outputs)
        DiagReportAppendBytes(report, output.text.data(), output.text.size());
}
