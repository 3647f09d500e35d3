#include "Base/Os/Linux/OsUtil.h"

#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"

#include <SDL2/SDL.h>

#include <pwd.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static void NarrowToWide(const char* text, unsigned maxChars, unsigned chars, char16_t* dest) {
    if (!chars)
        return;
    dest[0] = 0;
    if (!text)
        return;
    unsigned limit = maxChars + 1 < chars ? maxChars + 1 : chars;
    StrUtf8ToUtf16(dest, limit, text);
}

void OsGetUserName(unsigned chars, char16_t* dest) {
    char buffer[1024];
    struct passwd entry;
    struct passwd* found = nullptr;
    const char* name = nullptr;
    if (!getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) && found)
        name = found->pw_name;
    NarrowToWide(name, 256, chars, dest);
}

void OsGetComputerName(unsigned chars, char16_t* dest) {
    char host[256];
    const char* name = nullptr;
    if (!gethostname(host, sizeof(host))) {
        host[sizeof(host) - 1] = 0;
        // The short name, as a NetBIOS name is.
        char* dot = strchr(host, '.');
        if (dot)
            *dot = 0;
        host[15] = 0;
        name = host;
    }
    NarrowToWide(name, 15, chars, dest);
}

void OsZeroMemory(void* buffer, size_t bytes) {
    MemZero(buffer, bytes);
}

bool OsFileSetNullDacl(const char16_t*) {
    return true;
}

static unsigned s_fpuLoads;

unsigned OsFpuGetPrecision() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word & OS_FPU_PRECISION_MASK;
}

unsigned OsFpuSetPrecision(unsigned bits) {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    unsigned old = word & OS_FPU_PRECISION_MASK;
    bits &= OS_FPU_PRECISION_MASK;
    if (bits != old) {
        word = (uint16_t)((word & ~OS_FPU_PRECISION_MASK) | bits);
        __asm__ volatile("fldcw %0" : : "m"(word));
        ++s_fpuLoads;
    }
    return old;
}

unsigned OsFpuLoadCount() {
    return s_fpuLoads;
}

static char s_appName[256] = "The application";

void OsSetAppName(const char* name) {
    StrCopyA(s_appName, name ? name : "", sizeof(s_appName));
}

const char* OsGetAppName() {
    return s_appName;
}

// The self-check. Each block of doubles starts as 1.0, 2.0, ... 65,536.0; each pass runs
// 1,024 rounds over it that mix a 32-bit state with integer products, exclusive-ors and
// differences of words of the doubles at positions the state chooses, and update four
// doubles with a sum, a doubling and a quotient. Every value stays positive and finite
// (large ones are scaled down by an exact power of two), so the states are the same on
// every correct processor; the table holds them.
static const uint32_t s_expected[OS_CHECK_PASSES] = {
#include "Base/Os/Linux/OsUtilCheck.inc"
};

static uint32_t Word(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return (uint32_t)bits ^ (uint32_t)(bits >> 32);
}

static double Renormalise(double value) {
    while (value > 1.0e30)
        value *= 0x1p-64;
    return value;
}

static bool s_injectFault;

uint32_t OsHardwareCheckBlock(double* block, uint32_t state, unsigned pass) {
    state ^= pass * 0x9E3779B9u;
    for (unsigned round = 0; round < 1024; ++round) {
        unsigned i = state & 0xFFFF;
        unsigned j = (i + 1 + (state >> 16)) & 0xFFFF;
        unsigned k = (i ^ 0x5555) & 0xFFFF;
        unsigned l = (j + 7) & 0xFFFF;
        state = state * 1664525u + Word(block[i]);
        state ^= Word(block[j]) * 2246822519u;
        state -= (state >> 15) | (Word(block[k]) << 3);
        state ^= state >> 13;
        block[i] = Renormalise(block[i] + block[j]);
        block[j] = Renormalise(block[j] * 2.0);
        block[k] = block[k] / (block[l] + 1.0) + 1.0;
        block[l] = Renormalise(block[l] + block[k] * 3.0);
    }
    if (s_injectFault) {
        s_injectFault = false;
        state ^= 1;
    }
    return state;
}

uint32_t OsHardwareCheckExpected(unsigned pass) {
    return pass < OS_CHECK_PASSES ? s_expected[pass] : 0;
}

void OsHardwareCheckInjectFault() {
    s_injectFault = true;
}

struct CheckState {
    double* buffer;  // OS_CHECK_BLOCKS blocks
    unsigned block;
    unsigned pass;
    bool filled;
    bool failed;
    uint32_t states[OS_CHECK_BLOCKS];
    uint32_t steps;
    uint32_t ms;
};
static CheckState s_check;

static uint32_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)((uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000);
}

static void CheckStep() {
    CheckState& c = s_check;
    double* block = c.buffer + (size_t)c.block * OS_CHECK_BLOCK_DOUBLES;
    if (!c.filled) {
        for (unsigned i = 0; i < OS_CHECK_BLOCK_DOUBLES; ++i)
            block[i] = (double)(i + 1);
        if (++c.block == OS_CHECK_BLOCKS) {
            c.block = 0;
            c.filled = true;
            c.pass = 0;
            MemZero(c.states, sizeof(c.states));
        }
        return;
    }
    c.states[c.block] = OsHardwareCheckBlock(block, c.states[c.block], c.pass);
    if (c.states[c.block] != s_expected[c.pass])
        c.failed = true;
    if (++c.block == OS_CHECK_BLOCKS) {
        c.block = 0;
        // After the last pass the buffer starts again from its fill.
        if (++c.pass == OS_CHECK_PASSES)
            c.filled = false;
    }
}

int OsHardwareCheck(unsigned milliseconds) {
    CheckState& c = s_check;
    if (!c.buffer) {
        void* memory = mmap(nullptr, (size_t)OS_CHECK_BLOCKS * OS_CHECK_BLOCK_DOUBLES * sizeof(double),
                            PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            return c.failed ? 0 : 1;
        c.buffer = (double*)memory;
    }
    uint32_t budget = 10;
    if (c.ms) {
        uint64_t scaled = (uint64_t)milliseconds * c.steps / c.ms;
        budget = scaled < 10 ? 10 : scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)scaled;
    }
    uint32_t start = NowMs();
    uint32_t done = 0;
    while (done < budget && !c.failed) {
        CheckStep();
        ++done;
    }
    uint32_t spent = NowMs() - start;
    if (c.steps + (uint64_t)done > 0xFFFFFFFFu || c.ms + (uint64_t)spent > 0xFFFFFFFFu)
        c.steps = c.ms = 0;
    c.steps += done;
    c.ms += spent;
    return c.failed ? 0 : 1;
}

void OsHardwareFault() {
    char text[512];
    StrPrintfA(text, sizeof(text),
               "%s detected a possible hardware malfunction. This may be due to a faulty or overheating "
               "processor or memory chip. The application will now terminate.",
               s_appName);
    ssize_t written = write(STDERR_FILENO, text, strlen(text));
    written = write(STDERR_FILENO, "\n", 1);
    (void)written;
    // Shown without a window of ours; without a display only the line above remains.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, s_appName, text, nullptr);
    MemReportsOff();
    _exit(1);
}
