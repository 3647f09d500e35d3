#pragma once
// A stand-in file server on several loopback addresses (127.0.0.x, one port for all), for
// the tests of the file client. It checks the opening block, answers with its server
// information after a delay of each address's own, serves the requested files of one shared
// file set whole or as deltas against the version the request names, honours the client's
// window and flushes, and can misbehave on purpose: damage a delivery, drop a connection,
// refuse connections, or write raw bytes. Its own thread runs every connection; any thread
// may call it.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

constexpr int FILESRV_STAND_IN_PATIENCE_MS = 30000;

struct FileSrvStandInRequest {
    unsigned server;
    uint32_t fileId;
    uint32_t deltaFileId;
};

class FileSrvStandIn {
public:
    // hosts: the last byte of each address, 127.0.0.<host>. Port 0 takes one that is free on
    // every address.
    explicit FileSrvStandIn(std::vector<unsigned> hosts, uint16_t port = 0);
    ~FileSrvStandIn();
    FileSrvStandIn(const FileSrvStandIn&) = delete;
    FileSrvStandIn& operator=(const FileSrvStandIn&) = delete;

    uint16_t Port() const { return m_port; }
    static std::string Address(unsigned host) { return "127.0.0." + std::to_string(host); }
    // The file client's settings as the profile file it reads (UTF-16 with its mark): the
    // port pair, the failure time, and host name n (from 1) to 127.0.0.<host> per entry.
    static std::string Settings(uint16_t port, uint16_t otherPort, const std::map<unsigned, unsigned>& names,
                                unsigned connectFailMs = 60000);

    void SetIds(uint32_t programFileId, uint32_t depTableFileId);
    void SetFile(uint32_t fileId, const std::string& bytes);
    // Milliseconds between the opening block and the server information, per server index.
    void SetInfoDelay(unsigned server, unsigned ms);
    // The next `times` deliveries of fileId carry a damaged byte.
    void DamageFile(uint32_t fileId, unsigned times = 1);
    // Delivers every file with the header's sizes swapped for these.
    void LieAboutSizes(uint32_t outputBytes, uint32_t compressedBytes);
    // The server's connections close after it has sent this many file bytes (0: never).
    void DropAfter(unsigned server, uint64_t bytes);
    // Refused servers close their listening socket and every connection.
    void Refuse(unsigned server);
    // Written to the server's newest connection as they stand.
    void SendRaw(unsigned server, const std::string& bytes);
    // Data bytes per data packet (the wire allows up to 32768).
    void SetChunk(unsigned bytes);
    // Holds every delivery until Release: the client's requests pile up meanwhile.
    void Hold(bool hold);
    // The delivery of fileId stops after this many of its data bytes (0: right after its
    // header) until another file is named; 0 names none.
    void PauseFile(uint32_t fileId, uint32_t bytes = 0);

    unsigned Connections(unsigned server);
    unsigned OpenConnections(unsigned server);
    unsigned Flushes(unsigned server);
    std::vector<FileSrvStandInRequest> Requests();
    std::vector<uint32_t> WindowSizes(unsigned server);
    uint64_t BytesSent(unsigned server);
    // True once pred holds (checked whenever something changes, with the stand-in's lock held:
    // pred must not call the stand-in); false after timeoutMs.
    template <class Pred>
    bool WaitFor(Pred pred, int timeoutMs = FILESRV_STAND_IN_PATIENCE_MS) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(); });
    }

    struct Conn;
    struct Listener;

private:
    void Run();
    void Accept(Listener* listener);
    bool Read(Conn* conn);
    bool Packet(Conn* conn, const uint8_t* p, unsigned length);
    void Fill(Conn* conn, uint64_t now);
    bool Flush(Conn* conn);
    void Close(Conn* conn);
    void Wake();

    uint16_t m_port = 0;
    std::vector<Listener*> m_listeners;
    std::vector<Conn*> m_conns;
    int m_wake[2] = {-1, -1};
    bool m_quit = false;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint32_t m_programFileId = 0;
    uint32_t m_depTableFileId = 0;
    std::map<uint32_t, std::string> m_files;
    // Blocks already compressed, with their check, by {file id, delta file id}; SetFile drops
    // the file's. Deliveries share the block, so that serving a file again costs no copy.
    struct Packed {
        std::shared_ptr<const std::string> block;
        uint32_t crc = 0;
    };
    std::map<std::pair<uint32_t, uint32_t>, Packed> m_packed;
    std::map<uint32_t, unsigned> m_damage;
    uint32_t m_lieOutput = 0;
    uint32_t m_lieCompressed = 0;
    unsigned m_chunk = 8192;
    bool m_hold = false;
    uint32_t m_pauseFile = 0;
    uint32_t m_pauseBytes = 0;
    std::vector<FileSrvStandInRequest> m_requests;
    std::vector<std::string> m_raw;  // per server, waiting for the thread
};
