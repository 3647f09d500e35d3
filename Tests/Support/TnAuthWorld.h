#pragma once
// The run's authentication world on loopback: a web gate (plain HTTP, which the client allows
// only to a loopback portal) that knows one test account, and the authentication server behind
// it, which lists that account's two characters and sends a travel or a character change on
// to the game world. Both answer on their own threads, so a whole program can run against them;
// tests read what they saw through the counters and waits. Test fixtures, not features.
//
// The account's password is made at start-up (or given by the caller): the tree holds none.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Tests/Support/MsgStandIn.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/WebGateStandIn.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdint.h>
#include <string>
#include <thread>
#include <vector>

// The two characters of the test account, in the order the server lists them.
inline const char16_t* const TN_CHARACTER_NAMES[] = {u"Wren Tarn", u"Ash Tarn"};
constexpr unsigned TN_CHARACTERS = 2;
// The characters' keys (their ids) differ in the first byte: this, then the next.
constexpr uint8_t TN_CHARACTER_KEY_FIRST = 0xd0;
// The game type and reply value of every travel the world answers.
constexpr uint32_t TN_GAME_TYPE = 6;
constexpr uint32_t TN_TRAVEL_REPLY_VALUE = 0x7A11;
// The log-in error of a name and password the gate does not know ("no account for these
// credentials").
constexpr int16_t TN_ERROR_UNKNOWN_ACCOUNT = 11;

struct TnAuthWorldOptions {
    std::string account = "tester@tarnwold.test";
    std::string password;  // empty: one made at start-up
    uint32_t mapId = TN_WORLD_MAP_ID;  // the characters' map, which every travel reaches
};

// What the authentication server saw, in the order it came.
struct TnAuthEvent {
    enum Kind { GREETED, LOGGED_IN, REFUSED, SELECTED, TRAVEL, CLOSED } kind;
    unsigned client = 0;
    uint32_t trans = 0;
    uint32_t value = 0;  // TRAVEL: the map asked for
    std::u16string name; // SELECTED: the character
    uint64_t sequence = 0;  // TnNextSequence when it was noted
};

// One counter for both worlds, so that what each saw can be put in one order.
uint64_t TnNextSequence();

class TnAuthWorld {
public:
    explicit TnAuthWorld(const TnAuthWorldOptions& options = {});
    ~TnAuthWorld();
    TnAuthWorld(const TnAuthWorld&) = delete;
    TnAuthWorld& operator=(const TnAuthWorld&) = delete;

    const std::string& Account() const { return m_account; }
    const std::string& Password() const { return m_password; }
    // "127.0.0.1:<port>" for the "-authsrv" and "-portal" switches.
    std::string Address() const;
    std::string GateAddress() const;
    MsgStandIn& Server() { return *m_server; }
    WebGateStandIn& Gate() { return *m_gate; }

    // Where travels and character changes send the client: the game world's address.
    void SetGameServer(const NetAddr& address);
    // The highest sequence id any client's request carried: the game world's connect answer
    // follows it.
    uint32_t LastTrans() const { return m_lastTrans.load(); }

    std::vector<TnAuthEvent> Events();
    // True once an event of the kind (from the index'th of its kind on) has come.
    bool WaitEvent(TnAuthEvent::Kind kind, unsigned index = 0, int timeoutMs = MSG_STAND_IN_PATIENCE_MS);
    unsigned Count(TnAuthEvent::Kind kind);
    // Password log-ins the gate refused.
    unsigned RefusedPasswords() const { return m_refusedPasswords.load(); }
    // The account's preferences as the server keeps them for it: every log-in delivers them,
    // and a client's store replaces them. They start as a block of the current version with
    // no sections (an account that never stored any).
    std::vector<uint8_t> AccountPreferences();
    // The stores the server took whole.
    unsigned PreferenceStores();

private:
    WebGateReply Portal(const WebGateRequest& request);
    void Serve();
    void Answer(unsigned client, const MsgStandInRecord& record);
    void AnswerLogin(unsigned client, uint32_t trans, const MsgStandInRecord& record);
    // A store of the account's preferences: its announced size, then its pieces.
    void StartPreferences(unsigned client, uint32_t trans, const MsgStandInRecord& record);
    void TakePreferencePiece(unsigned client, const MsgStandInRecord& record);
    void Note(TnAuthEvent event);

    std::string m_account;
    std::string m_password;
    uint32_t m_mapId;
    uint8_t m_token[16];
    uint8_t m_userId[16];
    std::unique_ptr<WebGateStandIn> m_gate;
    std::unique_ptr<MsgStandIn> m_server;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TnAuthEvent> m_events;
    std::vector<uint8_t> m_preferences;
    unsigned m_preferenceStores = 0;
    // Per client, the store on its way (the serving thread's alone).
    struct PreferenceUpload {
        bool open = false;
        uint32_t trans = 0;
        uint32_t total = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<PreferenceUpload> m_uploads;
    NetAddr m_game = {};
    std::atomic<uint32_t> m_lastTrans{0};
    std::atomic<unsigned> m_refusedPasswords{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

