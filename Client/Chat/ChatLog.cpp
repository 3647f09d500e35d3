#include "Client/Chat/ChatLog.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Chat/ChatEdit.h"
#include "Client/Chat/ChatFilter.h"
#include "Client/Comm/CommCli.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrApi.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcAuthCmd.h"

#include <errno.h>
#include <list>
#include <memory>
#include <string.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned WHISPER_NAME_CHARS = 20;
constexpr unsigned NOTICE_TEXT_CHARS = 512;
constexpr uint32_t STRING_LINE_BREAK = 2;
constexpr uint32_t STRING_WHISPER = 1645;
constexpr uint32_t STRING_NOTICE_ONLINE = 1917;
constexpr uint32_t STRING_ACCOUNT_FLAG = 1925;
constexpr uint32_t STRING_NEW_MESSAGE = 1891;
constexpr uint32_t STRING_MESSAGES = 1892;
constexpr uint32_t STRING_MESSAGES_MANY = 1926;
constexpr uint32_t STRING_DUMP_WRITTEN = 37650;
constexpr uint32_t STRING_DUMP_FULL = 37651;
constexpr uint32_t MESSAGES_MANY = 30;

// Network client event ids the log reads beyond those the client names.
constexpr uint32_t EVENT_ACCOUNT_FLAG = 47;
constexpr uint32_t EVENT_MESSAGES_COUNT = GC_EVENT_MESSAGES_LOADED;

enum : uint32_t {
    NOTICE_REPLY = 2,
    NOTICE_ONLINE = 118,
    NOTICE_LOG_IN_AGAIN = 123,
    NOTICE_ACCOUNT = 231,
};

struct Entry {
    uint32_t commType;
    uint64_t time;
    std::u16string text;
};

struct Whisper {
    uint32_t value;
    char16_t sender[WHISPER_NAME_CHARS];
    std::u16string text;
};

struct Whisperer {
    std::u16string name;
    uint32_t lastMs;
};

struct ChatLogState {
    std::unique_ptr<Entry> ring[CHAT_LOG_LINES];
    unsigned writeIndex = 0;
    bool enabled = false;
    std::list<Whisperer> byTime;  // oldest whisper first
    std::unordered_map<std::u16string, std::list<Whisperer>::iterator> byName;
    std::vector<Whisper> queued;
};

std::unique_ptr<ChatLogState> s_log;

const unsigned s_hidePref[COMM_TYPES] = {4,   9,   CHAT_PREF_NONE, 8,   CHAT_PREF_NONE, CHAT_PREF_NONE, 6, CHAT_PREF_NONE,
                                         CHAT_PREF_NONE, 7, CHAT_PREF_NONE, 9, 10, CHAT_PREF_NONE, CHAT_PREF_NONE};

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A terminated text inside [at, end), at most maxChars with its terminator: its length, or -1.
int TextIn(const uint8_t* at, const uint8_t* end, unsigned maxChars, std::u16string* out) {
    out->clear();
    for (unsigned i = 0; i < maxChars && at + 2 * i + 2 <= end; ++i) {
        char16_t c;
        memcpy(&c, at + 2 * i, 2);
        if (!c)
            return (int)i;
        out->push_back(c);
    }
    return -1;
}

// Literal arguments come from the server: they go in without control words.
void Show(uint32_t channel, uint32_t stringId, std::initializer_list<TextArg> args) {
    std::vector<std::u16string> literals;
    std::vector<TextArg> clean;
    literals.reserve(args.size());
    for (const TextArg& arg : args) {
        if (arg.text && arg.slot >= TEXT_PARAM_STR1 && arg.slot <= TEXT_PARAM_STR3) {
            literals.push_back(ChatLiteral(arg.text));
            clean.emplace_back(arg.slot, literals.back().c_str());
        } else {
            clean.push_back(arg);
        }
    }
    TArray<char16_t> coded;
    TextEncodeString(&coded, stringId, clean.data(), (unsigned)clean.size());
    CommCliShowText(channel, coded.Ptr());
}

unsigned FilterLevel() {
    return PrefIsInitialized() ? PrefGetChatFilterLevel() : 0;
}

bool SenderIsKnown(const char16_t* name) {
    uint32_t playerId = CharCliPlayerFindByName(name);
    if (playerId && PartyCliHasMember(0, playerId))
        return true;
    const FriendRec* record = FriendFindByCharacterName(name);
    if (!record)
        return false;
    if (record->category == FRIEND_CATEGORY_FRIEND || record->category == FRIEND_CATEGORY_LOCAL)
        return true;
    return record->category == FRIEND_CATEGORY_LOCAL_ALT && TradeCliIsPartner(name);
}

void ProcessWhisper(const Whisper& whisper) {
    if (PrefIsInitialized() && PrefGetFlag(CHAT_PREF_WHISPERS_KNOWN_ONLY) && !SenderIsKnown(whisper.sender))
        return;
    if (ChatLogNoteWhisperer(whisper.sender)) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, CHAT_WHISPER_SOUND_FILE_ID);
        SndPlay(path, 64);
    }
    ChatEditAddReplyName(whisper.sender);
    Show(CHAT_CHANNEL_WHISPER, STRING_WHISPER,
         {{TEXT_PARAM_STR1, whisper.sender}, {TEXT_PARAM_STR2, whisper.text.c_str()}});
}

bool OnWhisper(const uint8_t* p, unsigned bytes) {
    const uint8_t* end = p + bytes;
    std::u16string sender, text;
    if (bytes < 4 + 2 * WHISPER_NAME_CHARS + 2 || TextIn(p + 4, end, WHISPER_NAME_CHARS, &sender) < 0 ||
        TextIn(p + 4 + 2 * WHISPER_NAME_CHARS, end, GC_TEXT_CHARS, &text) < 0) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogOnEvent: whisper of %u bytes dropped", bytes);
        return false;
    }
    Whisper whisper;
    whisper.value = U32(p);
    StrCopy(whisper.sender, sender.c_str(), WHISPER_NAME_CHARS);
    // Both are filtered; only the text stays censored, a suppressed name or text drops it all.
    unsigned level = FilterLevel();
    char16_t filteredName[WHISPER_NAME_CHARS];
    StrCopy(filteredName, whisper.sender, WHISPER_NAME_CHARS);
    ChatFilterText(filteredName, level);
    std::vector<char16_t> filtered(text.begin(), text.end());
    filtered.push_back(0);
    ChatFilterText(filtered.data(), level);
    if (!filteredName[0] || !filtered[0])
        return true;
    whisper.text = filtered.data();
    if (!s_log || !s_log->enabled) {
        if (!s_log)
            return true;
        if (s_log->queued.size() >= CHAT_LOG_QUEUED_MAX) {
            LogWrite(LOG_TYPE_ERROR, "ChatLogOnEvent: %u whispers wait already; one from %S dropped",
                     CHAT_LOG_QUEUED_MAX, whisper.sender);
            return true;
        }
        s_log->queued.push_back(std::move(whisper));
        return true;
    }
    ProcessWhisper(whisper);
    return true;
}

bool OnNotice(const uint8_t* p, unsigned bytes) {
    const uint8_t* end = p + bytes;
    std::u16string name, second;
    int nameChars = bytes >= 10 ? TextIn(p + 8, end, NOTICE_TEXT_CHARS, &name) : -1;
    if (nameChars < 0 || TextIn(p + 8 + 2 * (nameChars + 1), end, NOTICE_TEXT_CHARS, &second) < 0) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogOnEvent: notice of %u bytes dropped", bytes);
        return false;
    }
    uint32_t type = U32(p), value = U32(p + 4);
    if (type == NOTICE_ONLINE)
        Show(CHAT_CHANNEL_NOTICE, STRING_NOTICE_ONLINE, {{TEXT_PARAM_STR1, name.c_str()}});
    if (type == NOTICE_ONLINE || type == NOTICE_REPLY)
        ChatEditAddReplyName(name.c_str());
    if (type == NOTICE_LOG_IN_AGAIN) {
        NetGameClientLogin(nullptr, nullptr, nullptr);
        return true;
    }
    if (type == NOTICE_ACCOUNT) {
        uint32_t payload[3] = {0, 0, 1};
        FrameBroadcastMessage(UI_MSG_ACCOUNT_NOTICE, (uintptr_t)payload, 0);
    }
    Show(CHAT_CHANNEL_NOTICE, CommCliNoticeStringId(type),
         {{TEXT_PARAM_NUM1, value}, {TEXT_PARAM_STR1, name.c_str()}, {TEXT_PARAM_STR2, second.c_str()}});
    return true;
}

void ChatLogEvent(const EventHeader* header, const void* data) {
    EventMessage message;
    if (EventMessageGet(data, header->bytes, &message))
        ChatLogOnEvent(message.messageId, message.data, message.bytes);
}

bool IsDumpName(const char16_t* name, unsigned* number) {
    if (StrLen(name) != 9 || StrCmpI(name, u"tn", 2) || StrCmpI(name + 5, u".txt"))
        return false;
    unsigned n = 0;
    for (unsigned i = 2; i < 5; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
        n = n * 10 + (name[i] - u'0');
    }
    *number = n;
    return true;
}

void OnDumpDecoded(uintptr_t, const char16_t* text) {
    char16_t path[MAX_PATH];
    ChatLogWriteDump(text, path, MAX_PATH);
}

}  // namespace

void ChatLogCreate() {
    if (s_log)
        return;
    s_log = std::make_unique<ChatLogState>();
    EventSetHandler(EVENT_MESSAGE, ChatLogEvent, 0);
}

void ChatLogDestroy() {
    if (!s_log)
        return;
    EventRemoveHandler(EVENT_MESSAGE, ChatLogEvent);
    s_log.reset();
}

bool ChatLogExists() {
    return s_log != nullptr;
}

void ChatLogEnable() {
    ASSERT(s_log);
    s_log->enabled = true;
    std::vector<Whisper> queued = std::move(s_log->queued);
    s_log->queued.clear();
    for (const Whisper& whisper : queued)
        ProcessWhisper(whisper);
}

void ChatLogDisable() {
    if (s_log)
        s_log->enabled = false;
}

bool ChatLogAdd(const char16_t* text, uint32_t commType) {
    if (!s_log)
        return false;
    ASSERT(text);
    if (!ChatChannelIsValid(commType))
        return false;
    // Channels come from servers: one past the chat's would stop every later walk of the log.
    if (commType >= COMM_TYPES) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogAdd: channel %u is no chat channel", commType);
        return false;
    }
    unsigned index = s_log->writeIndex;
    s_log->ring[index] = std::make_unique<Entry>(Entry{commType, TimeGet64(), text});
    s_log->writeIndex = (index + 1) % CHAT_LOG_LINES;
    return true;
}

const char16_t* ChatLogEnum(unsigned* cursor, uint32_t* type, uint64_t* time) {
    if (!s_log)
        return nullptr;
    ASSERT(cursor);
    ASSERT(type);
    for (unsigned i = *cursor; i < CHAT_LOG_LINES; ++i) {
        const Entry* entry = s_log->ring[(s_log->writeIndex + i) % CHAT_LOG_LINES].get();
        if (!entry)
            continue;
        *cursor = i + 1;
        *type = entry->commType;
        if (time)
            *time = entry->time;
        return entry->text.c_str();
    }
    *cursor = CHAT_LOG_LINES;
    *type = COMM_TYPES;
    if (time)
        *time = 0;
    return nullptr;
}

uint32_t ChatLogIsChannelHidden(uint32_t commType) {
    unsigned pref = ChatLogChannelPref(commType);
    if (pref == CHAT_PREF_NONE || !PrefIsInitialized())
        return 0;
    return PrefGetFlag(pref) ? 1 : 0;
}

unsigned ChatLogChannelPref(uint32_t commType) {
    ASSERT(commType < COMM_TYPES);
    return s_hidePref[commType];
}

bool ChatChannelIsValid(uint32_t commType) {
    return commType != CHAT_CHANNEL_UNLOGGED;
}

bool ChatLogBuildDump(TArray<char16_t>* coded) {
    coded->Clear();
    if (!s_log)
        return false;
    unsigned cursor = 0, lines = 0;
    uint32_t type;
    uint64_t time;
    while (const char16_t* text = ChatLogEnum(&cursor, &type, &time)) {
        // A line that is not valid coded text would stop the decoder: it is left out.
        if (ChatLogIsChannelHidden(type) || !text[0] || !TextValidateCoded(text))
            continue;
        TextBufferConcatCoded(coded, text);
        TextBufferAppend(coded, STRING_LINE_BREAK);
        TextBufferAppend(coded, STRING_LINE_BREAK);
        ++lines;
    }
    return lines != 0;
}

void ChatLogDump() {
    TArray<char16_t> coded;
    if (ChatLogBuildDump(&coded))
        TextDecodeAsync(coded.Ptr(), OnDumpDecoded, 0);
}

unsigned ChatLogNextDumpNumber(const char16_t* folder) {
    bool taken[CHAT_DUMP_NUMBERS] = {};
    char16_t pattern[MAX_PATH];
    StrPrintf(pattern, MAX_PATH, u"%s\\tn???.txt", folder);
    TArray<PathFindEntry> found;
    PathFindFiles(&found, pattern, PATH_FIND_FILES | PATH_FIND_HIDDEN);
    unsigned highest = 0;
    for (unsigned i = 0; i < found.Count(); ++i) {
        unsigned number;
        if (IsDumpName(PathFindFileName(found[i].path), &number) && number) {
            taken[number] = true;
            if (number > highest)
                highest = number;
        }
    }
    if (highest + 1 < CHAT_DUMP_NUMBERS)
        return highest + 1;
    for (unsigned number = 1; number < CHAT_DUMP_NUMBERS; ++number)
        if (!taken[number])
            return number;
    return 0;
}

bool ChatLogWriteDump(const char16_t* decoded, char16_t* path, unsigned pathChars) {
    path[0] = 0;
    char16_t folder[MAX_PATH];
    InGetUserDataPath(folder, MAX_PATH);
    if (!folder[0])
        return false;
    StrPrintf(folder + StrLen(folder), MAX_PATH - StrLen(folder), u"\\%s", u"ChatDumps");
    unsigned made = PathCreateDirectory(folder, 0);
    if (made != PATH_CREATE_OK) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogDump: the folder %S could not be made (%u)", folder, made);
        return false;
    }
    unsigned number = ChatLogNextDumpNumber(folder);
    if (!number) {
        Show(CHAT_CHANNEL_NOTICE, STRING_DUMP_FULL, {{TEXT_PARAM_STR1, folder}});
        return false;
    }
    char16_t name[16];
    StrPrintf(name, 16, u"tn%03u.txt", number);
    StrPrintf(path, pathChars, u"%s\\%s", folder, name);
    std::vector<char16_t> units;
    for (const char16_t* c = decoded; *c; ++c) {
        if (*c == u'\n')
            units.push_back(u'\r');
        units.push_back(*c);
    }
    units.push_back(0);
    char system[4 * MAX_PATH];
    if (!OsPathToSystem(system, sizeof(system), path)) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogDump: no system path for %S", path);
        return false;
    }
    // Only this user's file, never through a link someone planted.
    int fd = OsPrivateFileOpen(system, OS_PRIVATE_FILE_TRUNCATE);
    if (fd < 0) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogDump: %S could not be opened (errno %d)", path, errno);
        return false;
    }
    const uint8_t* bytes = (const uint8_t*)units.data();
    size_t left = units.size() * 2;
    bool ok = true;
    while (left) {
        ssize_t wrote = write(fd, bytes, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ok = false;
            break;
        }
        bytes += wrote;
        left -= (size_t)wrote;
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        LogWrite(LOG_TYPE_ERROR, "ChatLogDump: writing %S failed", path);
        return false;
    }
    Show(CHAT_CHANNEL_NOTICE, STRING_DUMP_WRITTEN, {{TEXT_PARAM_STR1, path}});
    return true;
}

bool ChatLogOnEvent(uint32_t eventId, const void* data, unsigned bytes) {
    const uint8_t* p = (const uint8_t*)data;
    if (!p && bytes)
        return false;
    switch (eventId) {
        case GC_EVENT_PLAYER_TEXT:
            return OnWhisper(p, bytes);
        case GC_EVENT_AUTH_MESSAGE:
            return OnNotice(p, bytes);
        case EVENT_ACCOUNT_FLAG:
            if (bytes < 4)
                break;
            if (U32(p))
                Show(CHAT_CHANNEL_ACCOUNT, STRING_ACCOUNT_FLAG, {});
            return true;
        case GC_EVENT_MESSAGE_NEW: {
            if (bytes < 16)
                break;
            GcMessageRecord record;
            if (NetGameClientGetMessageRecord(p, &record)) {
                record.sender[19] = 0;
                Show(CHAT_CHANNEL_NOTICE, STRING_NEW_MESSAGE, {{TEXT_PARAM_STR1, record.sender}});
            }
            return true;
        }
        case EVENT_MESSAGES_COUNT: {
            if (bytes < 4)
                break;
            uint32_t count = U32(p);
            Show(CHAT_CHANNEL_NOTICE, STRING_MESSAGES, {{TEXT_PARAM_NUM1, count}});
            if (count >= MESSAGES_MANY)
                Show(CHAT_CHANNEL_NOTICE, STRING_MESSAGES_MANY, {});
            return true;
        }
        default:
            return false;
    }
    LogWrite(LOG_TYPE_ERROR, "ChatLogOnEvent: event %u of %u bytes dropped", eventId, bytes);
    return false;
}

bool ChatLogNoteWhisperer(const char16_t* name) {
    if (!s_log)
        return false;
    uint32_t now = TimeGetMs();
    auto& byTime = s_log->byTime;
    while (!byTime.empty() && (int32_t)(now - byTime.front().lastMs) >= (int32_t)CHAT_WHISPER_QUIET_MS) {
        s_log->byName.erase(byTime.front().name);
        byTime.pop_front();
    }
    bool sound = false;
    auto it = s_log->byName.find(name);
    if (it == s_log->byName.end()) {
        // The one quiet longest gives way when the list is full.
        if (byTime.size() >= CHAT_LOG_WHISPERERS_MAX) {
            s_log->byName.erase(byTime.front().name);
            byTime.pop_front();
        }
        byTime.push_back({name, now});
        it = s_log->byName.emplace(name, std::prev(byTime.end())).first;
        sound = true;
    }
    it->second->lastMs = now;
    byTime.splice(byTime.end(), byTime, it->second);
    return sound;
}

unsigned ChatLogQueuedCount() {
    return s_log ? (unsigned)s_log->queued.size() : 0;
}

void ChatInit() {
    ChatLogCreate();
    ChatEditReset();
    ChatEditListen();
    ChatEditClearFragments();
}

void ChatReset() {
    ChatLogDestroy();
    ChatEditReset();
}
