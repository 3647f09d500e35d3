// The platform link without the platform's client library, the optional libraries loaded
// by soname (and nothing written anywhere to be loaded), and the licence notes.

#include "Net/Cli/Linux/GcDllLoader.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Product.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestSupport.h"

#include <dlfcn.h>
#include <algorithm>
#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace {

std::u16string Text(const uint8_t* at, unsigned chars) {
    std::u16string text;
    for (unsigned i = 0; i < chars && (at[2 * i] | at[2 * i + 1]); ++i)
        text.push_back((char16_t)(at[2 * i] | at[2 * i + 1] << 8));
    return text;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

bool SystemHas(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Writes finish on the I/O threads: the file's text once it stops changing towards expected.
std::string ReadSettled(const std::filesystem::path& path, const std::string& expected) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text = TestReadFile(path.string());
        if (text == expected)
            break;
        usleep(1000);
    }
    return text;
}

TEST(GcPlatform, AbsentLinkAnswersForNoPlatform) {
    bool fatal = true;
    EXPECT_FALSE(GcPlatformInit(&fatal, nullptr, nullptr));
    EXPECT_FALSE(fatal) << "an absent platform must not stop start-up";
    EXPECT_FALSE(GcPlatformIsNativeLoginAvailable());
    EXPECT_FALSE(GcPlatformIsSteamDeck());
    EXPECT_STREQ(GcPlatformGetAccountIdText(), "");
    EXPECT_EQ(std::u16string(GcPlatformGetProviderName()), u"Steam");
    EXPECT_EQ(std::u16string(GcPlatformGetText(0)), u"");
    GcPlatformStub();
    GcPlatformShutdown();
}

TEST(GcPlatform, InfoRecord) {
    uint8_t info[GC_PLATFORM_INFO_BYTES];
    memset(info, 0xee, sizeof(info));
    GcPlatformGetInfo(info);
    OsSystemInfo system;
    OsGetSystemInfoNoClock(&system);
    uint32_t memoryMb, processors;
    memcpy(&memoryMb, info, 4);
    memcpy(&processors, info + 4, 4);
    EXPECT_EQ(memoryMb, system.memoryMb);
    EXPECT_EQ(processors, system.processors);
    EXPECT_EQ(Text(info + 8, 16), u"Windows");
    std::u16string agent = ProductGetShortName();
    agent += u"/" + Wide(std::to_string(RtlGetBuildId())) + u".0 (Win32)";
    EXPECT_EQ(Text(info + 40, 128), agent);
    // The rest of each text field is zero.
    EXPECT_EQ(info[40 + 2 * agent.size()], 0);
    EXPECT_EQ(info[GC_PLATFORM_INFO_BYTES - 1], 0);
}

struct TicketAnswer {
    int calls = 0;
    const char* ticket = "unset";
};
void OnTicket(void* context, uint32_t, const char* ticket) {
    TicketAnswer* answer = (TicketAnswer*)context;
    ++answer->calls;
    answer->ticket = ticket;
}

// Without the link a ticket request is answered at once with none, and a cancel is harmless.
TEST(GcPlatform, ATicketRequestWithoutTheLinkIsAnsweredWithNone) {
    TicketAnswer answer;
    bool fatal = true;
    EXPECT_FALSE(GcPlatformInit(&fatal, OnTicket, &answer));
    EXPECT_FALSE(GcPlatformWantsAccountLink());
    NetGameClientRequestPlatformTicket();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.ticket, nullptr);
    NetGameClientCancelPlatformTicket();
    EXPECT_EQ(answer.calls, 1);
    GcPlatformShutdown();
    NetGameClientRequestPlatformTicket();  // after shut-down nobody is told
    EXPECT_EQ(answer.calls, 1);
}

// The native log-in is offered without a link only when start-up asks; there is still no
// ticket, so such a log-in ends on the account page.
TEST(GcPlatform, TheNativeLogInOnlyWhenAskedAndNeverATicket) {
    bool fatal = true;
    GcPlatformInit(&fatal, nullptr, nullptr);
    EXPECT_FALSE(GcPlatformIsNativeLoginAvailable());
    GcPlatformSetNativeLogin(true);
    EXPECT_TRUE(GcPlatformIsNativeLoginAvailable());
    EXPECT_EQ(GcPlatformGetTicket(), nullptr);
    GcPlatformShutdown();
    EXPECT_FALSE(GcPlatformIsNativeLoginAvailable()) << "shut-down forgets the request";
}

TEST(GcPlatformDeathTest, AnUnknownTextStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(GcPlatformGetText(GC_PLATFORM_TEXTS), "No valid case for switch variable 'string'");
}

// The libraries are the system's, by soname: loaded exactly when the system has them, and
// never fatal. No file is written into the temporary folder or beside the program to be
// loaded from there.
TEST(GcDllLoader, OptionalLibrariesBySoname) {
    std::filesystem::path temp = TestMakeTempFolder("GcDllLoader");
    setenv("TMPDIR", temp.c_str(), 1);
    std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::vector<std::string> before = FolderNames(programFolder);

    bool fatal = true;
    EXPECT_EQ(GcLoadGlesLibraries(&fatal), SystemHas(GC_SONAME_EGL) && SystemHas(GC_SONAME_GLES));
    EXPECT_FALSE(fatal);
    EXPECT_EQ(GcGlesLoaded(), SystemHas(GC_SONAME_EGL) && SystemHas(GC_SONAME_GLES));
    fatal = true;
    EXPECT_EQ(GcLoadOpenAl(&fatal), SystemHas(GC_SONAME_OPENAL));
    EXPECT_FALSE(fatal);
    GcFreeGlesLibraries();
    GcFreeOpenAl();
    EXPECT_FALSE(GcGlesLoaded());
    EXPECT_FALSE(GcOpenAlLoaded());

    EXPECT_TRUE(FolderNames(temp).empty());
    // Other tests of this program run beside it and leave their own files in its folder (logs,
    // crash dumps): what matters is that no library appeared there.
    for (const std::string& name : FolderNames(programFolder)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            EXPECT_TRUE(name.find(".so") == std::string::npos) << name;
        }
    }
    unsetenv("TMPDIR");
    std::filesystem::remove_all(temp);
}

// The notes are written once; the same bytes are not written again, other bytes are.
TEST(GcDllLoader, LicenceNotesWrittenWhenDifferent) {
    TestDataArchive data;
    data.MakeFolder("GcLicence");
    const std::filesystem::path& dir = data.Folder();
    EXPECT_FALSE(GcWriteLicenseNotes(Wide(dir.string()).c_str())) << "no archive holds the notes";

    uint32_t error = 0;
    ASSERT_TRUE(data.Open(FILE_OPEN_READ | FILE_OPEN_WRITE, &error)) << error;
    auto store = [&](const std::string& text) {
        FileArchiveDelete(nullptr, GC_LICENSE_NOTES_FILE_ID);
        HFile file = FileOpenArchiveId(nullptr, GC_LICENSE_NOTES_FILE_ID, 0, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, text.data(), (uint32_t)text.size()));
        HandleClose(file);
    };
    std::filesystem::path notes = dir / "out" / "THIRD-PARTY-LICENSES.md";
    std::filesystem::create_directory(dir / "out");
    std::u16string out = Wide((dir / "out").string());

    store("first notes");
    EXPECT_TRUE(GcWriteLicenseNotes(out.c_str()));
    EXPECT_EQ(ReadSettled(notes, "first notes"), "first notes");
    usleep(100000);
    auto written = std::filesystem::last_write_time(notes);
    std::filesystem::last_write_time(notes, written - std::chrono::hours(1));
    EXPECT_TRUE(GcWriteLicenseNotes(out.c_str()));
    EXPECT_EQ(std::filesystem::last_write_time(notes), written - std::chrono::hours(1)) << "same bytes rewritten";
    store("second notes, longer");
    EXPECT_TRUE(GcWriteLicenseNotes(out.c_str()));
    EXPECT_EQ(ReadSettled(notes, "second notes, longer"), "second notes, longer");

    std::filesystem::permissions(dir / "out", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::remove(notes);
    if (access((dir / "out").c_str(), W_OK) != 0) {
        EXPECT_FALSE(GcWriteLicenseNotes(out.c_str())) << "a folder that refuses writing is skipped";
    }
    std::filesystem::permissions(dir / "out", std::filesystem::perms::owner_all);

    EXPECT_TRUE(FileArchiveWaitCommitted(data.Get()));
}

}  // namespace
