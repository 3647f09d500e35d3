#include "Base/Os/Linux/OsClipboard.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <SDL2/SDL.h>
#include <string.h>

char16_t* OsClipboardGetText(unsigned maxChars, TArray<char16_t>* text) {
    ASSERT(maxChars);
    ASSERT(text);
    ASSERT(!text->Count());
    // Asking whether text is there first leaves the clipboard alone when it holds only
    // other formats (pictures).
    if (maxChars > 1 && OsSdlIsHeld() && SDL_HasClipboardText()) {
        char* utf8 = SDL_GetClipboardText();
        if (utf8) {
            size_t left = strlen(utf8);
            const char* p = utf8;
            unsigned room = maxChars - 1;
            while (left) {
                size_t used;
                char32_t ch = StrUtf8NextChar(p, left, &used);
                char16_t units[2];
                unsigned n = StrUtf16EncodeChar(ch, units);
                if (n > room)
                    break;
                text->Add(units, n);
                room -= n;
                p += used;
                left -= used;
            }
        }
        SDL_free(utf8);
    }
    text->Add(0);
    return text->Ptr();
}

void OsClipboardSetText(const char16_t* text) {
    ASSERT(text);
    if (!OsSdlIsHeld())
        return;
    unsigned units = 0;
    while (text[units])
        ++units;
    unsigned bytes = StrUtf8Bytes(text, units);
    char* utf8 = (char*)MEM_ALLOC(bytes, 0);
    StrUtf16ToUtf8(utf8, bytes, text);
    if (SDL_SetClipboardText(utf8))
        LogWrite(LOG_TYPE_ERROR, "Clipboard: %s", SDL_GetError());
    MemFree(utf8);
}
