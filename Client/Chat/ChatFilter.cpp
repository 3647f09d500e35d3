#include "Client/Chat/ChatFilter.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/Profile.h"
#include "Net/Cli/GcApi.h"
#include "Net/Const/ConstFilterChat.h"

const char16_t CHAT_FILTER_SECTION[] = u"ChatFilter";

namespace {

constexpr uint32_t CHECK_INTERVAL_MS = 1000;

struct ChatFilterState {
    ChatFilterLists user;
    bool userLoaded = false;
    uint64_t userStamp = 0;
    uint32_t lastCheckMs = 0;
    ChatFilterLists shipped;
    bool shippedLoaded = false;
};

ChatFilterState s_filter;

bool IsDelimiter(char16_t ch) {
    switch (ch) {
        case 0:
        case u' ':
        case u'"':
        case u',':
        case u'-':
        case u'.':
        case u':':
        case u';':
        case u'<':
        case u'>':
            return true;
        default:
            return false;
    }
}

constexpr unsigned PAIR_BITS = 4096;

// Folded as the case-blind search folds: A-Z only.
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? (char16_t)(c + (u'a' - u'A')) : c;
}

unsigned PairBit(char16_t a, char16_t b) {
    return ((unsigned)Fold(a) * 31u + (unsigned)Fold(b)) % PAIR_BITS;
}

void Terminate(ChatFilterLists* lists) {
    lists->censor.Add(0);
    lists->suppress.Add(0);
}

void AddPhrase(TArray<char16_t>* list, char16_t kind, const char16_t* phrase) {
    list->Add(kind);
    list->Add(phrase, StrLen(phrase) + 1);
}

void CheckUserFile() {
    uint32_t now = TimeGetMs();
    if (s_filter.userLoaded && (int32_t)(now - s_filter.lastCheckMs) < (int32_t)CHECK_INTERVAL_MS)
        return;
    s_filter.lastCheckMs = now;
    char16_t folder[MAX_PATH];
    InGetUserDataPath(folder, MAX_PATH);
    if (!folder[0])
        return;
    char16_t path[MAX_PATH];
    StrPrintf(path, MAX_PATH, u"%s\\%s", folder, u"ChatFilter.ini");
    TArray<PathFindEntry> found;
    PathFindFiles(&found, path, PATH_FIND_FILES | PATH_FIND_HIDDEN);
    if (!found.Count())
        return;  // the lists loaded before stay in force
    uint64_t stamp = found[0].lastWriteTime;
    if (s_filter.userLoaded && stamp <= s_filter.userStamp)
        return;
    ChatFilterLists lists;
    if (!ChatFilterLoadFile(path, &lists))
        return;
    s_filter.userStamp = stamp;
    s_filter.user.censor = std::move(lists.censor);
    s_filter.user.suppress = std::move(lists.suppress);
    s_filter.userLoaded = true;
}

// Suppress first; censoring only matters for a text that is still shown.
void ApplyLists(char16_t* text, const ChatFilterLists& lists) {
    if (!ChatFilterMatch(text, lists.suppress.Ptr(), true))
        ChatFilterMatch(text, lists.censor.Ptr(), false);
}

}  // namespace

bool ChatFilterMatch(char16_t* text, const char16_t* list, bool suppress) {
    ASSERT(list);
    // The pairs of units the text holds, folded as the search folds them: a phrase with a pair
    // that is not among them cannot occur, so most phrases cost one look at a bit. Pairs only
    // ever get added (censoring adds those its dashes make), so no phrase is skipped wrongly.
    uint64_t pairs[PAIR_BITS / 64] = {};
    auto addPairs = [&](const char16_t* from, const char16_t* to) {
        for (const char16_t* c = from; c < to && c[0] && c[1]; ++c) {
            unsigned bit = PairBit(c[0], c[1]);
            pairs[bit / 64] |= (uint64_t)1 << (bit % 64);
        }
    };
    addPairs(text, text + StrLen(text));
    for (const char16_t* entry = list; *entry;) {
        char16_t kind = entry[0];
        const char16_t* phrase = entry + 1;
        unsigned length = StrLen(phrase);
        entry = phrase + length + 1;
        if (!length)
            continue;
        bool possible = true;
        for (unsigned i = 0; possible && i + 1 < length; ++i) {
            unsigned bit = PairBit(phrase[i], phrase[i + 1]);
            possible = (pairs[bit / 64] >> (bit % 64)) & 1;
        }
        if (!possible)
            continue;
        // Every occurrence counts: a phrase censored once must not pass the second time, and a
        // whole-word match may follow one embedded in a longer word.
        for (char16_t* at = StrStrI(text, phrase); at; at = StrStrI(at + 1, phrase)) {
            if (kind == CHAT_FILTER_WHOLE_WORD && ((at != text && !IsDelimiter(at[-1])) || !IsDelimiter(at[length])))
                continue;
            if (suppress) {
                text[0] = 0;
                return true;
            }
            for (unsigned i = 0; i < length; ++i)
                at[i] = u'-';
            addPairs(at == text ? at : at - 1, at + length + 1);
            at += length - 1;
        }
    }
    return false;
}

bool ChatFilterLoadFile(const char16_t* path, ChatFilterLists* lists) {
    lists->censor.Clear();
    lists->suppress.Clear();
    HProfile profile = ProfileCreate();
    bool opened = ProfileAddFile(profile, path);
    if (opened) {
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, CHAT_FILTER_SECTION);
        while (const char16_t* key = ProfileKeyEnumNext(keys)) {
            const char16_t* action = ProfileGetString(profile, CHAT_FILTER_SECTION, key, u"Censor", 0);
            const char16_t* match = ProfileGetString(profile, CHAT_FILTER_SECTION, key, u"", 1);
            char16_t kind = StrCmpI(match, u"Word") ? CHAT_FILTER_ANYWHERE : CHAT_FILTER_WHOLE_WORD;
            if (!StrCmpI(action, u"Censor"))
                AddPhrase(&lists->censor, kind, key);
            else if (!StrCmpI(action, u"Suppress"))
                AddPhrase(&lists->suppress, kind, key);
        }
        HandleClose(keys);
    }
    HandleClose(profile);
    Terminate(lists);
    return opened;
}

void ChatFilterText(char16_t* text, unsigned level) {
    ASSERT(text);
    ConstFilterChatApply(text, level);
    if (!text[0])
        return;
    CheckUserFile();
    if (s_filter.userLoaded)
        ApplyLists(text, s_filter.user);
    if (!level || !text[0])
        return;
    if (!s_filter.shippedLoaded) {
        // The shipped list is only there once the server's file has arrived.
        if (NetGameClientGetServerFileState() != 0)
            return;
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, CHAT_FILTER_SHIPPED_FILE_ID);
        if (!ChatFilterLoadFile(path, &s_filter.shipped))
            LogWrite(LOG_TYPE_ERROR, "Failed to load the chat filter list.");
        s_filter.shippedLoaded = true;
    }
    ApplyLists(text, s_filter.shipped);
}

void ChatFilterReset() {
    s_filter.user.censor.Clear();
    s_filter.user.suppress.Clear();
    s_filter.shipped.censor.Clear();
    s_filter.shipped.suppress.Clear();
    s_filter.userLoaded = s_filter.shippedLoaded = false;
    s_filter.userStamp = 0;
    s_filter.lastCheckMs = 0;
}
