#include "Base/Os/Linux/Exe/ErrDump/ErrThread.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrBuffer.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"
#include "Base/Rtl/Str.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

static_assert(NGREG == ERR_REGISTER_COUNT);

// The kernel copies through a pipe and says EFAULT for an address it cannot read.
static int s_probe[2] = {-1, -1};

bool ErrReadMemory(void* dest, uint64_t address, unsigned bytes) {
    if (s_probe[0] < 0 && pipe2(s_probe, O_CLOEXEC | O_NONBLOCK))
        return false;
    uint8_t* out = (uint8_t*)dest;
    while (bytes) {
        unsigned piece = bytes < 4096 ? bytes : 4096;
        ssize_t written = write(s_probe[1], (const void*)(uintptr_t)address, piece);
        if (written <= 0)
            return false;
        ssize_t got = read(s_probe[0], out, (size_t)written);
        if (got != written)
            return false;
        out += got;
        address += (uint64_t)got;
        bytes -= (unsigned)got;
    }
    return true;
}

void ErrThreadReadCode(ErrThreadState* state) {
    uint64_t pc = state->registers[REG_RIP];
    state->codeAddress = pc - 32;
    for (unsigned row = 0; row < ERR_CODE_ROWS; ++row)
        state->codeRowRead[row] = ErrReadMemory(state->code + row * 16, state->codeAddress + row * 16, 16);
}

void ErrThreadCapture(ErrThreadState* state, void* context, bool signalFrame) {
    ucontext_t* uc = (ucontext_t*)context;
    state->threadId = (int32_t)gettid();
    state->frameCount = 0;
    memcpy(state->registers, uc->uc_mcontext.gregs, sizeof(state->registers));

    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, (unw_context_t*)uc, signalFrame ? UNW_INIT_SIGNAL_FRAME : 0))
        return;
    do {
        ErrFrame& frame = state->frames[state->frameCount];
        unw_word_t pc = 0, sp = 0, offset = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &pc);
        unw_get_reg(&cursor, UNW_REG_SP, &sp);
        frame.pc = pc;
        frame.sp = sp;
        frame.name[0] = 0;
        // A name cut to the buffer still names the function.
        int rc = unw_get_proc_name(&cursor, frame.name, sizeof(frame.name), &offset);
        if (rc && rc != -UNW_ENOMEM)
            frame.name[0] = 0;
        frame.offset = offset;
        ++state->frameCount;
    } while (state->frameCount < ERR_MAX_FRAMES && unw_step(&cursor) > 0);
}

static const char* ModuleName(uint64_t address) {
    const ErrModule* module = ErrSystemFindModule(address);
    if (!module)
        return "?";
    const char* slash = StrRChrA(module->path, '/');
    return slash ? slash + 1 : module->path;
}

void EdErrorWriteThread(ErrBuffer* buffer, const char16_t* name, const ErrThreadState* state) {
    const uint64_t* r = state->registers;
    ErrBufferPrintf(buffer, "*--> %SThread %#x <--*\r\n", name ? name : u"", (unsigned)state->threadId);
    ErrBufferPrintf(buffer, "rax=%016llx rbx=%016llx rcx=%016llx rdx=%016llx\r\n", r[REG_RAX], r[REG_RBX],
                    r[REG_RCX], r[REG_RDX]);
    ErrBufferPrintf(buffer, "rsi=%016llx rdi=%016llx rbp=%016llx rsp=%016llx\r\n", r[REG_RSI], r[REG_RDI],
                    r[REG_RBP], r[REG_RSP]);
    ErrBufferPrintf(buffer, "r8=%016llx r9=%016llx r10=%016llx r11=%016llx\r\n", r[REG_R8], r[REG_R9], r[REG_R10],
                    r[REG_R11]);
    ErrBufferPrintf(buffer, "r12=%016llx r13=%016llx r14=%016llx r15=%016llx\r\n", r[REG_R12], r[REG_R13],
                    r[REG_R14], r[REG_R15]);
    uint64_t segments = r[REG_CSGSFS];
    ErrBufferPrintf(buffer, "rip=%016llx efl=%08llx cs=%04x gs=%04x fs=%04x ss=%04x\r\n\r\n", r[REG_RIP], r[REG_EFL],
                    (unsigned)(segments & 0xFFFF), (unsigned)((segments >> 16) & 0xFFFF),
                    (unsigned)((segments >> 32) & 0xFFFF), (unsigned)((segments >> 48) & 0xFFFF));

    // The code bytes at the fault are the only memory a report shows.
    ErrBufferSection(buffer, "Code");
    for (unsigned row = 0; row < ERR_CODE_ROWS; ++row) {
        if (!state->codeRowRead[row])
            continue;
        const uint8_t* b = state->code + row * 16;
        ErrBufferPrintf(buffer,
                        "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ",
                        (void*)(state->codeAddress + row * 16), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                        b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        char chars[17];
        for (unsigned i = 0; i < 16; ++i)
            chars[i] = b[i] >= 0x20 && b[i] < 0x7F ? (char)b[i] : '.';
        ErrBufferAppend(buffer, chars, 16);
        ErrBufferAppend(buffer, "\r\n", 2);
    }
    ErrBufferAppend(buffer, "\r\n", 2);

    ErrBufferSection(buffer, "Trace");
    for (unsigned i = 0; i < state->frameCount; ++i) {
        const ErrFrame& frame = state->frames[i];
        uint64_t caller = i + 1 < state->frameCount ? state->frames[i + 1].pc : 0;
        ErrBufferPrintf(buffer, "Pc:%p Fr:%p Rt:%p %s+%#llx (%s)\r\n", (void*)frame.pc, (void*)frame.sp,
                        (void*)caller, frame.name[0] ? frame.name : "?", frame.offset, ModuleName(frame.pc));
    }
    ErrBufferAppend(buffer, "\r\n", 2);
}
