// ErrDialogParse on untrusted bytes: what a fresh crash-dialog process reads from the
// memory file its crashed parent handed it. A parse that succeeds gives terminated fields
// that lie wholly in the parse's own copies.

#include "Base/Os/Linux/Exe/ErrDump/ErrDialog.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ErrDialogHanded handed;
    if (!ErrDialogParse(data, size, &handed))
        return 0;
    size_t total = strlen(handed.report.kind) + strlen(handed.report.file) + strlen(handed.host) +
                   strlen(handed.recipients) + strlen(handed.sender) + strlen(handed.fromAddress);
    for (const char* text : handed.texts)
        total += strlen(text);
    if (total + handed.report.bytes > size || (handed.report.bytes && !handed.report.text))
        __builtin_trap();
    volatile char last = handed.report.bytes ? handed.report.text[handed.report.bytes - 1] : 0;
    (void)last;
    return 0;
}
