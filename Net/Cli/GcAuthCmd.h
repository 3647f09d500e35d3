#pragma once
// The authentication server's side of the client: the link record of each established
// authentication connection (at most one is current), its protocol handler, the protocol-3
// message tables, one sender per request message, the receive handlers that hand replies
// to the transactions (Net/Cli/GcApi.h), the keep-alive, the machine id, the cached
// preferred server address and the server data file exchange.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

struct NtSocket;

// Auth-server message ids, client to server.
enum : unsigned {
    GC_AUTH_CS_KEEP_ALIVE = 0,
    GC_AUTH_CS_USER = 1,
    GC_AUTH_CS_MACHINE = 2,
    GC_AUTH_CS_RESEND_EMAIL = 23,
    GC_AUTH_CS_CHARACTER_DELETE = 7,
    GC_AUTH_CS_CHARACTER_SELECT = 10,
    GC_AUTH_CS_DISTRICT_COUNTS = 11,
    GC_AUTH_CS_LOGOUT = 13,
    GC_AUTH_CS_PLAYER_STATUS = 14,
    GC_AUTH_CS_TEXT = 17,
    GC_AUTH_CS_LANGUAGE = 22,
    GC_AUTH_CS_SERVER_FILE_CRC = 35,
    GC_AUTH_CS_TRAVEL_EXTRA = 37,
    GC_AUTH_CS_ACKNOWLEDGE = 38,
    GC_AUTH_CS_TRAVEL = 41,
    GC_AUTH_CS_LOGIN = 56,
    GC_AUTH_CS_SHOP_INIT = 4,
    GC_AUTH_CS_CHANGE_NAME = 5,
    GC_AUTH_CS_CHARACTER_CREATE = 9,
    GC_AUTH_CS_FRIEND_UPDATE = 12,
    GC_AUTH_CS_RESET_PASS = 24,
    GC_AUTH_CS_CHANGE_PASS = 25,
    GC_AUTH_CS_FRIEND_UPDATE_BY_NAME = 26,
    GC_AUTH_CS_FRIEND_QUERY = 27,
    GC_AUTH_CS_AUTH_DATA_CHUNK = 32,
    GC_AUTH_CS_AUTH_DATA = 33,
    GC_AUTH_CS_SHOP_CATALOG = 39,
    GC_AUTH_CS_CHARACTER_RENAME = 42,
    GC_AUTH_CS_SHOP_END = 45,
    GC_AUTH_CS_CHARACTER_PAID_RENAME = 55,
};

// Server to client.
enum : unsigned {
    GC_AUTH_SC_KEEP_ALIVE = 0,
    GC_AUTH_SC_LINK_READY = 1,
    GC_AUTH_SC_RESULT = 3,
    GC_AUTH_SC_TEXT = 4,
    GC_AUTH_SC_CHARACTER = 7,
    GC_AUTH_SC_ADDRESS = 8,
    GC_AUTH_SC_TRAVEL = 9,
    GC_AUTH_SC_AUTH_MESSAGE = 13,
    GC_AUTH_SC_MESSAGE_RECORD = 16,
    GC_AUTH_SC_ACCOUNT_DATA = 17,
    GC_AUTH_SC_MESSAGE_NEW = 18,
    GC_AUTH_SC_MESSAGES_END = 19,
    GC_AUTH_SC_ACCOUNT_STATE = 20,
    GC_AUTH_SC_AUTH_DATA = 22,
    GC_AUTH_SC_SERVER_FILE = 23,
    GC_AUTH_SC_RIGHTS = 24,
    GC_AUTH_SC_DISTRICT_COUNTS = 26,
    GC_AUTH_SC_RESULT_WORDS = 27,
    GC_AUTH_SC_BETA_INVITES = 2,
    GC_AUTH_SC_FRIEND_UPDATE = 10,
    GC_AUTH_SC_FRIEND_STATUS = 11,
    GC_AUTH_SC_PLAYER_TEXT = 12,
    GC_AUTH_SC_SHOP_STATUS = 28,
    GC_AUTH_SC_SHOP_CATALOG = 29,
    GC_AUTH_SC_FRIEND_INFO = 32,
    GC_AUTH_SC_FRIEND_INFO_ALT = 33,
    GC_AUTH_SC_SHOP_ITEM = 35,
    GC_AUTH_SC_SHOP_PROMOTION_BITS = 38,
};

constexpr unsigned GC_AUTH_KEEP_ALIVE_SECONDS = 120;
constexpr unsigned GC_MACHINE_ID_BYTES = 16;
constexpr unsigned GC_NAME_CHARS = 20;
constexpr unsigned GC_ACCOUNT_CHARS = 64;
constexpr unsigned GC_PROVIDER_CHARS = 32;
constexpr unsigned GC_OS_NAME_CHARS = 32;
constexpr unsigned GC_TEXT_CHARS = 256;
constexpr unsigned GC_SUMMARY_BYTES = 64;
constexpr unsigned GC_FEATURE_BYTES = 200;
constexpr unsigned GC_AUTH_DATA_BYTES = 2048;
constexpr unsigned GC_AUTH_DATA_CHUNK_BYTES = 512;
constexpr unsigned GC_AUTH_TEXT_CHARS = 2048;
constexpr unsigned GC_DIGEST_BYTES = 20;
constexpr unsigned GC_SERVER_FILE_CHUNK_BYTES = 4096;
// Transfer form: u32 size, u32 CRC, compressed bytes, which are never more than the size:
// a server that sends more fails the transfer instead of growing the buffer.
constexpr unsigned GC_SERVER_FILE_MAX_BYTES = 0x8000;
constexpr unsigned GC_SERVER_FILE_MAX_TRANSFER = 8 + GC_SERVER_FILE_MAX_BYTES;
constexpr uint32_t GC_SERVER_FILE_ID = 10;

// The protocol-3 tables, for registering and for the stand-in server of the tests.
const MsgSendDef* GcAuthGetSendTable(unsigned* count);
const MsgRecvDef* GcAuthGetRecvTable(unsigned* count);
void GcAuthRegisterProtocol();
void GcAuthUnregisterProtocol();

bool GcAuthOnConnEvent(unsigned code, NtSocket* sock, unsigned bytes, const void* data, uintptr_t* linkSlot);

// 0 with a current link (*linkId its id); else -1 while a link is pending or the connection
// module's state.
int GcAuthCmdQueryServerError(uint32_t* linkId);
bool GcAuthIsLoggedIn();
void GcAuthReopen(unsigned dnsIndex);

const uint8_t* GcAuthGetMachineId();
const NetAddr* GcAuthGetPreferredAddress();
void GcAuthSetPreferredAddress(const NetAddr* addr);
uint32_t GcAuthGetServerFileCrc();

// Senders; each needs a current link and takes the transaction's sequence id first.
void GcAuthCmdSendLogin(uint32_t trans, const uint8_t userId[16], const uint8_t token[16], const char16_t* character,
                        const char16_t* provider);
void GcAuthCmdSendTransOnly(unsigned msgId, uint32_t trans);
void GcAuthCmdSendTransName(unsigned msgId, uint32_t trans, const char16_t* name);
void GcAuthCmdSendDistrictCounts(uint32_t trans, uint32_t a, uint32_t b, uint32_t c);
void GcAuthCmdSendTravel(uint32_t trans, uint32_t gameType, uint32_t map, uint32_t c, uint32_t region,
                         const uint8_t extraId[16], uint32_t value);
void GcAuthCmdSendLogout(uint32_t value);
void GcAuthCmdSendPlayerStatus(uint32_t status);
void GcAuthCmdSendText(const char16_t* text);
// A command the game server handed back goes to the authentication server as a text message:
// 0 when sent, else the authentication connection's state (GcAuthCmdQueryServerError).
int NetGameClientSendAuthCommand(const char16_t* text);
void GcAuthCmdSendAcknowledge(uint8_t value);
void GcAuthCmdSendLanguage(unsigned index);
// Account changes: the credential digests stand for the passwords, which never travel; the
// proof binds the old digest to the current link. newName null or empty: unchanged.
void GcAuthCmdSendAccountChangeName(uint32_t trans, const uint8_t oldDigest[GC_DIGEST_BYTES],
                                    const uint8_t newDigest[GC_DIGEST_BYTES], const char16_t* newName);
void GcAuthCmdSendAccountChangePass(uint32_t trans, const uint8_t oldDigest[GC_DIGEST_BYTES],
                                    const uint8_t newDigest[GC_DIGEST_BYTES]);
void GcAuthCmdSendAccountResetPass(uint32_t trans, const char16_t* accountName);
// Message 33 with the total, then message 32 per chunk of at most 512 bytes.
void GcAuthCmdSendAuthData(uint32_t trans, unsigned bytes, const uint8_t* data);
void GcAuthCmdSendCharacterCreate(uint32_t trans, const char16_t* name, unsigned bytes, const uint8_t* summary);
void GcAuthCmdSendCharacterRename(unsigned msgId, uint32_t trans, const char16_t* oldName, const char16_t* newName);
void GcAuthCmdSendFriendUpdate(uint32_t trans, uint32_t state, const uint8_t playerId[16]);
void GcAuthCmdSendFriendUpdateByName(uint32_t trans, uint32_t state, const char16_t* characterName,
                                     const char16_t* friendName);
void GcAuthCmdSendFriendQuery(uint32_t trans, const uint8_t playerId[16], const char16_t* name);
