#include "Client/Chat/ChatEdit.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Guild/Cli/GuCliMember.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr int CURSOR_OUTSIDE = -1;

struct ChatEditState {
    bool active = false;
    std::vector<std::u16string> history;
    int cursor = CURSOR_OUTSIDE;  // a place: lines before it are older
    std::vector<std::u16string> replyNames;  // most recent first
    std::vector<char16_t> message, whisper;
    bool messageFocus = false, whisperFocus = false;
    TArray<char16_t> nameSet;
    bool listening = false;
};

ChatEditState s_edit;

bool IsSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ';
}

const char16_t* LineAtCursor() {
    return s_edit.cursor > 0 ? s_edit.history[(unsigned)s_edit.cursor - 1].c_str() : nullptr;
}

void AddName(TArray<char16_t>* set, const char16_t* name) {
    std::u16string literal = ChatLiteral(name);
    const char16_t* coded = TextBuildCodedArgs(CHAT_EDIT_NAME_STRING, {{TEXT_PARAM_STR1, literal.c_str()}});
    set->Add(coded, StrLen(coded) + 1);
}

void RebuildNameSet() {
    if (!s_edit.active)
        return;
    const char16_t* own = GuildCliGetContextName();
    if (!own)
        own = u"";
    TArray<char16_t> set;
    for (const std::u16string& name : s_edit.replyNames)
        if (StrCmp(name.c_str(), own))
            AddName(&set, name.c_str());
    uint32_t self = MissionCliGetPlayerId();
    unsigned players = PartyCliGetPlayerCount(0);
    for (unsigned i = 0; i < players; ++i) {
        const PartyCliPlayer* player = PartyCliGetPlayer(0, i);
        if (!player || !(player->flags & 1) || player->playerId == self)
            continue;
        const char16_t* account = CharCliPlayerGetAccountName(player->playerId);
        if (!account)
            continue;
        char16_t name[CHAT_EDIT_NAME_CHARS];
        ChatCopyName(name, account, CHAT_EDIT_NAME_CHARS);
        AddName(&set, name);
    }
    uint32_t cursor = 0;
    while (const FriendRec* record = FriendGetNext(&cursor))
        if (FriendIsOnline(record) && StrCmp(record->characterName, own))
            AddName(&set, record->characterName);
    cursor = 0;
    while (const char16_t* name = GuildCliNextMember(&cursor)) {
        const GuildMemberRec* member = GuildCliFindMemberByName(name);
        if (member && member->status && StrCmp(name, own))
            AddName(&set, name);
    }
    bool changed = set.Count() != s_edit.nameSet.Count() ||
                   (set.Count() && memcmp(set.Ptr(), s_edit.nameSet.Ptr(), set.Bytes()));
    s_edit.nameSet = std::move(set);
    if (changed)
        FrameBroadcastMessage(UI_MSG_CHAT_EDIT_CHANGED, (uintptr_t)s_edit.nameSet.Ptr(), s_edit.nameSet.Count());
}

void ChatEditEvent(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message))
        return;
    if (message.messageId == GC_EVENT_FRIEND_UPDATE || message.messageId == GC_EVENT_FRIEND_STATUS)
        RebuildNameSet();
}

void SetFragment(std::vector<char16_t>* fragment, bool* focus, const char16_t* text, bool hadFocus) {
    ASSERT(text);
    fragment->assign(text, text + StrLen(text) + 1);
    *focus = hadFocus;
}

bool GetFragment(const std::vector<char16_t>& fragment, bool focus, TArray<char16_t>* text, bool* hadFocus) {
    ASSERT(text);
    ASSERT(hadFocus);
    ASSERT(!fragment.empty());
    text->Clear();
    text->Add(fragment.data(), (unsigned)fragment.size());
    *hadFocus = focus;
    return focus;
}

}  // namespace

void ChatEditActivate() {
    s_edit.active = true;
    RebuildNameSet();
}

void ChatEditDeactivate() {
    s_edit.active = false;
}

bool ChatEditIsActive() {
    return s_edit.active;
}

void ChatEditRefresh() {
    RebuildNameSet();
}

void ChatEditReset() {
    s_edit.replyNames.clear();
    s_edit.history.clear();
    s_edit.cursor = CURSOR_OUTSIDE;
    s_edit.message.clear();
    s_edit.whisper.clear();
    RebuildNameSet();
    if (s_edit.listening) {
        EventRemoveHandler(EVENT_MESSAGE, ChatEditEvent);
        s_edit.listening = false;
    }
}

void ChatEditListen() {
    if (!s_edit.listening) {
        EventSetHandler(EVENT_MESSAGE, ChatEditEvent, 0);
        s_edit.listening = true;
    }
}

void ChatEditHistoryAdd(const char16_t* text) {
    unsigned length = text ? StrLen(text) : 0;
    ASSERT(length);
    // A recalled line sent unchanged is not stored again.
    const char16_t* current = LineAtCursor();
    if (current && !StrCmp(current, text))
        return;
    s_edit.history.emplace_back(text, length);
    if (s_edit.history.size() > CHAT_EDIT_HISTORY_MAX) {
        s_edit.history.erase(s_edit.history.begin());
        if (s_edit.cursor > 0)
            --s_edit.cursor;
    }
}

const char16_t* ChatEditHistoryOlder() {
    if (s_edit.cursor == CURSOR_OUTSIDE)
        s_edit.cursor = (int)s_edit.history.size();
    else if (s_edit.cursor > 1)
        --s_edit.cursor;
    return LineAtCursor();
}

const char16_t* ChatEditHistoryNewer() {
    if (s_edit.cursor == CURSOR_OUTSIDE)
        s_edit.cursor = (int)s_edit.history.size();
    if ((unsigned)s_edit.cursor >= s_edit.history.size())
        return nullptr;
    ++s_edit.cursor;
    return LineAtCursor();
}

void ChatEditHistoryResetCursor() {
    s_edit.cursor = CURSOR_OUTSIDE;
}

unsigned ChatEditHistoryCount() {
    return (unsigned)s_edit.history.size();
}

void ChatEditAddReplyName(const char16_t* name) {
    if (!s_edit.active || !name || !*name)
        return;
    std::vector<std::u16string>& names = s_edit.replyNames;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!StrCmp(names[i].c_str(), name, CHAT_EDIT_NAME_CHARS)) {
            std::u16string moved = std::move(names[i]);
            names.erase(names.begin() + (ptrdiff_t)i);
            names.insert(names.begin(), std::move(moved));
            return;
        }
    }
    if (names.size() >= CHAT_EDIT_REPLY_NAMES)
        names.pop_back();
    char16_t cut[CHAT_EDIT_NAME_CHARS + 1];
    StrCopy(cut, name, CHAT_EDIT_NAME_CHARS + 1);
    names.insert(names.begin(), cut);
    RebuildNameSet();
}

const char16_t* ChatEditGetReplyName() {
    return ChatEditGetReplyNameAt(0);
}

const char16_t* ChatEditGetReplyNameAt(unsigned index) {
    return index < s_edit.replyNames.size() ? s_edit.replyNames[index].c_str() : nullptr;
}

void ChatEditSetMessageFragment(const char16_t* text, bool hadFocus) {
    SetFragment(&s_edit.message, &s_edit.messageFocus, text, hadFocus);
}

void ChatEditSetWhisperFragment(const char16_t* text, bool hadFocus) {
    SetFragment(&s_edit.whisper, &s_edit.whisperFocus, text, hadFocus);
}

bool ChatEditGetMessageFragment(TArray<char16_t>* text, bool* hadFocus) {
    return GetFragment(s_edit.message, s_edit.messageFocus, text, hadFocus);
}

bool ChatEditGetWhisperFragment(TArray<char16_t>* text, bool* hadFocus) {
    return GetFragment(s_edit.whisper, s_edit.whisperFocus, text, hadFocus);
}

bool ChatEditHasFragments() {
    return !s_edit.message.empty() && !s_edit.whisper.empty();
}

void ChatEditClearFragments() {
    ChatEditSetMessageFragment(u"", false);
    ChatEditSetWhisperFragment(u"", false);
}

void ChatEditGetNameSet(TArray<char16_t>* packedEncodedTextSet) {
    ASSERT(packedEncodedTextSet);
    packedEncodedTextSet->Clear();
    packedEncodedTextSet->Add(s_edit.nameSet.Ptr(), s_edit.nameSet.Count());
}

std::u16string ChatLiteral(const char16_t* text) {
    std::u16string literal;
    for (const char16_t* at = text; at && *at; ++at)
        if (*at >= STRING_CHAR_FIRST)
            literal.push_back(*at);
    return literal;
}

void ChatCopyName(char16_t* dest, const char16_t* source, unsigned destCharCount) {
    ASSERT(dest);
    ASSERT(source);
    ASSERT(destCharCount);
    unsigned out = 0, i = 0;
    while (source[i]) {
        unsigned blanks = i;
        while (IsSpace(source[i]))
            ++i;
        if (!source[i] || source[i] == u'(' || source[i] == u'[')
            break;
        unsigned end = i;
        while (source[end] && !IsSpace(source[end]))
            ++end;
        for (unsigned k = blanks; k < end && out + 1 < destCharCount; ++k)
            dest[out++] = source[k];
        i = end;
        if (out + 1 >= destCharCount)
            break;
    }
    dest[out] = 0;
}
