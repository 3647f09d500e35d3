#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrBuffer.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

static constexpr unsigned ERR_ADDRESS_CHARS = 256;
static constexpr unsigned ERR_MAX_INTERFACES = 64;

static ErrModule s_modules[ERR_MAX_MODULES];
static unsigned s_moduleCount;
static char s_programPath[ERR_MODULE_PATH_BYTES];
static char s_programName[ERR_MODULE_PATH_BYTES];
static long s_utcOffset;
static bool s_prepared;

void ErrSystemPrepare() {
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        s_utcOffset = local.tm_gmtoff;
    ssize_t length = readlink("/proc/self/exe", s_programPath, sizeof(s_programPath) - 1);
    s_programPath[length > 0 ? length : 0] = 0;
    const char* name = StrRChrA(s_programPath, '/');
    StrCopyA(s_programName, name ? name + 1 : s_programPath, sizeof(s_programName));
    s_prepared = true;
}

const char* ErrSystemProgramName() {
    return s_programName;
}

static uint64_t ReadHex(const char** p) {
    uint64_t value = 0;
    for (;; ++*p) {
        char ch = **p;
        if (ch >= '0' && ch <= '9')
            value = value * 16 + (uint64_t)(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            value = value * 16 + (uint64_t)(ch - 'a' + 10);
        else
            return value;
    }
}

// "start-end perms offset dev inode path": files and the kernel's named areas ("[vdso]");
// consecutive mappings of one file make one module.
static void AddMapping(const char* line) {
    const char* p = line;
    uint64_t start = ReadHex(&p);
    if (*p++ != '-')
        return;
    uint64_t end = ReadHex(&p);
    for (int field = 0; field < 5 && *p; ++field) {
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
    if (*p != '/' && StrCmpA(p, "[vdso]"))
        return;
    if (s_moduleCount) {
        ErrModule& last = s_modules[s_moduleCount - 1];
        if (!StrCmpA(last.path, p, ERR_MODULE_PATH_BYTES - 1)) {
            if (end > last.end)
                last.end = end;
            return;
        }
    }
    if (s_moduleCount == ERR_MAX_MODULES)
        return;
    ErrModule& module = s_modules[s_moduleCount++];
    module.start = start;
    module.end = end;
    StrCopyA(module.path, p, sizeof(module.path));
}

unsigned ErrSystemReadModules() {
    s_moduleCount = 0;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    static char s_chunk[16384];
    unsigned kept = 0;
    for (;;) {
        ssize_t got = read(fd, s_chunk + kept, sizeof(s_chunk) - 1 - kept);
        if (got <= 0)
            break;
        unsigned bytes = kept + (unsigned)got;
        unsigned lineStart = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            if (s_chunk[i] != '\n')
                continue;
            s_chunk[i] = 0;
            AddMapping(s_chunk + lineStart);
            lineStart = i + 1;
        }
        kept = bytes - lineStart;
        // A line longer than the chunk is not a mapping we can name: drop it.
        if (kept == sizeof(s_chunk) - 1)
            kept = 0;
        for (unsigned i = 0; i < kept; ++i)
            s_chunk[i] = s_chunk[lineStart + i];
    }
    close(fd);
    return s_moduleCount;
}

unsigned ErrSystemModuleCount() {
    return s_moduleCount;
}

const ErrModule* ErrSystemGetModule(unsigned index) {
    return index < s_moduleCount ? &s_modules[index] : nullptr;
}

const ErrModule* ErrSystemFindModule(uint64_t address) {
    for (unsigned i = 0; i < s_moduleCount; ++i)
        if (address >= s_modules[i].start && address < s_modules[i].end)
            return &s_modules[i];
    return nullptr;
}

static uint64_t ProgramBase() {
    for (unsigned i = 0; i < s_moduleCount; ++i)
        if (!StrCmpA(s_modules[i].path, s_programPath))
            return s_modules[i].start;
    return 0;
}

// Days since 1970-01-01 to the civil date.
static void CivilFromDays(int64_t days, int* year, int* month, int* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = (unsigned)(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = (int)(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = (int)(mp < 10 ? mp + 3 : mp - 9);
    *year = (int)(yearOfEra + era * 400 + (*month <= 2));
}

// The host's IPv4 addresses other than loopback, joined by single spaces.
static void ReadAddresses(char* dest, unsigned bytes) {
    dest[0] = 0;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct ifreq requests[ERR_MAX_INTERFACES];
    struct ifconf conf;
    conf.ifc_len = sizeof(requests);
    conf.ifc_req = requests;
    if (!ioctl(fd, SIOCGIFCONF, &conf)) {
        unsigned used = 0;
        for (unsigned i = 0; i < (unsigned)conf.ifc_len / sizeof(struct ifreq); ++i) {
            const struct sockaddr_in* address = (const struct sockaddr_in*)&requests[i].ifr_addr;
            if (address->sin_family != AF_INET)
                continue;
            uint32_t ip = ntohl(address->sin_addr.s_addr);
            if ((ip >> 24) == 127)
                continue;
            used += StrPrintfA(dest + used, bytes - used, "%s%u.%u.%u.%u", used ? " " : "", ip >> 24,
                               (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
        }
    }
    close(fd);
}

void EdErrorWriteSystem(ErrBuffer* buffer, const char16_t* dumpName) {
    if (!s_prepared)
        ErrSystemPrepare();
    ErrSystemReadModules();

    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t local = (int64_t)now.tv_sec + s_utcOffset;
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    int64_t seconds = local - days * 86400;
    int year, month, day;
    CivilFromDays(days, &year, &month, &day);
    ErrBufferPrintf(buffer,
                    "App: %s\r\nBaseAddr: %p\r\nProgramId: %u\r\nBuild: %u\r\nWhen: %d/%d/%d %02d:%02d:%02d\r\n"
                    "Flags: %#x\r\nDumpFile: %S\r\n\r\n",
                    s_programName, (void*)ProgramBase(), ProductGetNumber(), RtlGetBuildId(), month, day, year,
                    (int)(seconds / 3600), (int)(seconds / 60 % 60), (int)(seconds % 60), 0u, dumpName);

    struct utsname name;
    const char* computer = !uname(&name) && name.nodename[0] ? name.nodename : "*unknown*";
    char addresses[ERR_ADDRESS_CHARS + 1];
    ReadAddresses(addresses, sizeof(addresses));

    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    ErrBufferSection(buffer, "System");
    ErrBufferPrintf(buffer,
                    "Name: %s\r\nIpAddr: %s\r\nProcessors: %u [%.*s:%d:%d:%d]\r\nOSVersion: %d.%d (%s bit)\r\n\r\n",
                    computer, addresses, (unsigned)info.processors, 12, info.cpuVendor,
                    (info.cpuSignature >> 8) & 0xF, (info.cpuSignature >> 4) & 0xF, info.cpuSignature & 0xF,
                    info.osMajor, info.osMinor, sizeof(void*) == 8 ? "64" : "32");

    if (!s_moduleCount)
        return;
    ErrBufferSection(buffer, "DllList");
    for (unsigned i = 0; i < s_moduleCount; ++i)
        ErrBufferPrintf(buffer, "%p - %s\r\n", (void*)s_modules[i].start, s_modules[i].path);
    ErrBufferAppend(buffer, "\r\n", 2);
}

bool ErrSystemWriteAll(int fd, const char* text, unsigned bytes) {
    while (bytes) {
        ssize_t n = write(fd, text, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        bytes -= (unsigned)n;
    }
    return true;
}
