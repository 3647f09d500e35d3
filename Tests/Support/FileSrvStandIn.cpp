#include "Tests/Support/FileSrvStandIn.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Rtl/Crc.h"

#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

uint64_t NowMs() {
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Put16(std::string* out, uint32_t v) {
    out->push_back((char)(v & 0xFF));
    out->push_back((char)((v >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

constexpr unsigned OPEN_BYTES = 21;
constexpr size_t OUT_HIGH_WATER = 256 * 1024;

}  // namespace

struct FileSrvStandIn::Listener {
    unsigned index;
    unsigned host;
    int fd = -1;
    unsigned infoDelayMs = 0;
    uint64_t dropAfter = 0;
    unsigned connections = 0;
    unsigned open = 0;
    unsigned flushes = 0;
    uint64_t bytesSent = 0;
    std::vector<uint32_t> windows;
};

struct Delivery {
    uint32_t fileId = 0;
    std::shared_ptr<const std::string> block;
    size_t sent = 0;
};

struct FileSrvStandIn::Conn {
    int fd = -1;
    Listener* listener = nullptr;
    uint64_t acceptMs = 0;
    bool opened = false;
    bool infoSent = false;
    uint8_t seq = 0xF1;
    uint32_t window = 0x4000;
    uint64_t unacked = 0;
    uint64_t fileBytes = 0;
    std::string in;
    std::string out;
    std::deque<std::pair<uint32_t, uint32_t>> queue;
    Delivery delivery;
};

FileSrvStandIn::FileSrvStandIn(std::vector<unsigned> hosts, uint16_t port) {
    m_raw.resize(hosts.size());
    for (int attempt = 0; attempt < 50 && !m_port; ++attempt) {
        uint16_t tryPort = port;
        std::vector<Listener*> made;
        bool ok = true;
        for (size_t i = 0; i < hosts.size() && ok; ++i) {
            Listener* l = new Listener;
            l->index = (unsigned)i;
            l->host = hosts[i];
            l->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            int on = 1;
            setsockopt(l->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(0x7F000000u | hosts[i]);
            addr.sin_port = htons(tryPort);
            ok = bind(l->fd, (sockaddr*)&addr, sizeof(addr)) == 0 && listen(l->fd, 16) == 0;
            if (ok && !tryPort) {
                socklen_t length = sizeof(addr);
                getsockname(l->fd, (sockaddr*)&addr, &length);
                tryPort = ntohs(addr.sin_port);
            }
            made.push_back(l);
        }
        if (ok) {
            m_port = tryPort;
            m_listeners = made;
        } else {
            for (Listener* l : made) {
                close(l->fd);
                delete l;
            }
            if (port)
                break;
        }
    }
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

FileSrvStandIn::~FileSrvStandIn() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    Wake();
    m_thread.join();
    for (Conn* conn : m_conns) {
        close(conn->fd);
        delete conn;
    }
    for (Listener* l : m_listeners) {
        if (l->fd >= 0)
            close(l->fd);
        delete l;
    }
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string FileSrvStandIn::Settings(uint16_t port, uint16_t otherPort, const std::map<unsigned, unsigned>& names,
                                     unsigned connectFailMs) {
    std::string text = "[File]\r\nClientPort=" + std::to_string(port) + "\r\nPorts=" + std::to_string(port) + "," +
                       std::to_string(otherPort) + "\r\nConnectFailMs=" + std::to_string(connectFailMs) +
                       "\r\n[Hosts]\r\n";
    for (auto [name, host] : names)
        text += "File" + std::to_string(name) + ".game.mossgate.net=" + Address(host) + "\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

void FileSrvStandIn::Wake() {
    char byte = 1;
    if (write(m_wake[1], &byte, 1) < 0) {
        // A full pipe wakes the thread all the same.
    }
}

void FileSrvStandIn::SetIds(uint32_t programFileId, uint32_t depTableFileId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_programFileId = programFileId;
    m_depTableFileId = depTableFileId;
}

void FileSrvStandIn::SetFile(uint32_t fileId, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[fileId] = bytes;
    for (auto it = m_packed.begin(); it != m_packed.end();)
        it = it->first.first == fileId || it->first.second == fileId ? m_packed.erase(it) : std::next(it);
}

void FileSrvStandIn::SetInfoDelay(unsigned server, unsigned ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.at(server)->infoDelayMs = ms;
}

void FileSrvStandIn::DamageFile(uint32_t fileId, unsigned times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_damage[fileId] = times;
}

void FileSrvStandIn::LieAboutSizes(uint32_t outputBytes, uint32_t compressedBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lieOutput = outputBytes;
    m_lieCompressed = compressedBytes;
}

void FileSrvStandIn::DropAfter(unsigned server, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.at(server)->dropAfter = bytes;
}

void FileSrvStandIn::Refuse(unsigned server) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Listener* l = m_listeners.at(server);
        if (l->fd >= 0)
            close(l->fd);
        l->fd = -1;
        for (Conn* conn : m_conns)
            if (conn->listener == l)
                shutdown(conn->fd, SHUT_RDWR);
    }
    Wake();
}

void FileSrvStandIn::SendRaw(unsigned server, const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raw.at(server) += bytes;
    }
    Wake();
}

void FileSrvStandIn::SetChunk(unsigned bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunk = bytes;
}

void FileSrvStandIn::Hold(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
    }
    Wake();
}

void FileSrvStandIn::PauseFile(uint32_t fileId, uint32_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pauseFile = fileId;
        m_pauseBytes = bytes;
    }
    Wake();
}

unsigned FileSrvStandIn::Connections(unsigned server) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.at(server)->connections;
}

unsigned FileSrvStandIn::OpenConnections(unsigned server) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.at(server)->open;
}

unsigned FileSrvStandIn::Flushes(unsigned server) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.at(server)->flushes;
}

std::vector<FileSrvStandInRequest> FileSrvStandIn::Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<uint32_t> FileSrvStandIn::WindowSizes(unsigned server) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.at(server)->windows;
}

uint64_t FileSrvStandIn::BytesSent(unsigned server) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.at(server)->bytesSent;
}

void FileSrvStandIn::Accept(Listener* listener) {
    for (;;) {
        int fd = accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        Conn* conn = new Conn;
        conn->fd = fd;
        conn->listener = listener;
        conn->acceptMs = NowMs();
        m_conns.push_back(conn);
        ++listener->connections;
        ++listener->open;
        m_changed.notify_all();
    }
}

void FileSrvStandIn::Close(Conn* conn) {
    for (size_t i = 0; i < m_conns.size(); ++i) {
        if (m_conns[i] == conn) {
            m_conns.erase(m_conns.begin() + (ptrdiff_t)i);
            break;
        }
    }
    --conn->listener->open;
    close(conn->fd);
    delete conn;
    m_changed.notify_all();
}

// A packet from the client; false closes the connection.
bool FileSrvStandIn::Packet(Conn* conn, const uint8_t* p, unsigned length) {
    // The server's sequence byte catches up with the client's.
    conn->seq = p[0];
    switch (p[1]) {
        case 3:
            if (length < 12 || (length - 4) % 8)
                return false;
            for (unsigned at = 4; at < length; at += 8) {
                uint32_t fileId = Get32(p + at), delta = Get32(p + at + 4);
                conn->queue.push_back({fileId, delta});
                m_requests.push_back({conn->listener->index, fileId, delta});
            }
            return true;
        case 7: {
            if (length < 8)
                return false;
            uint32_t count = Get32(p + 4);
            conn->unacked -= count < conn->unacked ? count : conn->unacked;
            return true;
        }
        case 8:
            return true;
        case 15: {
            conn->queue.clear();
            ++conn->listener->flushes;
            std::string answer;
            answer.push_back((char)conn->seq);
            answer.push_back(15);
            Put16(&answer, 8);
            Put32(&answer, conn->delivery.fileId);
            conn->out += answer;
            return true;
        }
        case 16:
            if (length < 12)
                return false;
            conn->window = Get32(p + 8);
            conn->listener->windows.push_back(conn->window);
            return true;
        default:
            return false;
    }
}

bool FileSrvStandIn::Read(Conn* conn) {
    char buffer[16384];
    for (;;) {
        ssize_t got = recv(conn->fd, buffer, sizeof(buffer), 0);
        if (got == 0)
            return false;
        if (got < 0)
            break;
        conn->in.append(buffer, (size_t)got);
    }
    if (!conn->opened) {
        if (conn->in.size() < OPEN_BYTES)
            return true;
        const uint8_t* open = (const uint8_t*)conn->in.data();
        if (open[0] != 1 || Get32(open + 5) != 0x001000F1)
            return false;
        conn->opened = true;
        conn->in.erase(0, OPEN_BYTES);
    }
    size_t at = 0;
    while (conn->in.size() - at >= 4) {
        const uint8_t* p = (const uint8_t*)conn->in.data() + at;
        unsigned length = p[2] | (p[3] << 8);
        if (length < 4)
            return false;
        if (conn->in.size() - at < length)
            break;
        if (!Packet(conn, p, length))
            return false;
        at += length;
    }
    conn->in.erase(0, at);
    return true;
}

void FileSrvStandIn::Fill(Conn* conn, uint64_t now) {
    if (!conn->opened)
        return;
    if (!conn->infoSent) {
        if (now < conn->acceptMs + conn->listener->infoDelayMs)
            return;
        conn->infoSent = true;
        std::string info;
        info.push_back((char)conn->seq);
        info.push_back(2);
        Put16(&info, 32);
        Put32(&info, 0x5EA5);
        Put32(&info, m_depTableFileId);
        Put32(&info, m_programFileId);
        info.append(12, '\0');
        Put32(&info, 0);
        conn->out += info;
    }
    if (m_hold)
        return;
    while (conn->unacked < conn->window && conn->out.size() < OUT_HIGH_WATER) {
        Delivery& d = conn->delivery;
        if (!d.fileId) {
            if (conn->queue.empty())
                return;
            auto [fileId, delta] = conn->queue.front();
            conn->queue.pop_front();
            auto file = m_files.find(fileId);
            if (file == m_files.end())
                continue;
            const std::string& data = file->second;
            auto old = delta ? m_files.find(delta) : m_files.end();
            if (old == m_files.end())
                delta = 0;
            Packed& cached = m_packed[{fileId, delta}];
            if (!cached.block) {
                auto packed = std::make_shared<std::string>(data.size(), '\0');
                size_t bytes = data.size();
                if (!data.empty())
                    CmpCompress(packed->data(), &bytes, data.data(), data.size(),
                                old != m_files.end() ? old->second.data() : nullptr,
                                old != m_files.end() ? old->second.size() : 0, 0);
                packed->resize(bytes);
                uint8_t id[4] = {(uint8_t)fileId, (uint8_t)(fileId >> 8), (uint8_t)(fileId >> 16),
                                 (uint8_t)(fileId >> 24)};
                cached.crc = CrcCompute(CrcCompute(0, data.data(), data.size()), id, 4);
                cached.block = std::move(packed);
            }
            std::shared_ptr<const std::string> block = cached.block;
            uint32_t crc = cached.crc;
            auto damage = m_damage.find(fileId);
            if (damage != m_damage.end() && damage->second && !block->empty()) {
                --damage->second;
                auto damaged = std::make_shared<std::string>(*block);
                (*damaged)[damaged->size() / 2] ^= 0x5A;
                block = std::move(damaged);
            }
            std::string header;
            header.push_back((char)conn->seq);
            header.push_back(5);
            Put16(&header, 20);
            Put32(&header, fileId);
            Put32(&header, m_lieOutput ? m_lieOutput : (uint32_t)data.size());
            Put32(&header, m_lieCompressed ? m_lieCompressed : (uint32_t)block->size());
            Put32(&header, crc);
            conn->out += header;
            d.fileId = fileId;
            d.block = std::move(block);
            d.sent = 0;
        }
        size_t take = d.block->size() - d.sent;
        if (take > m_chunk)
            take = m_chunk;
        if (m_pauseFile && d.fileId == m_pauseFile) {
            if (d.sent >= m_pauseBytes)
                return;
            if (take > m_pauseBytes - d.sent)
                take = m_pauseBytes - d.sent;
        }
        conn->out.push_back((char)conn->seq);
        conn->out.push_back(6);
        Put16(&conn->out, (uint32_t)(4 + take));
        conn->out.append(*d.block, d.sent, take);
        d.sent += take;
        conn->unacked += take;
        conn->fileBytes += take;
        if (d.sent == d.block->size())
            d = Delivery();
    }
}

bool FileSrvStandIn::Flush(Conn* conn) {
    while (!conn->out.empty()) {
        size_t bytes = conn->out.size();
        Listener* l = conn->listener;
        if (l->dropAfter) {
            if (l->bytesSent >= l->dropAfter)
                return false;
            if (bytes > l->dropAfter - l->bytesSent)
                bytes = (size_t)(l->dropAfter - l->bytesSent);
        }
        ssize_t sent = send(conn->fd, conn->out.data(), bytes, MSG_NOSIGNAL);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        l->bytesSent += (uint64_t)sent;
        conn->out.erase(0, (size_t)sent);
        if (l->dropAfter && l->bytesSent >= l->dropAfter)
            return false;
    }
    return true;
}

void FileSrvStandIn::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        int timeout = 100;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_quit)
                return;
            uint64_t now = NowMs();
            for (size_t i = 0; i < m_raw.size(); ++i) {
                if (m_raw[i].empty())
                    continue;
                for (size_t c = m_conns.size(); c--;) {
                    if (m_conns[c]->listener->index == i) {
                        m_conns[c]->out += m_raw[i];
                        break;
                    }
                }
                m_raw[i].clear();
            }
            for (size_t c = 0; c < m_conns.size();) {
                Conn* conn = m_conns[c];
                Fill(conn, now);
                if (!Flush(conn)) {
                    Close(conn);
                    continue;
                }
                if (conn->opened && !conn->infoSent)
                    timeout = 5;
                ++c;
            }
            fds.push_back({m_wake[0], POLLIN, 0});
            for (Listener* l : m_listeners)
                if (l->fd >= 0)
                    fds.push_back({l->fd, POLLIN, 0});
            for (Conn* conn : m_conns)
                fds.push_back({conn->fd, (short)(POLLIN | (conn->out.empty() ? 0 : POLLOUT)), 0});
        }
        poll(fds.data(), fds.size(), timeout);
        std::lock_guard<std::mutex> lock(m_mutex);
        char drain[64];
        while (read(m_wake[0], drain, sizeof(drain)) > 0) {
        }
        for (Listener* l : m_listeners)
            if (l->fd >= 0)
                Accept(l);
        for (size_t c = 0; c < m_conns.size();) {
            Conn* conn = m_conns[c];
            if (!Read(conn)) {
                Close(conn);
                continue;
            }
            ++c;
        }
        m_changed.notify_all();
    }
}
