#pragma once
// The run's game world on loopback: a game server that speaks the game protocol's core
// messages and every state module's tables as the client has them, and plays what the game
// view needs to enter the one map and walk there. For each client whose link comes up it
// answers the connect, enters the map (map entry; on the ready request the map file; once the
// client has taken or refused it, map ready), sets the time and keeps it going, creates the player's own character, another
// player standing and one walking to and fro, and says one chat line. Movement requests are
// kept for the tests; a stop is answered with the position check of the point it names; a
// leave by ending the link.
// Test fixtures, not features.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Tests/Support/MsgStandIn.h"
#include "Tests/Support/TnWorld.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

// Requests of the player's movement the world keeps (the character client's ids).
enum : uint32_t {
    TN_MOVE_DIRECTION = 61,  // walking by keys: point, plane, direction, move code
    TN_MOVE_TO_POINT = 62,   // walking to a clicked point
    TN_MOVE_TURN = 64,       // turning by keys
    TN_MOVE_STOP = 71,       // stopped at a point
};

struct TnGameWorldOptions {
    // The client opens every game connection on the file servers' port: the world listens
    // there (0: a port the system picks), on a loopback address of its own.
    const char16_t* address = u"127.0.0.8";
    uint16_t port = 0;
    uint32_t mapId = TN_WORLD_MAP_ID;
    uint32_t mapFileId = TN_WORLD_MAP_FILE_ID;
    float spawnX = TN_WORLD_SPAWN_X, spawnY = TN_WORLD_SPAWN_Y;
    uint32_t spawnFacing = TN_WORLD_SPAWN_FACING;
    // The other player standing, and the third walking between the two points.
    float otherX = TN_WORLD_OTHER_X, otherY = TN_WORLD_OTHER_Y;
    float walkToX = TN_WORLD_WALK_TO_X, walkToY = TN_WORLD_WALK_TO_Y;
    // The other two players' names; the first says the chat line.
    std::u16string standingName = u"Mira Tarn";
    std::u16string walkingName = u"Rook Tarn";
    std::u16string chatSender = u"Mira Tarn";
    std::u16string chatText = u"Welcome to the stand-in world.";
    // Time updates this far apart.
    unsigned tickMs = 100;
};

// One movement request as the client sent it: the id, the point (x, y, plane) and, for
// walking by keys, the direction.
struct TnMoveRequest {
    unsigned client = 0;
    uint32_t id = 0;
    float x = 0, y = 0;
    uint32_t plane = 0;
    float dirX = 0, dirY = 0;
    uint32_t code = 0;
};

class TnGameWorld {
public:
    // lastTrans: the highest sequence id the client used so far (the authentication world's),
    // which its connect transaction follows.
    TnGameWorld(const TnGameWorldOptions& options, std::function<uint32_t()> lastTrans);
    ~TnGameWorld();
    TnGameWorld(const TnGameWorld&) = delete;
    TnGameWorld& operator=(const TnGameWorld&) = delete;

    NetAddr Address() const { return m_server->Address(); }
    MsgStandIn& Server() { return *m_server; }
    const TnGameWorldOptions& Options() const { return m_options; }

    // Agent and player ids of the world.
    static constexpr uint32_t PLAYER_ID = 4;
    static constexpr uint32_t OWN_AGENT = 21;
    static constexpr uint32_t STANDING_AGENT = 22;
    static constexpr uint32_t WALKING_AGENT = 23;
    // The value naming the own agent controlled and the camera's.
    static constexpr uint32_t OWN_AGENT_CONTROL = 3;
    // The characters' speed in world units per second at move speed 1: the server gives it in
    // each agent's creation, and this world takes this one for all three.
    static constexpr float WALK_SPEED = 288.0f;

    // True once the client has been sent the map and its characters (from the index'th
    // client on).
    bool WaitEntered(unsigned client = 0, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    // The next movement request of any client, in order; false when none came in time.
    bool WaitMoveRequest(TnMoveRequest* request, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    std::vector<TnMoveRequest> MoveRequests();
    // Ends the newest client's link from the server's side, as a server that went away.
    void DropLink();
    unsigned Clients() { return m_server->Clients(); }
    bool WaitClosed(unsigned client, int timeoutMs = MSG_STAND_IN_PATIENCE_MS) {
        return m_server->WaitClosed(client, timeoutMs);
    }
    // The clients whose links have ended, each with TnNextSequence at the time, in order.
    std::vector<std::pair<unsigned, uint64_t>> Closed();
    // Another chat line to every entered client.
    void SayChat(const std::u16string& sender, const std::u16string& text);
    // Asks every entered client for its performance report: once the answer has come (Received
    // of the core's performance message grows), the client has read all sent before.
    void AskPerformance();
    // Every record a client sent, by id, for the tests that look further.
    unsigned Received(uint32_t id);

private:
    struct ClientState;
    void Serve();
    void Step(unsigned client, ClientState& state, uint32_t now);
    void Take(unsigned client, ClientState& state, const MsgStandInRecord& record);
    void SendMapFile(unsigned client);
    void Enter(unsigned client);
    // The character the client plays, by the id its connect header carries.
    std::u16string OwnName(unsigned client);
    void Send(unsigned client, std::initializer_list<MsgWord> words);
    void SendChat(unsigned client, const std::u16string& sender, const std::u16string& text);

    TnGameWorldOptions m_options;
    std::function<uint32_t()> m_lastTrans;
    std::vector<MsgSendDef> m_send;
    std::vector<MsgRecvDef> m_recv;
    std::unique_ptr<MsgStandIn> m_server;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TnMoveRequest> m_moves;
    size_t m_movesTaken = 0;
    std::vector<unsigned> m_entered;
    std::vector<std::pair<std::u16string, std::u16string>> m_chatQueue;
    std::vector<uint32_t> m_received;
    std::vector<std::pair<unsigned, uint64_t>> m_closed;
    std::atomic<int> m_drop{-1};
    std::atomic<bool> m_askPerformance{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
