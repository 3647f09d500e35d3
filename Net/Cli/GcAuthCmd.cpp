#include "Net/Cli/GcAuthCmd.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsGuid.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtApi.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcSrv.h"
#include "Net/Cli/GcTrans.h"
#include "Net/GameLib/Entropy.h"
#include "Net/GameLib/GmCredential.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"

#include <string.h>
#include <vector>

enum : uint32_t {
    GC_LINK_FLAG_PENDING = 1,
    GC_LINK_FLAG_LOGGED_IN = 4,
};

struct GcAuthLink {
    uint32_t linkId;
    NtSocket* sock;
    MsgConn* conn;
    uint32_t flags;
    std::vector<uint8_t> file;
};

constexpr unsigned GC_MACHINE_RECORD_BYTES = 24;
constexpr unsigned GC_PREFERRED_RECORD_BYTES = 28;
constexpr uint32_t GC_PREFERRED_VALID_SECONDS = 43199;
constexpr unsigned GC_MACHINE_REGENERATIONS = 3;
constexpr uint32_t GC_LOCAL_FILE_ID = 2;

static std::vector<GcAuthLink*> s_links;
static GcAuthLink* s_current;
static unsigned s_pendingLinks;
static uint32_t s_serverFileCrc;
static bool s_serverFileHeld;
static unsigned s_language;
static NetAddr s_preferred;
static bool s_preferredLoaded;   // the cache holds a record read or written
static bool s_preferredWritten;  // written in this process: reads no longer reload it
static uint8_t s_machineId[GC_MACHINE_ID_BYTES];
static bool s_machineIdResolved;

// Field descriptors.
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)
#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_STR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, (n))
#define F_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, (n))
#define F_BYTES9(n) MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, (n))
#define F_COUNT_BYTES(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, (n)), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define F_COUNT_WORDS(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, (n)), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)

static const MsgField s_cs0[] = {0, F_U32};
static const MsgField s_cs1[] = {1, F_STR(32), F_STR(32)};
static const MsgField s_cs2[] = {2, F_U32, F_BYTES(16)};
static const MsgField s_cs56[] = {56, F_U32, F_BYTES(16), F_BYTES(16), F_STR(20), F_STR(32)};
static const MsgField s_cs5[] = {5, F_U32, F_U32, F_BYTES9(20), F_BYTES9(20), F_STR(64)};
static const MsgField s_cs23[] = {23, F_U32};
static const MsgField s_cs24[] = {24, F_U32, F_STR(64)};
static const MsgField s_cs25[] = {25, F_U32, F_U32, F_BYTES9(20), F_BYTES9(20)};
static const MsgField s_cs33[] = {33, F_U32, F_U32};
static const MsgField s_cs32[] = {32, F_U32, F_COUNT_BYTES(512)};
static const MsgField s_cs38[] = {38, F_U8};
static const MsgField s_cs7[] = {7, F_U32, F_STR(20)};
static const MsgField s_cs9[] = {9, F_U32, F_STR(20), F_COUNT_BYTES(64)};
static const MsgField s_cs10[] = {10, F_U32, F_STR(20)};
static const MsgField s_cs42[] = {42, F_U32, F_STR(20), F_STR(20)};
static const MsgField s_cs55[] = {55, F_U32, F_STR(20), F_STR(20)};
static const MsgField s_cs11[] = {11, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_cs37[] = {37, F_U32, F_U32, F_U32, F_U32, F_U32, F_BYTES(16)};
static const MsgField s_cs41[] = {41, F_U32, F_U32, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_cs12[] = {12, F_U32, F_U32, F_BYTES(16)};
static const MsgField s_cs26[] = {26, F_U32, F_U32, F_STR(20), F_STR(20)};
static const MsgField s_cs27[] = {27, F_U32, F_BYTES(16), F_STR(20)};
static const MsgField s_cs13[] = {13, F_U32};
static const MsgField s_cs14[] = {14, F_U32};
static const MsgField s_cs17[] = {17, F_STR(256)};
static const MsgField s_cs22[] = {22, F_U32};
static const MsgField s_cs35[] = {35, F_U32};
static const MsgField s_cs4[] = {4, F_U32};
static const MsgField s_cs39[] = {39, F_U32};
static const MsgField s_cs44[] = {44, F_U32, F_BYTES(8), F_U32, F_COUNT_WORDS(128), F_COUNT_WORDS(128)};
static const MsgField s_cs45[] = {45, F_U32};
static const MsgField s_cs53[] = {53, F_U32};
static const MsgField s_cs6[] = {6, F_U32, F_U32};
static const MsgField s_cs8[] = {8, F_U32, F_STR(20)};
static const MsgField s_cs16[] = {16, F_U32};
static const MsgField s_cs20[] = {20, F_U32, F_U32, F_STR(64), F_STR(64), F_STR(256)};
static const MsgField s_cs34[] = {34, F_U32};
static const MsgField s_cs40[] = {40, F_U32, F_STR(28), F_STR(28), F_STR(32), F_STR(32), F_STR(12), F_STR(28), F_STR(28)};
static const MsgField s_cs46[] = {46};
static const MsgField s_cs49[] = {49, F_U32};

#define DEF(fields) {fields, sizeof(fields) / sizeof(fields[0])}
static const MsgSendDef s_send[] = {
    DEF(s_cs0),  DEF(s_cs1),  DEF(s_cs2),  DEF(s_cs56), DEF(s_cs5),  DEF(s_cs23), DEF(s_cs24), DEF(s_cs25),
    DEF(s_cs33), DEF(s_cs32), DEF(s_cs38), DEF(s_cs7),  DEF(s_cs9),  DEF(s_cs10), DEF(s_cs42), DEF(s_cs55),
    DEF(s_cs11), DEF(s_cs37), DEF(s_cs41), DEF(s_cs12), DEF(s_cs26), DEF(s_cs27), DEF(s_cs13), DEF(s_cs14),
    DEF(s_cs17), DEF(s_cs22), DEF(s_cs35), DEF(s_cs4),  DEF(s_cs39), DEF(s_cs44), DEF(s_cs45), DEF(s_cs53),
    DEF(s_cs6),  DEF(s_cs8),  DEF(s_cs16), DEF(s_cs20), DEF(s_cs34), DEF(s_cs40), DEF(s_cs46), DEF(s_cs49),
};

static const MsgField s_sc0[] = {0, F_U32};
static const MsgField s_sc1[] = {1, F_U32, F_U32};
static const MsgField s_sc3[] = {3, F_U32, F_U32};
static const MsgField s_sc4[] = {4, F_U32, F_STR(2048)};
static const MsgField s_sc17[] = {17,        F_U32,     F_U32,     F_U32, F_BYTES(8), F_BYTES(8), F_BYTES(16),
                                  F_BYTES(16), F_U32, F_COUNT_BYTES(200), F_U8, F_U32};
static const MsgField s_sc20[] = {20, F_U32, F_U32};
static const MsgField s_sc22[] = {22, F_U32, F_COUNT_BYTES(2048)};
static const MsgField s_sc24[] = {24, F_U32, F_BYTES(8), F_BYTES(8), F_COUNT_BYTES(200)};
static const MsgField s_sc7[] = {7, F_U32, F_BYTES(16), F_U32, F_STR(20), F_COUNT_BYTES(64)};
static const MsgField s_sc10[] = {10, F_U32, F_U32, F_BYTES(16), F_STR(20)};
static const MsgField s_sc11[] = {11, F_U32, F_BYTES(16), F_STR(20), F_STR(20)};
static const MsgField s_sc32[] = {32, F_U32, F_U16, F_U8, F_U8, F_STR(20)};
static const MsgField s_sc33[] = {33, F_U32, F_U16, F_U8, F_U8, F_STR(20)};
static const MsgField s_sc26[] = {26, F_U32, MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 11), F_U8, F_U8};
static const MsgField s_sc9[] = {9, F_U32, F_U32, F_U32, F_BYTES(24), F_U32};
static const MsgField s_sc12[] = {12, F_U32, F_STR(20), F_STR(256)};
static const MsgField s_sc13[] = {13, F_U32, F_U32, F_STR(256), F_STR(256)};
static const MsgField s_sc16[] = {16, F_U32, F_U32, F_BYTES(16), F_STR(20), F_STR(20), F_STR(256)};
static const MsgField s_sc19[] = {19, F_U32};
static const MsgField s_sc18[] = {18, F_U32, F_U32, F_BYTES(16), F_STR(20), F_STR(20), F_STR(256)};
static const MsgField s_sc8[] = {8, F_U32, F_U32, F_BYTES(24), F_U32};
static const MsgField s_sc27[] = {27, F_U32, F_U32, F_U32, F_U32};
static const MsgField s_sc23[] = {23, F_COUNT_BYTES(4096)};
static const MsgField s_sc2[] = {2, F_U32, F_U32};
static const MsgField s_sc28[] = {28, F_U32, F_U32};
static const MsgField s_sc29[] = {29, F_U32, F_U32, F_U32};
static const MsgField s_sc35[] = {35, F_U32, F_U32, F_BYTES(16)};
static const MsgField s_sc38[] = {38, F_U32, F_U32};

// Reads a record field by field; the channel has already bounded every field.
class GcRecord {
public:
    explicit GcRecord(const void* record) : m_p((const uint8_t*)record + 4) {}
    uint32_t U32() {
        uint32_t value;
        memcpy(&value, m_p, 4);
        m_p += 4;
        return value;
    }
    const uint8_t* Bytes(unsigned bytes) {
        const uint8_t* at = m_p;
        m_p += bytes;
        return at;
    }
    // Copied out: strings in a record may lie at any alignment.
    void Str(char16_t* dest, unsigned chars) {
        memcpy(dest, m_p, 2 * chars);
        dest[chars - 1] = 0;
        m_p += 2 * chars;
    }

private:
    const uint8_t* m_p;
};

static int RecvKeepAlive(const void*, void*) {
    return 1;
}

static void StartKeepAlive(GcAuthLink* link);
static void OnKeepAlive(const EventHeader*, const void* data);

static void ReadServerFileCrc() {
    if (!s_serverFileHeld)
        return;
    s_serverFileHeld = false;
    s_serverFileCrc = 0;
    HFile file = FileOpenId(GC_SERVER_FILE_ID, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!file)
        return;
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    if (data)
        s_serverFileCrc = CrcCompute(0, data, bytes);
    FileReleaseData(file, data);
    HandleClose(file);
}

static int RecvLinkReady(const void* record, void* param) {
    GcAuthLink* link = (GcAuthLink*)param;
    GcRecord in(record);
    uint32_t oldId = link->linkId;
    link->linkId = in.U32();
    uint32_t value = in.U32();
    if (s_current == link && link->linkId != oldId) {
        // The keep-alive timer is keyed by the link's id: it follows the link to its new one.
        EventKillTimer(OnKeepAlive, oldId);
        EventSetTimer((float)GC_AUTH_KEEP_ALIVE_SECONDS, OnKeepAlive, link->linkId);
    }
    if (!s_current) {
        s_current = link;
        StartKeepAlive(link);
        ReadServerFileCrc();
        MsgWord words[] = {GC_AUTH_CS_SERVER_FILE_CRC, s_serverFileCrc};
        MsgConnSendFields(link->conn, words, 2);
        if (link->flags & GC_LINK_FLAG_PENDING) {
            link->flags &= ~GC_LINK_FLAG_PENDING;
            --s_pendingLinks;
        }
    }
    IGcApiLinkReady(value);
    return 1;
}

static int RecvResult(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    IGcApiRecvResult(trans, in.U32());
    return 1;
}

static int RecvAccountData(const void* record, void* param) {
    GcAuthLink* link = (GcAuthLink*)param;
    GcRecord in(record);
    GcAccountData data = {};
    data.trans = in.U32();
    data.region = in.U32();
    data.flags = in.U32();
    memcpy(&data.maskA, in.Bytes(8), 8);
    memcpy(&data.maskB, in.Bytes(8), 8);
    memcpy(data.sessionKey, in.Bytes(16), 16);
    memcpy(data.characterId, in.Bytes(16), 16);
    data.accountType = in.U32();
    data.featureBytes = in.U32();
    data.features = in.Bytes(GC_FEATURE_BYTES);
    data.byteValue = (uint8_t)in.U32();
    data.renamesUsed = in.U32();
    link->flags |= GC_LINK_FLAG_LOGGED_IN;
    IGcApiRecvAccountData(data);
    return 1;
}

static int RecvAccountState(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    IGcApiRecvAccountState(trans, in.U32());
    return 1;
}

static int RecvAuthData(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t bytes = in.U32();
    IGcApiRecvAuthData(trans, bytes, in.Bytes(GC_AUTH_DATA_BYTES));
    return 1;
}

static int RecvCharacter(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint8_t id[16];
    memcpy(id, in.Bytes(16), 16);
    uint32_t serverWord = in.U32();
    char16_t name[GC_NAME_CHARS];
    in.Str(name, GC_NAME_CHARS);
    uint32_t bytes = in.U32();
    IGcApiRecvCharacter(trans, id, serverWord, name, bytes, in.Bytes(GC_SUMMARY_BYTES));
    return 1;
}

static int RecvDistrictCounts(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t count = in.U32();
    uint32_t entries[2 * 11];
    for (unsigned i = 0; i < 2 * 11; ++i)
        entries[i] = in.U32();
    IGcApiRecvDistrictCounts(trans, count, entries);
    return 1;
}

static int RecvTravel(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t gameType = in.U32();
    uint32_t map = in.U32();
    NetAddr addr;
    memcpy(&addr, in.Bytes(24), 24);
    IGcApiRecvTravel(trans, gameType, map, &addr, in.U32());
    return 1;
}

static int RecvAddress(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t region = in.U32();
    NetAddr addr;
    memcpy(&addr, in.Bytes(24), 24);
    IGcApiRecvAddress(trans, region, &addr, in.U32());
    return 1;
}

static int RecvResultWords(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t a = in.U32();
    uint32_t b = in.U32();
    IGcApiRecvResultWords(trans, a, b, in.U32());
    return 1;
}

static int RecvAuthMessage(const void* record, void*) {
    GcRecord in(record);
    uint32_t code = in.U32();
    uint32_t word = in.U32();
    char16_t first[GC_TEXT_CHARS], second[GC_TEXT_CHARS];
    in.Str(first, GC_TEXT_CHARS);
    in.Str(second, GC_TEXT_CHARS);
    IGcApiPostTextMessage(code, word, first, second);
    return 1;
}

static_assert(sizeof(GcMessageRecord::sender) == 2 * GC_NAME_CHARS);
static_assert(sizeof(GcMessageRecord::text) == 2 * GC_TEXT_CHARS);

static int RecvMessageRecord(const void* record, void*) {
    GcRecord in(record);
    GcMessageRecord info = {};
    info.word = in.U32();
    info.time = OsTimeFromPackedDate(in.U32());
    memcpy(info.key, in.Bytes(16), 16);
    in.Str(info.sender, GC_NAME_CHARS);
    in.Str(info.second, GC_NAME_CHARS);
    in.Str(info.text, GC_TEXT_CHARS);
    IGcApiRecvMessageRecord(info, ((const uint8_t*)record)[0] == GC_AUTH_SC_MESSAGE_NEW);
    return 1;
}

static int RecvMessagesEnd(const void* record, void*) {
    GcRecord in(record);
    IGcApiRecvMessagesEnd(in.U32());
    return 1;
}

static int RecvText(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    std::vector<char16_t> text(GC_AUTH_TEXT_CHARS);
    in.Str(text.data(), GC_AUTH_TEXT_CHARS);
    IGcApiRecvText(trans, text.data());
    return 1;
}

static int RecvFriendUpdate(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t value = in.U32();
    uint8_t id[16];
    memcpy(id, in.Bytes(16), 16);
    char16_t name[GC_NAME_CHARS];
    in.Str(name, GC_NAME_CHARS);
    IGcApiRecvFriendUpdate(trans, value, id, name);
    return 1;
}

static int RecvFriendStatus(const void* record, void*) {
    GcRecord in(record);
    uint8_t payload[4 + 16 + 4 * GC_NAME_CHARS];
    IGcPutU32(payload, in.U32());
    memcpy(payload + 4, in.Bytes(16), 16);
    char16_t name[GC_NAME_CHARS];
    in.Str(name, GC_NAME_CHARS);
    IGcPutStr(payload + 20, name, GC_NAME_CHARS);
    in.Str(name, GC_NAME_CHARS);
    IGcPutStr(payload + 20 + 2 * GC_NAME_CHARS, name, GC_NAME_CHARS);
    IGcApiPost(GC_EVENT_FRIEND_STATUS, payload, sizeof(payload));
    return 1;
}

// Messages 32 and 33: {u32, u16, u8, u8, name} become {name, u32, first u8, second u8, u16}.
static int RecvFriendInfo(const void* record, void*) {
    uint32_t id;
    memcpy(&id, record, 4);
    GcRecord in(record);
    uint32_t word = in.U32();
    uint32_t wide = in.U32();
    uint32_t first = in.U32();
    uint32_t second = in.U32();
    char16_t name[GC_NAME_CHARS];
    in.Str(name, GC_NAME_CHARS);
    uint8_t payload[2 * GC_NAME_CHARS + 16];
    IGcPutStr(payload, name, GC_NAME_CHARS);
    IGcPutU32(payload + 40, word);
    IGcPutU32(payload + 44, first);
    IGcPutU32(payload + 48, second);
    IGcPutU32(payload + 52, wide);
    IGcApiPost(id == GC_AUTH_SC_FRIEND_INFO ? GC_EVENT_FRIEND_INFO : GC_EVENT_FRIEND_INFO_ALT, payload,
               sizeof(payload));
    return 1;
}

// The text's terminated length decides the payload's size.
static int RecvPlayerText(const void* record, void*) {
    GcRecord in(record);
    uint32_t word = in.U32();
    char16_t name[GC_NAME_CHARS];
    in.Str(name, GC_NAME_CHARS);
    char16_t text[GC_TEXT_CHARS];
    in.Str(text, GC_TEXT_CHARS);
    unsigned chars = StrLen(text);
    uint8_t payload[4 + 2 * GC_NAME_CHARS + 2 * GC_TEXT_CHARS];
    IGcPutU32(payload, word);
    IGcPutStr(payload + 4, name, GC_NAME_CHARS);
    memcpy(payload + 44, text, 2 * (chars + 1));
    IGcApiPost(GC_EVENT_PLAYER_TEXT, payload, 44 + 2 * (chars + 1));
    return 1;
}

static int RecvRights(const void* record, void*) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::RecvAuthSrv_AccountRightsUpdated");
    GcRecord in(record);
    in.U32();
    uint64_t maskA, maskB;
    memcpy(&maskA, in.Bytes(8), 8);
    memcpy(&maskB, in.Bytes(8), 8);
    uint32_t bytes = in.U32();
    IGcApiRecvRights(maskA, maskB, bytes, in.Bytes(GC_FEATURE_BYTES));
    return 1;
}

static int RecvBetaInvites(const void*, void*) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::RecvAuthSrv_BetaInviteCount");
    return 1;
}

static int RecvShopStatus(const void* record, void*) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::RecvAuthSrv_ShopStatusResponse");
    GcRecord in(record);
    uint32_t trans = in.U32();
    IGcApiRecvShopStatus(trans, in.U32());
    return 1;
}

static int RecvShopCatalog(const void* record, void*) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::RecvAuthSrv_ShopCatalogGenResponse");
    GcRecord in(record);
    uint32_t trans = in.U32();
    IGcApiRecvShopCatalog(trans, in.U32());
    return 1;
}

static int RecvShopItem(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    uint32_t value = in.U32();
    IGcApiRecvShopItem(trans, value, in.Bytes(16));
    return 1;
}

static int RecvShopPromotionBits(const void* record, void*) {
    GcRecord in(record);
    uint32_t trans = in.U32();
    IGcApiRecvShopPromotionBits(trans, in.U32());
    return 1;
}

// The transfer ends with an empty chunk; a bad size, a failed expansion or a wrong CRC
// leaves the archive's file and the remembered CRC as they were.
static void ServerFileEnd(GcAuthLink* link) {
    const std::vector<uint8_t>& buf = link->file;
    if (buf.size() >= 8) {
        uint32_t size, crc;
        memcpy(&size, buf.data(), 4);
        memcpy(&crc, buf.data() + 4, 4);
        if (size > GC_SERVER_FILE_MAX_BYTES) {
            LogWrite(LOG_TYPE_ERROR, "Server data file refused: size %u", size);
        } else {
            std::vector<uint8_t> out(size);
            bool expanded = size == 0 ||
                            CmpDecompress(out.data(), size, buf.data() + 8, buf.size() - 8, nullptr, 0);
            if (!expanded) {
                LogWrite(LOG_TYPE_ERROR, "Server data file refused: it does not expand");
            } else if (CrcCompute(0, out.data(), size) != crc) {
                LogWrite(LOG_TYPE_ERROR, "Server data file refused: CRC mismatch");
            } else {
                if (size == 0) {
                    FileArchiveDelete(nullptr, GC_SERVER_FILE_ID);
                } else if (HFile file = FileOpenId(GC_SERVER_FILE_ID, FILE_OPEN_WRITE, nullptr)) {
                    FileWrite(file, out.data(), size);
                    HandleClose(file);
                }
                s_serverFileCrc = crc;
            }
        }
    }
    link->file.clear();
    link->file.shrink_to_fit();
    IGcApiServerFileDone();
}

static int RecvServerFile(const void* record, void* param) {
    GcAuthLink* link = (GcAuthLink*)param;
    GcRecord in(record);
    uint32_t bytes = in.U32();
    if (!bytes) {
        ServerFileEnd(link);
        return 1;
    }
    if (link->file.size() + bytes > GC_SERVER_FILE_MAX_TRANSFER) {
        LogWrite(LOG_TYPE_ERROR, "Server data file refused: more than %u bytes", GC_SERVER_FILE_MAX_TRANSFER);
        return 0;
    }
    const uint8_t* data = in.Bytes(bytes);
    link->file.insert(link->file.end(), data, data + bytes);
    return 1;
}

static const MsgRecvDef s_recv[] = {
    {s_sc0, 2, RecvKeepAlive},
    {s_sc1, 3, RecvLinkReady},
    {s_sc3, 3, RecvResult},
    {s_sc4, 3, RecvText},
    {s_sc17, sizeof(s_sc17) / sizeof(s_sc17[0]), RecvAccountData},
    {s_sc20, 3, RecvAccountState},
    {s_sc22, 4, RecvAuthData},
    {s_sc24, sizeof(s_sc24) / sizeof(s_sc24[0]), RecvRights},
    {s_sc7, sizeof(s_sc7) / sizeof(s_sc7[0]), RecvCharacter},
    {s_sc10, sizeof(s_sc10) / sizeof(s_sc10[0]), RecvFriendUpdate},
    {s_sc11, sizeof(s_sc11) / sizeof(s_sc11[0]), RecvFriendStatus},
    {s_sc32, sizeof(s_sc32) / sizeof(s_sc32[0]), RecvFriendInfo},
    {s_sc33, sizeof(s_sc33) / sizeof(s_sc33[0]), RecvFriendInfo},
    {s_sc26, sizeof(s_sc26) / sizeof(s_sc26[0]), RecvDistrictCounts},
    {s_sc9, sizeof(s_sc9) / sizeof(s_sc9[0]), RecvTravel},
    {s_sc12, sizeof(s_sc12) / sizeof(s_sc12[0]), RecvPlayerText},
    {s_sc13, sizeof(s_sc13) / sizeof(s_sc13[0]), RecvAuthMessage},
    {s_sc16, sizeof(s_sc16) / sizeof(s_sc16[0]), RecvMessageRecord},
    {s_sc19, 2, RecvMessagesEnd},
    {s_sc18, sizeof(s_sc18) / sizeof(s_sc18[0]), RecvMessageRecord},
    {s_sc8, sizeof(s_sc8) / sizeof(s_sc8[0]), RecvAddress},
    {s_sc27, sizeof(s_sc27) / sizeof(s_sc27[0]), RecvResultWords},
    {s_sc23, sizeof(s_sc23) / sizeof(s_sc23[0]), RecvServerFile},
    {s_sc2, 3, RecvBetaInvites},
    {s_sc28, 3, RecvShopStatus},
    {s_sc29, 4, RecvShopCatalog},
    {s_sc35, 4, RecvShopItem},
    {s_sc38, 3, RecvShopPromotionBits},
};

const MsgSendDef* GcAuthGetSendTable(unsigned* count) {
    *count = sizeof(s_send) / sizeof(s_send[0]);
    return s_send;
}

const MsgRecvDef* GcAuthGetRecvTable(unsigned* count) {
    *count = sizeof(s_recv) / sizeof(s_recv[0]);
    return s_recv;
}

void GcAuthRegisterProtocol() {
    MsgChannelRegister(GC_PROTOCOL_AUTH, nullptr, s_send, sizeof(s_send) / sizeof(s_send[0]), s_recv,
                       sizeof(s_recv) / sizeof(s_recv[0]));
    s_serverFileHeld = FileArchiveHasFile(nullptr, GC_SERVER_FILE_ID, 0);
}

void GcAuthUnregisterProtocol() {
    MsgChannelUnregister(GC_PROTOCOL_AUTH, nullptr);
    s_serverFileHeld = false;
    s_serverFileCrc = 0;
    s_language = 0;
}

// Keep-alive

static void OnKeepAlive(const EventHeader*, const void* data) {
    EventTimerData timer;
    memcpy(&timer, data, sizeof(timer));
    if (!s_current || s_current->linkId != (uint32_t)timer.param)
        return;
    MsgWord words[] = {GC_AUTH_CS_KEEP_ALIVE, TimeGetMs() | 1};
    MsgConnSendFields(s_current->conn, words, 2);
    EventSetTimer((float)GC_AUTH_KEEP_ALIVE_SECONDS, OnKeepAlive, timer.param);
}

static void StartKeepAlive(GcAuthLink* link) {
    MsgWord words[] = {GC_AUTH_CS_KEEP_ALIVE, TimeGetMs() | 1};
    MsgConnSendFields(link->conn, words, 2);
    EventSetTimer((float)GC_AUTH_KEEP_ALIVE_SECONDS, OnKeepAlive, link->linkId);
}

static void StopCurrent(GcAuthLink* link) {
    if (s_current != link)
        return;
    s_current = nullptr;
    EventKillTimer(OnKeepAlive, link->linkId);
}

// Connection events

static void LoseLink(GcAuthLink* link) {
    if (link->flags & GC_LINK_FLAG_PENDING) {
        link->flags &= ~GC_LINK_FLAG_PENDING;
        --s_pendingLinks;
    }
    StopCurrent(link);
    if (link->flags & GC_LINK_FLAG_LOGGED_IN) {
        link->flags &= ~GC_LINK_FLAG_LOGGED_IN;
        LogWrite(LOG_TYPE_DEBUG, "Login server connection lost");
        IGcApiPostSession();
    }
}

// The server's key record arrived: introduce the client and bind the link to the queue.
static int GcAuthOnLinkUp(void* param, unsigned code) {
    if (code)
        return 0;
    GcAuthLink* link = (GcAuthLink*)param;
    uint8_t user[4 + 4 * GC_OS_NAME_CHARS] = {};
    user[0] = GC_AUTH_CS_USER;
    char16_t name[GC_OS_NAME_CHARS];
    OsGetUserName(GC_OS_NAME_CHARS, name);
    memcpy(user + 4, name, sizeof(name));
    OsGetComputerName(GC_OS_NAME_CHARS, name);
    memcpy(user + 4 + sizeof(name), name, sizeof(name));
    MsgConnSend(link->conn, sizeof(user), user);
    MsgWord machine[] = {GC_AUTH_CS_MACHINE, RtlGetBuildId(), (MsgWord)GcAuthGetMachineId()};
    MsgConnSendFields(link->conn, machine, 3);
    if (s_language) {
        MsgWord language[] = {GC_AUTH_CS_LANGUAGE, s_language};
        MsgConnSendFields(link->conn, language, 2);
    }
    MsgConnFlush(link->conn);
    MsgConnSetNagle(link->conn, false);
    MsgConnSetQueue(link->conn, IGcApiGetQueue());
    return 1;
}

bool GcAuthOnConnEvent(unsigned code, NtSocket* sock, unsigned bytes, const void* data, uintptr_t* linkSlot) {
    GcAuthLink* link = linkSlot ? (GcAuthLink*)*linkSlot : nullptr;
    switch (code) {
        case GC_CONN_CODE_FAILED: {
            NetAddr zero = {};
            GcAuthSetPreferredAddress(&zero);
            return false;
        }
        case GC_CONN_CODE_UP: {
            if (s_current || bytes != sizeof(GcConnUp))
                return false;
            GcConnUp up;
            memcpy(&up, data, sizeof(up));
            link = new GcAuthLink;
            link->linkId = up.connId;
            link->sock = sock;
            link->flags = GC_LINK_FLAG_PENDING;
            ++s_pendingLinks;
            link->conn = MsgConnCreate(sock, GC_PROTOCOL_AUTH, GcAuthOnLinkUp, MSGCONN_KEY_BLOCK_BYTES,
                                       MsgConnGetKeyBlock(), sizeof(up.entropy), up.entropy);
            ASSERT(link->conn);
            s_links.push_back(link);
            *linkSlot = (uintptr_t)link;
            GcAuthSetPreferredAddress(&up.addr);
            return true;
        }
        case GC_CONN_CODE_CLOSED:
            if (link)
                LoseLink(link);
            return false;
        case GC_CONN_CODE_RELEASED:
            if (!link)
                return false;
            if (link->flags & GC_LINK_FLAG_PENDING) {
                link->flags &= ~GC_LINK_FLAG_PENDING;
                --s_pendingLinks;
            }
            StopCurrent(link);
            link->flags &= ~GC_LINK_FLAG_LOGGED_IN;
            MsgConnDestroy(link->conn, false, 0);
            std::erase(s_links, link);
            delete link;
            *linkSlot = 0;
            return false;
        case GC_CONN_CODE_DATA:
            if (!link)
                return false;
            if (MsgConnReceive(link->conn, data, bytes, link))
                return true;
            LoseLink(link);
            return false;
        default:
            ASSERT_SWITCH(code);
    }
}

int GcAuthCmdQueryServerError(uint32_t* linkId) {
    if (s_current) {
        *linkId = s_current->linkId;
        return 0;
    }
    *linkId = 0;
    if (s_pendingLinks)
        return GC_CONN_STATE_PENDING;
    int state = GcConnGetAuthState();
    if (state == 0)
        AssertFail("error", ASSERT_FILE, __LINE__);
    if (state != GC_CONN_STATE_PENDING)
        LogWrite(LOG_TYPE_PERF, "%s returned %u", "Gc::GcAuthCmdQueryServerError", (unsigned)state);
    return state;
}

bool GcAuthIsLoggedIn() {
    return s_current && (s_current->flags & GC_LINK_FLAG_LOGGED_IN);
}

void GcAuthReopen(unsigned dnsIndex) {
    if (GcConnOpenAuth(dnsIndex, GcAuthGetPreferredAddress()) && s_current)
        StopCurrent(s_current);
}

// Machine id and preferred address: small records of the local archive's file 2.

const uint8_t* GcAuthGetMachineId() {
    if (s_machineIdResolved)
        return s_machineId;
    s_machineIdResolved = true;
    char16_t computer[256];
    OsGetComputerName(256, computer);
    uint32_t hash = StrHashI(computer);
    uint32_t count = 0;
    if (HFile file = FileOpenArchiveId(nullptr, GC_LOCAL_FILE_ID, 1, FILE_OPEN_READ, nullptr)) {
        uint32_t bytes = 0;
        uint8_t* data = (uint8_t*)FileReadAll(file, &bytes);
        if (data && bytes == GC_MACHINE_RECORD_BYTES) {
            uint32_t storedHash;
            memcpy(&count, data + 16, 4);
            memcpy(&storedHash, data + 20, 4);
            if (storedHash == hash || count >= GC_MACHINE_REGENERATIONS) {
                memcpy(s_machineId, data, GC_MACHINE_ID_BYTES);
                FileReleaseData(file, data);
                HandleClose(file);
                return s_machineId;
            }
        } else {
            count = 0;
        }
        FileReleaseData(file, data);
        HandleClose(file);
    }
    Guid guid;
    if (!OsCreateGuid(&guid)) {
        memset(s_machineId, 0, sizeof(s_machineId));
        return s_machineId;
    }
    memcpy(s_machineId, &guid, GC_MACHINE_ID_BYTES);
    uint8_t record[GC_MACHINE_RECORD_BYTES];
    memcpy(record, s_machineId, 16);
    ++count;
    memcpy(record + 16, &count, 4);
    memcpy(record + 20, &hash, 4);
    if (HFile file = FileOpenArchiveId(nullptr, GC_LOCAL_FILE_ID, 1, FILE_OPEN_WRITE, nullptr)) {
        FileWrite(file, record, sizeof(record));
        HandleClose(file);
    }
    return s_machineId;
}

const NetAddr* GcAuthGetPreferredAddress() {
    if (s_preferredWritten)
        return &s_preferred;
    if (HFile file = FileOpenArchiveId(nullptr, GC_LOCAL_FILE_ID, 2, FILE_OPEN_READ, nullptr)) {
        uint32_t bytes = 0;
        uint8_t* data = (uint8_t*)FileReadAll(file, &bytes);
        if (data && bytes == GC_PREFERRED_RECORD_BYTES) {
            uint32_t written;
            memcpy(&written, data + 24, 4);
            if (TimeGetSeconds() - written <= GC_PREFERRED_VALID_SECONDS)
                memcpy(&s_preferred, data, 24);
            else
                memset(&s_preferred, 0, sizeof(s_preferred));
            s_preferredLoaded = true;
        }
        FileReleaseData(file, data);
        HandleClose(file);
    }
    return &s_preferred;
}

// Setting the address the cache holds keeps the record's time: the 12 hours of a preferred
// address run from when it was first chosen, not from its latest use.
void GcAuthSetPreferredAddress(const NetAddr* addr) {
    if (s_preferredLoaded && !memcmp(&s_preferred, addr, sizeof(s_preferred)))
        return;
    s_preferred = *addr;
    s_preferredLoaded = true;
    s_preferredWritten = true;
    uint8_t record[GC_PREFERRED_RECORD_BYTES];
    memcpy(record, addr, 24);
    uint32_t now = TimeGetSeconds();
    memcpy(record + 24, &now, 4);
    if (HFile file = FileOpenArchiveId(nullptr, GC_LOCAL_FILE_ID, 2, FILE_OPEN_WRITE, nullptr)) {
        FileWrite(file, record, sizeof(record));
        HandleClose(file);
    }
}

uint32_t GcAuthGetServerFileCrc() {
    return s_serverFileCrc;
}

// Senders

static MsgConn* CurrentConn() {
    ASSERT(s_current);
    return s_current->conn;
}

void GcAuthCmdSendLogin(uint32_t trans, const uint8_t userId[16], const uint8_t token[16], const char16_t* character,
                        const char16_t* provider) {
    MsgWord words[] = {GC_AUTH_CS_LOGIN, trans, (MsgWord)userId, (MsgWord)token, (MsgWord)character,
                       (MsgWord)provider};
    MsgConnSendFields(CurrentConn(), words, 6);
}

void GcAuthCmdSendTransOnly(unsigned msgId, uint32_t trans) {
    MsgWord words[] = {msgId, trans};
    MsgConnSendFields(CurrentConn(), words, 2);
}

void GcAuthCmdSendTransName(unsigned msgId, uint32_t trans, const char16_t* name) {
    MsgWord words[] = {msgId, trans, (MsgWord)name};
    MsgConnSendFields(CurrentConn(), words, 3);
}

void GcAuthCmdSendDistrictCounts(uint32_t trans, uint32_t a, uint32_t b, uint32_t c) {
    // The server reads the third request word before the second.
    MsgWord words[] = {GC_AUTH_CS_DISTRICT_COUNTS, trans, a, c, b};
    MsgConnSendFields(CurrentConn(), words, 5);
}

void GcAuthCmdSendTravel(uint32_t trans, uint32_t gameType, uint32_t map, uint32_t c, uint32_t region,
                         const uint8_t extraId[16], uint32_t value) {
    if ((int32_t)gameType >= 0 && (gameType & 0x1f) == 2) {
        MsgWord words[] = {GC_AUTH_CS_TRAVEL_EXTRA, trans, gameType, map, c, region, (MsgWord)extraId};
        MsgConnSendFields(CurrentConn(), words, 7);
    } else {
        MsgWord words[] = {GC_AUTH_CS_TRAVEL, trans, gameType, map, c, region, value};
        MsgConnSendFields(CurrentConn(), words, 7);
    }
}

void GcAuthCmdSendLogout(uint32_t value) {
    if (s_current) {
        MsgWord words[] = {GC_AUTH_CS_LOGOUT, value};
        MsgConnSendFields(s_current->conn, words, 2);
        s_current->flags &= ~GC_LINK_FLAG_LOGGED_IN;
        return;
    }
    if (s_pendingLinks)
        return;
    uint32_t linkId;
    GcAuthCmdQueryServerError(&linkId);
}

void GcAuthCmdSendPlayerStatus(uint32_t status) {
    // A log-in can complete from replies already received after the link has gone; the
    // status then has nowhere to go.
    if (!s_current)
        return;
    MsgWord words[] = {GC_AUTH_CS_PLAYER_STATUS, status};
    MsgConnSendFields(s_current->conn, words, 2);
}

void GcAuthCmdSendText(const char16_t* text) {
    char16_t cut[GC_TEXT_CHARS];
    StrCopy(cut, text, GC_TEXT_CHARS);
    MsgWord words[] = {GC_AUTH_CS_TEXT, (MsgWord)cut};
    MsgConnSendFields(CurrentConn(), words, 2);
}

int NetGameClientSendAuthCommand(const char16_t* text) {
    uint32_t linkId;
    int state = GcAuthCmdQueryServerError(&linkId);
    if (state)
        return state;
    GcAuthCmdSendText(text);
    return 0;
}

void GcAuthCmdSendAcknowledge(uint8_t value) {
    MsgWord words[] = {GC_AUTH_CS_ACKNOWLEDGE, value};
    MsgConnSendFields(CurrentConn(), words, 2);
}

void GcAuthCmdSendLanguage(unsigned index) {
    if (index == s_language)
        return;
    s_language = index;
    if (s_current) {
        MsgWord words[] = {GC_AUTH_CS_LANGUAGE, index};
        MsgConnSendFields(s_current->conn, words, 2);
    }
}

void GcAuthCmdSendAccountChangeName(uint32_t trans, const uint8_t oldDigest[GC_DIGEST_BYTES],
                                    const uint8_t newDigest[GC_DIGEST_BYTES], const char16_t* newName) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::GcAuthCmdSendAccountChangeName");
    uint32_t nonce;
    EntropyRandom(sizeof(nonce), &nonce);
    uint8_t proof[GC_DIGEST_BYTES];
    GmChallengeProof(nonce, s_current->linkId, oldDigest, proof);
    char16_t name[GC_ACCOUNT_CHARS];
    StrCopy(name, newName ? newName : u"", GC_ACCOUNT_CHARS);
    MsgWord words[] = {GC_AUTH_CS_CHANGE_NAME, trans, nonce, (MsgWord)proof, (MsgWord)newDigest, (MsgWord)name};
    MsgConnSendFields(CurrentConn(), words, 6);
}

void GcAuthCmdSendAccountChangePass(uint32_t trans, const uint8_t oldDigest[GC_DIGEST_BYTES],
                                    const uint8_t newDigest[GC_DIGEST_BYTES]) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::GcAuthCmdSendAccountChangePass");
    uint32_t nonce;
    EntropyRandom(sizeof(nonce), &nonce);
    uint8_t proof[GC_DIGEST_BYTES];
    GmChallengeProof(nonce, s_current->linkId, oldDigest, proof);
    MsgWord words[] = {GC_AUTH_CS_CHANGE_PASS, trans, nonce, (MsgWord)proof, (MsgWord)newDigest};
    MsgConnSendFields(CurrentConn(), words, 5);
}

void GcAuthCmdSendAccountResetPass(uint32_t trans, const char16_t* accountName) {
    LogWrite(LOG_TYPE_PERF, "%S", u"Gc::GcAuthCmdSendAccountResetPass");
    char16_t name[GC_ACCOUNT_CHARS];
    StrCopy(name, accountName, GC_ACCOUNT_CHARS);
    MsgWord words[] = {GC_AUTH_CS_RESET_PASS, trans, (MsgWord)name};
    MsgConnSendFields(CurrentConn(), words, 3);
}

void GcAuthCmdSendAuthData(uint32_t trans, unsigned bytes, const uint8_t* data) {
    ASSERT(bytes <= GC_AUTH_DATA_BYTES);
    MsgWord header[] = {GC_AUTH_CS_AUTH_DATA, trans, bytes};
    MsgConnSendFields(CurrentConn(), header, 3);
    for (unsigned at = 0; at < bytes; at += GC_AUTH_DATA_CHUNK_BYTES) {
        unsigned take = bytes - at < GC_AUTH_DATA_CHUNK_BYTES ? bytes - at : GC_AUTH_DATA_CHUNK_BYTES;
        MsgWord chunk[] = {GC_AUTH_CS_AUTH_DATA_CHUNK, trans, take, (MsgWord)(data + at)};
        MsgConnSendFields(CurrentConn(), chunk, 4);
    }
}

void GcAuthCmdSendCharacterCreate(uint32_t trans, const char16_t* name, unsigned bytes, const uint8_t* summary) {
    ASSERT(bytes <= GC_SUMMARY_BYTES);
    char16_t cut[GC_NAME_CHARS];
    StrCopy(cut, name, GC_NAME_CHARS);
    MsgWord words[] = {GC_AUTH_CS_CHARACTER_CREATE, trans, (MsgWord)cut, bytes, (MsgWord)summary};
    MsgConnSendFields(CurrentConn(), words, 5);
}

void GcAuthCmdSendCharacterRename(unsigned msgId, uint32_t trans, const char16_t* oldName, const char16_t* newName) {
    LogWrite(LOG_TYPE_PERF, "%S",
             msgId == GC_AUTH_CS_CHARACTER_PAID_RENAME ? u"Gc::GcAuthCmdSendCharacterPaidRename"
                                                       : u"Gc::GcAuthCmdSendCharacterRename");
    char16_t from[GC_NAME_CHARS], to[GC_NAME_CHARS];
    StrCopy(from, oldName, GC_NAME_CHARS);
    StrCopy(to, newName, GC_NAME_CHARS);
    MsgWord words[] = {msgId, trans, (MsgWord)from, (MsgWord)to};
    MsgConnSendFields(CurrentConn(), words, 4);
}

void GcAuthCmdSendFriendUpdate(uint32_t trans, uint32_t state, const uint8_t playerId[16]) {
    Guid guid;
    memcpy(&guid, playerId, sizeof(guid));
    char16_t text[64];
    GuidToString(&guid, text, 64);
    LogWrite(LOG_TYPE_DEBUG, "GcAuthCmdSendFriendUpdate trans %u; user you; friend %S; new state %u", trans, text,
             state);
    MsgWord words[] = {GC_AUTH_CS_FRIEND_UPDATE, trans, state, (MsgWord)playerId};
    MsgConnSendFields(CurrentConn(), words, 4);
}

void GcAuthCmdSendFriendUpdateByName(uint32_t trans, uint32_t state, const char16_t* characterName,
                                     const char16_t* friendName) {
    char16_t character[GC_NAME_CHARS], other[GC_NAME_CHARS];
    StrCopy(character, characterName, GC_NAME_CHARS);
    StrCopy(other, friendName, GC_NAME_CHARS);
    MsgWord words[] = {GC_AUTH_CS_FRIEND_UPDATE_BY_NAME, trans, state, (MsgWord)character, (MsgWord)other};
    MsgConnSendFields(CurrentConn(), words, 5);
}

void GcAuthCmdSendFriendQuery(uint32_t trans, const uint8_t playerId[16], const char16_t* name) {
    char16_t cut[GC_NAME_CHARS];
    StrCopy(cut, name, GC_NAME_CHARS);
    MsgWord words[] = {GC_AUTH_CS_FRIEND_QUERY, trans, (MsgWord)playerId, (MsgWord)cut};
    MsgConnSendFields(CurrentConn(), words, 4);
}
