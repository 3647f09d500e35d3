#include "Net/Const/ConstFilterChat.h"

#include "Base/Rtl/Array.h"

extern const ConstFilterChatNode CONST_FILTER_CHAT_NODES[];
extern const unsigned CONST_FILTER_CHAT_NODE_COUNT;
extern const unsigned CONST_FILTER_CHAT_ROOT_COUNT;

// Half-width katakana U+FF66-U+FF9F as hiragana. U+FF82 goes to the small tsu and the
// prolonged mark to the semi-voiced mark, as the word list expects.
static const char16_t HALF_WIDTH_KANA[0xFF9F - 0xFF66 + 1] = {
    0x3092,                                  // wo
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049,  // small a i u e o
    0x3083, 0x3085, 0x3087,                  // small ya yu yo
    0x3063,                                  // small tsu
    0x309C,                                  // prolonged mark
    0x3042, 0x3044, 0x3046, 0x3048, 0x304A,  // a i u e o
    0x304B, 0x304D, 0x304F, 0x3051, 0x3053,  // ka ...
    0x3055, 0x3057, 0x3059, 0x305B, 0x305D,  // sa ...
    0x305F, 0x3061, 0x3063, 0x3066, 0x3068,  // ta ...
    0x306A, 0x306B, 0x306C, 0x306D, 0x306E,  // na ...
    0x306F, 0x3072, 0x3075, 0x3078, 0x307B,  // ha ...
    0x307E, 0x307F, 0x3080, 0x3081, 0x3082,  // ma ...
    0x3084, 0x3086, 0x3088,                  // ya yu yo
    0x3089, 0x308A, 0x308B, 0x308C, 0x308D,  // ra ...
    0x308F, 0x3093,                          // wa n
    0x309B, 0x309C,                          // voiced and semi-voiced marks
};

static char16_t Normalise(char16_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = (char16_t)(c - 0xFEE0);
    if (c >= u'A' && c <= u'Z')
        return (char16_t)(c + 32);
    if ((c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0xBF) || (c >= 0x3000 && c <= 0x301F) || (c >= 0x2010 && c <= 0x2670) ||
        (c >= 0xFF61 && c <= 0xFF65))
        return u' ';
    if (c >= 0x30A1 && c <= 0x30F6)
        return (char16_t)(c - 0x60);
    if (c >= 0xFF66 && c <= 0xFF9F)
        return HALF_WIDTH_KANA[c - 0xFF66];
    return c;
}

struct FilterCursor {
    bool active;
    bool wordStart;
    bool sawSpace;
    unsigned start;
    unsigned pendingEnd;  // 0: no match yet (a match always ends after its start)
    unsigned first;
    unsigned count;
};

static const ConstFilterChatNode* FindChild(unsigned first, unsigned count, char16_t c) {
    unsigned lo = first, hi = first + count;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        char16_t node = CONST_FILTER_CHAT_NODES[mid].character;
        if (c < node)
            hi = mid;
        else if (c > node)
            lo = mid + 1;
        else
            return &CONST_FILTER_CHAT_NODES[mid];
    }
    return nullptr;
}

void ConstFilterChatApply(char16_t* text, unsigned level) {
    if (level < 1 || level > 3)
        return;
    TArray<char16_t> normal;
    for (unsigned i = 0;; ++i) {
        normal.Add(Normalise(text[i]));
        if (!text[i])
            break;
    }
    const char16_t* norm = normal.Ptr();
    unsigned length = normal.Count() - 1;

    FilterCursor cursors[CONST_FILTER_CURSORS] = {};
    unsigned nextCursor = 0;
    bool wordStart = true;
    for (unsigned p = 0; p <= length; ++p) {
        char16_t c = norm[p];
        if (c == u' ') {
            wordStart = true;
            for (FilterCursor& cursor : cursors)
                cursor.sawSpace = true;
            continue;
        }
        cursors[nextCursor] = {true, wordStart, false, p, 0, 0, CONST_FILTER_CHAT_ROOT_COUNT};
        nextCursor = (nextCursor + 1) % CONST_FILTER_CURSORS;
        wordStart = false;

        for (FilterCursor& cursor : cursors) {
            if (!cursor.active)
                continue;
            const ConstFilterChatNode* node = c ? FindChild(cursor.first, cursor.count, c) : nullptr;
            if (!node) {
                for (unsigned k = cursor.start; k < cursor.pendingEnd; ++k) {
                    if (norm[k] != u' ')
                        text[k] = u'-';
                }
                cursor.active = false;
                continue;
            }
            cursor.first = node->firstChild;
            cursor.count = node->childCount;
            bool match;
            switch (node->action[level - 1]) {
                case CONST_FILTER_ACTION_NO_SPACE:
                    match = !cursor.sawSpace;
                    break;
                case CONST_FILTER_ACTION_ALWAYS:
                    match = true;
                    break;
                case CONST_FILTER_ACTION_WORD_START:
                    match = cursor.wordStart && !cursor.sawSpace;
                    break;
                case CONST_FILTER_ACTION_WHOLE_WORD:
                    match = cursor.wordStart && !cursor.sawSpace && (norm[p + 1] == u' ' || !norm[p + 1]);
                    break;
                default:
                    match = false;
                    break;
            }
            if (match)
                cursor.pendingEnd = p + 1;
        }
    }
}
