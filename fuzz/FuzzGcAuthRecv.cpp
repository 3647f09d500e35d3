// The authentication server's messages as the client takes them: a link record made as the
// connection module makes one, keyed in memory, greeted with link ready, then any stream of
// deciphered server messages in any pieces while a few requests wait for their replies.
// Whatever arrives must end in handled messages, a closed link or a failed request, never
// more; every request still ends with its result.
//
// Input: one byte that chooses the reads' sizes, one byte whose bits choose the requests,
// then the deciphered stream. The four bytes "TRN" and a digit '0'-'7' stand for the
// sequence id of the request of that number, so that replies can find their request.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/StrConv.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcSrv.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"
#include "fuzz/FuzzGcLink.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

static const uint8_t FUZZ_KEY[MSGCONN_KEY_BYTES] = {0x61, 0x75, 0x74, 0x68, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20,
                                                     0x6b, 0x65, 0x79, 0x20, 0x30, 0x30, 0x31, 0x32, 0x33, 0x34};
static const uint8_t FUZZ_SEED[MSGCONN_SEED_BYTES] = {7, 6, 5, 4, 3, 2, 1};
static const uint8_t FUZZ_ID[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr unsigned FUZZ_REQUESTS = 8;

static uint8_t s_keyRecord[MSGCONN_SERVER_KEY_RECORD_BYTES];
static uint32_t s_lastSeq;

static HArchive s_archive;
static char s_folder[] = "/tmp/FuzzGcAuthRecvXXXXXX";

// Closed before the I/O layer shuts down at exit, which stops on a file still open.
static void CloseArchive() {
    FileSetDefaultArchive(nullptr);
    HandleClose(s_archive);
    for (int i = 0; i < 5000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        usleep(1000);
    std::filesystem::remove_all(s_folder);
}

static void FuzzSetUp() {
    static bool s_done;
    if (s_done)
        return;
    s_done = true;
    FuzzGcStartClient(FUZZ_KEY, FUZZ_SEED, s_keyRecord);
    // The program runs its links with its data archive open, where the server data file goes.
    if (!mkdtemp(s_folder))
        abort();
    char16_t path[256];
    StrUtf8ToUtf16(path, 256, (std::string(s_folder) + "/Fuzz.dat").c_str());
    s_archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!s_archive)
        abort();
    FileSetDefaultArchive(s_archive);
    atexit(CloseArchive);
}

// Each request makes exactly one transaction, so its sequence id is known.
static uint32_t StartRequest(unsigned which) {
    static const uint8_t zeros[16] = {};
    switch (which) {
        case 0:
            NetGameClientLoginWithToken(FUZZ_ID, FUZZ_ID, u"fuzz", u"Portal", nullptr);
            break;
        case 1:
            NetGameClientSelectCharacter(u"Hero");
            break;
        case 2:
            NetGameClientTravel(1, 2, 3, GC_REGION_CURRENT, u"Hero", FUZZ_ID, zeros, 4);
            break;
        case 3:
            NetGameClientGetDistrictCounts(1, 2, 3);
            break;
        case 4:
            NetGameClientFriendQuery(FUZZ_ID, u"Pal");
            break;
        case 5:
            NetGameClientShopGetCatalog();
            break;
        case 6:
            NetGameClientCreateCharacter(u"Newcomer", FUZZ_ID, 3, zeros);
            break;
        default:
            NetGameClientRenameCharacter(u"Hero", u"Other");
            break;
    }
    if (++s_lastSeq == 0)
        s_lastSeq = 1;
    return s_lastSeq;
}

static bool Feed(uintptr_t* slot, const uint8_t* data, size_t bytes) {
    bool ok = GcAuthOnConnEvent(GC_CONN_CODE_DATA, nullptr, (unsigned)bytes, data, slot);
    GcTransPump();
    return ok;
}

static void RunOne(const uint8_t* data, size_t size) {
    uint8_t control = data[0];
    uint8_t requests = data[1];
    std::vector<uint8_t> wire(data + 2, data + size);

    GcConnUp up = {};
    up.protocol = GC_PROTOCOL_AUTH;
    up.connId = 0x51;
    memcpy(up.entropy, FUZZ_SEED, sizeof(FUZZ_SEED));
    AddrFromString(&up.addr, u"127.0.0.1", 1);
    uintptr_t slot = 0;
    FuzzGcCheck(GcAuthOnConnEvent(GC_CONN_CODE_UP, nullptr, sizeof(up), &up, &slot));
    FuzzGcCheck(Feed(&slot, s_keyRecord, sizeof(s_keyRecord)));

    MsgCipher server;
    MsgConnCipherInit(&server, FUZZ_KEY, sizeof(FUZZ_KEY));
    uint8_t ready[10] = {GC_AUTH_SC_LINK_READY, 0, 0x34, 0x12, 0, 0, 5, 0, 0, 0};
    MsgCipherProcess(&server, ready, ready, sizeof(ready));
    FuzzGcCheck(Feed(&slot, ready, sizeof(ready)));

    uint32_t seqs[FUZZ_REQUESTS] = {};
    for (unsigned i = 0; i < FUZZ_REQUESTS; ++i)
        if (requests & (1u << i))
            seqs[i] = StartRequest(i);
    for (size_t at = 0; at + 4 <= wire.size(); ++at) {
        if (wire[at] == 'T' && wire[at + 1] == 'R' && wire[at + 2] == 'N' && wire[at + 3] >= '0' &&
            wire[at + 3] < '0' + FUZZ_REQUESTS) {
            uint32_t seq = seqs[wire[at + 3] - '0'];
            memcpy(wire.data() + at, &seq, 4);
            at += 3;
        }
    }
    MsgCipherProcess(&server, wire.data(), wire.data(), wire.size());

    FuzzGcFeedPieces(wire, control, [&](const uint8_t* piece, size_t bytes) { return Feed(&slot, piece, bytes); });
    GcAuthOnConnEvent(GC_CONN_CODE_CLOSED, nullptr, 0, nullptr, &slot);
    GcAuthOnConnEvent(GC_CONN_CODE_RELEASED, nullptr, 0, nullptr, &slot);
    FuzzGcCheck(slot == 0);
    // Every request still waiting ends now, with its result.
    NetGameClientLogout();
    GcTransPump();
    uint32_t linkId;
    FuzzGcCheck(GcAuthCmdQueryServerError(&linkId) != 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536)
        return 0;
    FuzzSetUp();
    TestAppContext& app = TestAppContext::Get();
    app.Run([&] { RunOne(data, size); });
    app.Events().clear();
    return 0;
}
