#pragma once
// The client API: the one door to the account side of the servers. Each request becomes a
// transaction (GcTrans) in one pending list, served strictly one at a time in creation order;
// its result always arrives later as a GC_EVENT_* message posted to the event context that
// started the client. Between requests the API keeps the session's data and answers getters.
// Everything runs on that application event context.

#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include <stdint.h>

struct MsgQueue;
struct EventContext;

// Result messages (EVENT_MESSAGE ids on the application context).
enum : unsigned {
    GC_EVENT_AUTH_READY = 10,
    GC_EVENT_LOGIN = 14,
    GC_EVENT_ACCOUNT_STATE = 15,
    GC_EVENT_ACCOUNT_RESEND_EMAIL = 17,
    GC_EVENT_DISTRICT_COUNTS = 27,
    GC_EVENT_TRAVEL = 29,
    GC_EVENT_GAME_CONNECT = 30,
    GC_EVENT_CHARACTER_DELETE = 33,
    GC_EVENT_CHARACTER_SELECT = 35,
    GC_EVENT_SESSION = 43,
    GC_EVENT_AUTH_MESSAGE = 46,  // u32 code, u32 word, two texts back to back, each up to its terminator
    GC_EVENT_MESSAGE_NEW = 48,
    GC_EVENT_MESSAGES_LOADED = 50,
    GC_EVENT_SERVER_FILE = 51,
    GC_EVENT_GAME_LINK_LOST = 161,
    GC_EVENT_PING = 162,
    GC_EVENT_LOGIN_SECOND_FACTOR = 205,
    GC_EVENT_SAVED_LOGIN_READ = 210,
    GC_EVENT_SAVED_LOGIN_WRITE = 211,
    GC_EVENT_SAVED_LOGIN_DELETE = 212,
    GC_EVENT_ACCOUNT_CHANGE_NAME = 16,
    GC_EVENT_ACCOUNT_RESET_PASS = 18,
    GC_EVENT_ACCOUNT_CHANGE_PASS = 19,
    GC_EVENT_AUTH_DATA = 21,
    GC_EVENT_ACCOUNT_RIGHTS = 26,
    GC_EVENT_CHARACTER_CREATE = 36,
    GC_EVENT_CHARACTER_RENAME = 37,
    GC_EVENT_FRIEND_UPDATE = 38,
    GC_EVENT_FRIEND_QUERY = 39,
    GC_EVENT_FRIEND_INFO = 40,
    GC_EVENT_FRIEND_INFO_ALT = 41,
    GC_EVENT_FRIEND_STATUS = 44,
    GC_EVENT_PLAYER_TEXT = 45,
    GC_EVENT_SHOP_INIT = 55,
    GC_EVENT_SHOP_CATALOG = 56,
    GC_EVENT_SHOP_CHECKOUT = 59,
    GC_EVENT_SHOP_END = 62,
    GC_EVENT_SHOP_PROMOTION_BITS = 193,
    GC_EVENT_CHARACTER_PAID_RENAME = 203,
    GC_EVENT_PLATFORM_TOKEN_LOGIN = 209,
    GC_EVENT_PLATFORM_TICKET = 213,
    GC_EVENT_ACCOUNT_CREATE = 214,  // u32 result
};

// Error codes of the result events besides the servers' own.
enum : uint32_t {
    GC_ERROR_NONE = 0,
    GC_ERROR_CANCELLED = 1,
    GC_ERROR_LINK_LOST = 7,
    GC_ERROR_BAD_REPLY = 10,
    GC_ERROR_SESSION = 14,
    GC_ERROR_WEB_42 = 242,
    GC_ERROR_WEB_BAD_REPLY = 243,
    GC_ERROR_NO_GAME_ACCOUNT = 244,
    GC_ERROR_GAME_ACCOUNTS = 245,
    GC_ERROR_NOT_STARTED = 248,
    GC_ERROR_NO_PLATFORM_TICKET = 250,
    GC_ERROR_PLATFORM_TOKEN_LOGIN = 253,
    GC_ERROR_GAME_ACCOUNTS_FAILED = 249,
    GC_ERROR_NO_SAVED_LOGIN = 254,
    GC_ERROR_SAVE_LOGIN = 255,
    GC_ERROR_DELETE_LOGIN = 256,
};

// Log-in result record (payload of GC_EVENT_LOGIN): 352 bytes, little-endian, unpadded.
constexpr unsigned GC_LOGIN_RECORD_BYTES = 352;
constexpr unsigned GC_LOGIN_OFFSET_PROVIDER = 4;
constexpr unsigned GC_LOGIN_OFFSET_ACCOUNT = 68;
constexpr unsigned GC_LOGIN_OFFSET_CHARACTER = 196;
constexpr unsigned GC_LOGIN_OFFSET_ADDRESS = 236;
constexpr unsigned GC_LOGIN_OFFSET_REGION = 260;
constexpr unsigned GC_LOGIN_OFFSET_DETAIL = 264;
constexpr unsigned GC_LOGIN_OFFSET_ACCOUNT_STATE = 272;
constexpr unsigned GC_LOGIN_OFFSET_FLAGS = 276;
constexpr unsigned GC_LOGIN_OFFSET_ACCOUNT_TYPE = 280;
constexpr unsigned GC_LOGIN_OFFSET_SESSION_KEY = 284;
constexpr unsigned GC_LOGIN_OFFSET_CHARACTER_ID = 300;
constexpr unsigned GC_LOGIN_OFFSET_MASK_A = 320;
constexpr unsigned GC_LOGIN_OFFSET_MASK_B = 328;
constexpr unsigned GC_LOGIN_OFFSET_BYTE = 336;
constexpr unsigned GC_LOGIN_OFFSET_RENAMES = 340;
constexpr unsigned GC_LOGIN_OFFSET_WORDS = 344;

// A message record the authentication server sent (messages 16 and 18), kept for the session.
struct GcMessageRecord {
    uint8_t key[16];
    uint32_t word;          // the server's first field, carried through
    char16_t sender[20];    // terminated
    char16_t second[20];    // a second name, terminated
    uint32_t unused;
    uint64_t time;          // system time, from the server's packed date
    char16_t text[256];     // terminated
};
static_assert(sizeof(GcMessageRecord) == 624);
// An account's mailbox holds a few dozen messages; the bound keeps a server that sends
// records without end from growing the client without end.
constexpr unsigned GC_MESSAGE_RECORDS_MAX = 1000;

constexpr unsigned GC_TRAVEL_RECORD_BYTES = 84;
constexpr unsigned GC_CHARACTER_SUMMARY_BYTES = 132;
constexpr unsigned GC_SAVED_LOGIN_RECORD_BYTES = 336;
constexpr unsigned GC_PING_SAMPLES = 10;
constexpr unsigned GC_PING_MAX_MS = 5000;
// Current region, as the travel request takes it.
constexpr int32_t GC_REGION_CURRENT = -3;

// What start-up reads from its switches for the client (the network layer reads none itself).
struct NetGameClientOptions {
    unsigned port = 0;  // the file servers' remembered port; 0: 6112
    bool fqdn = false;  // host names are looked up rooted
    const char16_t* portal = nullptr;  // the portal switch's web-gate host (plain HTTP, loopback only)
    unsigned portalPort = 0;           // its port; 0: 6601
    bool gles = false;                 // the OpenGL ES driver is chosen: load its libraries
    bool fmod = false;                 // the fmod switch: no OpenAL
    bool nativeLogin = false;          // offer the native platform log-in without a platform link
};

bool NetGameClientInit(const NetGameClientOptions& options);
void NetGameClientShutdown();
// Between NetGameClientInit and NetGameClientShutdown.
bool NetGameClientIsStarted();
// "host[:port]"; true when it parsed (it is then the only authentication address).
bool NetGameClientSetAuthServer(const char16_t* text);
void NetGameClientSetFlushMs(unsigned ms);

// Log-in with the web gate's answer: the user id and one-time token for the chosen account.
// The web gate calls it; the password log-in in front of it comes with the web gate.
void NetGameClientLoginWithToken(const uint8_t userId[16], const uint8_t token[16], const char16_t* loginName,
                                 const char16_t* provider, const char16_t* characterName);
// Log-in through the web gate; the result arrives as GC_EVENT_LOGIN, or first as
// GC_EVENT_LOGIN_SECOND_FACTOR when the gate asks for a second factor. A null account or
// password asks for a token for the chosen account alias of the open web session.
void NetGameClientLogin(const char16_t* accountName, const char16_t* password, const char16_t* characterName);
void NetGameClientChooseAccount(const char16_t* alias);
// The aliases of the last game-accounts reply, up to max of 64 characters each; the count kept.
unsigned NetGameClientGetAccountAliases(char16_t (*out)[64], unsigned max);
void NetGameClientLogout();
void NetGameClientCancel(uint32_t code);
bool NetGameClientIsCharacterSelected();

void NetGameClientResendEmail();
void NetGameClientDeleteCharacter(const char16_t* name);
void NetGameClientSelectCharacter(const char16_t* name);
void NetGameClientGetDistrictCounts(uint32_t a, uint32_t b, uint32_t c);
void NetGameClientTravel(uint32_t gameType, uint32_t map, uint32_t c, int32_t region, const char16_t* characterName,
                         const uint8_t characterId[16], const uint8_t extraId[16], uint32_t value);
void NetGameClientTravelDefault();
// The travel to the default game: game type 11, map 0, the current region.
void NetGameClientEnterGame();
void NetGameClientConnectGame(uint32_t a, uint32_t b, const NetAddr* serverAddress, uint32_t c, uint32_t d, uint32_t e);
int NetGameClientSendAuthText(const char16_t* text);
void NetGameClientSetLanguage(unsigned index);
void NetGameClientSetPlayerStatus(uint32_t status);

// Account, character, friend and shop requests; each result arrives as its GC_EVENT_*.
constexpr unsigned GC_SHOP_ITEMS_MAX = 128;
constexpr unsigned GC_SHOP_CATALOG_BYTES = 12 + 5 * 4 * GC_SHOP_ITEMS_MAX;
constexpr unsigned GC_AUTH_DATA_MAX_BYTES = 2048;
void NetGameClientChangeAccountName(const char16_t* newName, const char16_t* password);
void NetGameClientChangePassword(const char16_t* oldPassword, const char16_t* newPassword);
void NetGameClientResetPassword(const char16_t* accountName);
// No server here takes new accounts: answered at once, GC_EVENT_ACCOUNT_CREATE with
// GC_ERROR_NOT_STARTED. The password is never kept.
void NetGameClientCreateAccount(const char16_t* email, const char16_t* password);
// The platform's account link: without the platform, answered at once,
// GC_EVENT_PLATFORM_TOKEN_LOGIN with GC_ERROR_PLATFORM_TOKEN_LOGIN.
void NetGameClientPlatformTokenLogin();
// Log-in through the web gate with the platform's ticket, under the platform's provider
// name; the answer is GC_EVENT_LOGIN. The flag goes to the gate as it stands: false asks it
// to create no account. loginName (null: the platform account id) names a new account.
// Without a ticket the answer is at once GC_ERROR_NO_PLATFORM_TICKET.
void NetGameClientPlatformLogin(bool noCreateFlag, const char16_t* loginName);
// The account-bound blob the server keeps: false while the log-in has not delivered it or no
// link is logged in; true without a request when it holds these bytes already.
bool NetGameClientSetAuthData(unsigned bytes, const void* data);
// Copies the blob (GC_AUTH_DATA_MAX_BYTES room); the log-in must have delivered it. Its size.
unsigned NetGameClientGetAuthData(uint8_t* out);
void NetGameClientCreateCharacter(const char16_t* name, const uint8_t characterId[16], unsigned summaryBytes,
                                  const uint8_t* summary);
void NetGameClientRenameCharacter(const char16_t* oldName, const char16_t* newName);
void NetGameClientPaidRenameCharacter(const char16_t* oldName, const char16_t* newName);
void NetGameClientFriendUpdate(const uint8_t playerId[16], const char16_t* friendName, uint32_t state);
void NetGameClientFriendUpdateByName(const char16_t* characterName, const char16_t* friendName, uint32_t state);
void NetGameClientFriendQuery(const uint8_t playerId[16], const char16_t* name);
void NetGameClientShopInit();
void NetGameClientShopGetCatalog();
void NetGameClientShopEnd();
// Both need the platform account, which this build has not: the checkout answers 250 and the
// promotion bits request sends nothing.
void NetGameClientShopCheckout(unsigned count, const uint32_t* itemIds, const uint32_t* itemValues, uint32_t value);
void NetGameClientShopGetPromotionBits();
int NetGameClientSendAcknowledge(uint8_t value);
uint32_t NetGameClientGetAccountType();
uint32_t NetGameClientGetRenamesUsed();
void NetGameClientAddRenameUsed();

bool NetGameClientGetCharacter(unsigned index, uint8_t out[GC_CHARACTER_SUMMARY_BYTES]);
void NetGameClientFindCharacter(const char16_t* name, uint8_t out[GC_CHARACTER_SUMMARY_BYTES]);
unsigned NetGameClientGetCharacterCount();
void NetGameClientGetAccountName(char16_t* buffer, unsigned chars);
void NetGameClientGetCurrentCharacter(char16_t* buffer, unsigned chars);
void NetGameClientGetMachineId(uint8_t out[16]);
// The selected character's id of the session (zero before one is selected).
void NetGameClientGetCharacterId(uint8_t out[16]);
// The session's message record with this key; false (and a zeroed info) when none has it.
bool NetGameClientGetMessageRecord(const uint8_t key[16], GcMessageRecord* info);
unsigned NetGameClientGetLoginKind();
uint32_t NetGameClientGetRegion();
uint32_t NetGameClientGetHomeRegion();
uint64_t NetGameClientGetAccessMaskA();
uint64_t NetGameClientGetAccessMaskB();
unsigned NetGameClientGetFeatureCount(unsigned featureId);
int NetGameClientGetLastError(int* out);
int NetGameClientGetServerFileState();
void NetGameClientGetPing(unsigned* outLast, unsigned* outAverage);
void NetGameClientRecordPing(unsigned value);
void NetGameClientSetRegion(int32_t region);

// The saved log-in: each answer arrives as its GC_EVENT_SAVED_LOGIN_* message.
void NetGameClientReadSavedLogin();
void NetGameClientSaveLogin(const char16_t* accountName, const char16_t* password);
void NetGameClientDeleteSavedLogin();
// The password of the last saved log-in read (kept out of the event), then wiped here.
void NetGameClientTakeSavedPassword(char16_t* buffer, unsigned chars);
bool NetGameClientCanSavePassword();

// Advances the pending transactions (after every network event, and after every request).
void GcTransPump();

// Internal interface of the protocol modules.
struct GcAccountData {
    uint32_t trans;
    uint32_t region;
    uint32_t flags;
    uint64_t maskA;
    uint64_t maskB;
    uint8_t sessionKey[16];
    uint8_t characterId[16];
    uint32_t accountType;
    unsigned featureBytes;
    const uint8_t* features;
    uint8_t byteValue;
    uint32_t renamesUsed;
};

EventContext* IGcApiGetContext();
MsgQueue* IGcApiGetQueue();
void IGcApiPost(unsigned id, const void* data, unsigned bytes);
void IGcApiPostSession();
// GC_EVENT_AUTH_MESSAGE, as long as its texts are (each terminated, at most
// GC_TEXT_CHARS - 1 characters kept).
void IGcApiPostTextMessage(uint32_t code, uint32_t word, const char16_t* first, const char16_t* second);
void IGcApiCancelByMask(uint32_t mask);
// The web-gate log-in (Net/Cli/GcApiLogin.cpp), started and ended with the client.
void IGcApiLoginInit(const char16_t* portal, unsigned portalPort);
void IGcApiLoginShutdown();
void IGcApiLinkReady(uint32_t value);
void IGcApiServerFileDone();
void IGcApiRecvResult(uint32_t trans, uint32_t error);
void IGcApiRecvResultWords(uint32_t trans, uint32_t a, uint32_t b, uint32_t error);
void IGcApiRecvAccountData(const GcAccountData& data);
void IGcApiRecvAccountState(uint32_t trans, uint32_t value);
void IGcApiRecvAuthData(uint32_t trans, unsigned bytes, const uint8_t* data);
void IGcApiRecvCharacter(uint32_t trans, const uint8_t id[16], uint32_t serverWord, const char16_t* name,
                         unsigned bytes, const uint8_t* summary);
void IGcApiRecvDistrictCounts(uint32_t trans, unsigned count, const uint32_t* entries);
void IGcApiRecvTravel(uint32_t trans, uint32_t gameType, uint32_t map, const NetAddr* addr, uint32_t word);
void IGcApiRecvAddress(uint32_t trans, uint32_t region, const NetAddr* addr, uint32_t error);
void IGcApiRecvMessagesEnd(uint32_t code);
void IGcApiRecvMessageRecord(const GcMessageRecord& record, bool isNew);
void IGcApiGameLinkUp(uint32_t trans, uint32_t code);
void IGcApiRecvText(uint32_t trans, const char16_t* text);
void IGcApiRecvFriendUpdate(uint32_t trans, uint32_t value, const uint8_t id[16], const char16_t* name);
void IGcApiRecvRights(uint64_t maskA, uint64_t maskB, unsigned bytes, const uint8_t* features);
void IGcApiRecvShopStatus(uint32_t trans, uint32_t status);
void IGcApiRecvShopCatalog(uint32_t trans, uint32_t currency);
void IGcApiRecvShopItem(uint32_t trans, uint32_t value, const uint8_t record[16]);
void IGcApiRecvShopPromotionBits(uint32_t trans, uint32_t bits);
// Session data for the request kinds outside GcApi.cpp.
uint32_t IGcApiGetAccountState();
void IGcApiSetAccountName(const char16_t* name);
// The account's home region as a log-in sets it.
void IGcApiSetHomeRegion(uint32_t region);
// The account type and log-in kind as a log-in sets them (the screens' tests).
void IGcApiSetAccountKind(uint32_t accountType, unsigned loginKind);
void IGcApiCharacterCreated(const char16_t* name, const uint8_t id[16], unsigned bytes, const uint8_t* summary);
void IGcApiCharacterRenamed(const char16_t* oldName, const char16_t* newName);
int IGcApiGetAuthDataState();
void IGcApiSetAuthDataState(int error);
const uint8_t* IGcApiGetAuthData(unsigned* bytes);
void IGcApiStoreAuthData(unsigned bytes, const uint8_t* data);
// Start-up's library steps and the platform link; false when one is fatal.
bool IGcApiPlatformInit(const NetGameClientOptions& options);
void IGcApiPlatformShutdown();
