// The local template store over real files in a temporary user data folder: the scan and its
// names, saves, renames and deletes as the files and the broadcasts show them, and the names
// and files from outside that it refuses or skips without touching anything past its root.

#include "Client/Account/Cli/AcctCliTemplate.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Prop.h"
#include "Client/Account/Cli/AcctCliTestRegister.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Told {
    uint32_t id;
    uint32_t word;
    bool operator==(const Told& o) const { return id == o.id && word == o.word; }
};
std::vector<Told> s_told;

void OnUi(void*, uint32_t msgId, uintptr_t param1, uintptr_t) {
    s_told.push_back({msgId, (uint32_t)param1});
}

const uint32_t UI_IDS[] = {UI_MSG_TEMPLATE_ADDED, UI_MSG_TEMPLATE_REMOVED, UI_MSG_TEMPLATE_STORE_READY,
                           UI_MSG_TEMPLATE_UPDATED};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

AccountTemplateDataEquip OneItem(uint32_t index) {
    AccountTemplateDataEquip data = {};
    data.itemCount = 1;
    data.item[0] = {2, index, 1, {9, 0, 0}, 3};
    return data;
}

std::string Code(const AccountTemplateDataEquip& data) {
    TArray<char16_t> code;
    AcctTemplateEquipEncode(data, &code);
    return Narrow(code.Ptr());
}

class AcctCliTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AccountCliTestRegister());
        char pattern[] = "/tmp/acct-template-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        m_tmp = pattern;
        const char* old = getenv("XDG_DATA_HOME");
        m_oldData = old ? old : "";
        m_hadData = old != nullptr;
        setenv("XDG_DATA_HOME", (m_tmp / "data").c_str(), 1);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        char16_t path[MAX_PATH];
        AccountCliTemplateGetDirPath(ACCOUNT_TEMPLATE_TYPE_EQUIP, path, MAX_PATH);
        char system[4096];
        ASSERT_TRUE(OsPathToSystem(system, sizeof(system), path));
        m_equip = system;
        ASSERT_EQ(m_equip.string().rfind((m_tmp / "data").string(), 0), 0u) << m_equip;
        AccountCliTemplateGetDirPath(ACCOUNT_TEMPLATE_TYPE_SKILL, path, MAX_PATH);
        ASSERT_TRUE(OsPathToSystem(system, sizeof(system), path));
        m_skills = system;
        for (uint32_t id : UI_IDS)
            FrameRegisterMessage(id, OnUi, nullptr);
        s_told.clear();
        m_log.Read();
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        for (uint32_t id : UI_IDS)
            FrameUnregisterMessage(id, OnUi, nullptr);
        if (m_hadData)
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_tmp);
    }
    std::vector<Told> Heard() {
        std::vector<Told> told;
        told.swap(s_told);
        return told;
    }
    // The templates the filter yields, by full name.
    std::map<std::u16string, uint32_t> Listed(uint32_t type, const char16_t* filter) {
        std::map<std::u16string, uint32_t> names;
        for (uint32_t id = 0; AccountCliTemplateGetNextInDir(type, filter, &id);)
            names[AccountCliTemplateGetFullName(id)] = id;
        return names;
    }
    std::set<std::u16string> Dirs(uint32_t type, const char16_t* filter) {
        std::set<std::u16string> names;
        for (uint32_t id = 0; AccountCliTemplateDirGetNext(type, filter, &id);)
            names.insert(AccountCliTemplateGetDirName(id));
        return names;
    }
    uint32_t Save(const char16_t* name, const AccountTemplateDataEquip& data) {
        uint32_t error = 9;
        uint32_t ok = AccountCliTemplateSaveEquipment(ACCOUNT_TEMPLATE_STORE_LOCAL, name, data, &error);
        EXPECT_EQ(ok != 0, error == ACCOUNT_TEMPLATE_ERROR_NONE);
        return ok ? ACCOUNT_TEMPLATE_ERROR_NONE : error;
    }
    std::set<std::string> FilesUnder(const fs::path& root) {
        std::set<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
            if (!entry.is_symlink())
                files.insert(fs::relative(entry.path(), root).string());
        return files;
    }

    fs::path m_tmp, m_equip, m_skills;
    std::string m_oldData;
    bool m_hadData = false;
    PropContext* m_context = nullptr;
    TestLogLines m_log;
};

TEST_F(AcctCliTemplateTest, TheScanListsCleanedNamesOnceAndASecondLoadIsSilent) {
    WriteFile(m_equip / "My.Build.txt", Code(OneItem(4)));
    WriteFile(m_equip / "PvP" / "Team" / "Alpha.txt", Code(OneItem(5)));
    WriteFile(m_equip / "PvP" / "Team" / "Old" / "Beta.txt", Code(OneItem(6)));
    WriteFile(m_equip / "PvP" / "Solo.TXT", Code(OneItem(7)));
    WriteFile(m_equip / "notes.md", "not a template");
    WriteFile(m_equip / ".hidden.txt", Code(OneItem(8)));
    EXPECT_EQ(AccountCliTemplateGetState(ACCOUNT_TEMPLATE_TYPE_EQUIP), ACCOUNT_TEMPLATE_STATE_NONE);
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_EQUIP));
    EXPECT_EQ(Heard(), (std::vector<Told>{{UI_MSG_TEMPLATE_STORE_READY, ACCOUNT_TEMPLATE_TYPE_EQUIP}}));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));

    // The empty filter gives the top level; a folder's filter its own entries only.
    std::map<std::u16string, uint32_t> top = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"");
    ASSERT_EQ(top.size(), 1u);
    uint32_t myBuild = top.begin()->second;
    EXPECT_EQ(top.begin()->first, u"MyBuild");
    EXPECT_EQ(Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"PvP\\").size(), 1u);
    EXPECT_EQ(Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"PvP\\Team\\").begin()->first, u"PvP\\Team\\Alpha");
    EXPECT_EQ(Dirs(ACCOUNT_TEMPLATE_TYPE_EQUIP, u""), (std::set<std::u16string>{u"PvP"}));
    EXPECT_EQ(Dirs(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"PvP\\"), (std::set<std::u16string>{u"PvP\\Team"}));
    EXPECT_EQ(Dirs(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"pvp\\team\\"), (std::set<std::u16string>{u"PvP\\Team\\Old"}));

    // A file whose name the cleaning changed is still read from its own file.
    AccountTemplateDataEquip out;
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateGetEquipment(myBuild, &out, &error), 1u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
    EXPECT_EQ(out.item[0].pvpItemIndex, 4u);
    EXPECT_EQ(std::u16string(AccountCliTemplateGetName(myBuild)), u"MyBuild");
    EXPECT_EQ(AccountCliTemplateGetType(myBuild), ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(AccountCliTemplateGetStore(myBuild), ACCOUNT_TEMPLATE_STORE_LOCAL);

    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    std::vector<Told> removed = Heard();
    EXPECT_EQ(removed.size(), 4u);
    for (const Told& told : removed)
        EXPECT_EQ(told.id, UI_MSG_TEMPLATE_REMOVED);
    EXPECT_TRUE(Dirs(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"").empty());
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    EXPECT_EQ(Heard().size(), 1u) << "after an unload it scans again";
}

TEST_F(AcctCliTemplateTest, NamesAreCleanedAndThoseThatLeaveTheRootRefused) {
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    Heard();
    struct Row {
        const char16_t* name;
        uint32_t error;
        const char* file;  // below the root, when written
    } rows[] = {
        {u"  ..My:Build?  ", ACCOUNT_TEMPLATE_ERROR_NONE, "MyBuild.txt"},
        {u"PvP\\\\Team\\Gamma", ACCOUNT_TEMPLATE_ERROR_NONE, "PvP/Team/Gamma.txt"},
        {u"Sub\\", ACCOUNT_TEMPLATE_ERROR_NONE, "Sub.txt"},
        {u" . . ", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"...", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"\\..\\x", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"a\\..\\..\\x", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"/etc/x", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"a/../../x", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
        {u"\\x", ACCOUNT_TEMPLATE_ERROR_NAME, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Save(row.name, OneItem(3)), row.error) << Narrow(row.name);
        if (row.file) {
            EXPECT_EQ(ReadFile(m_equip / row.file), Code(OneItem(3))) << row.file;
        }
    }
    EXPECT_EQ(FilesUnder(m_tmp / "data").count("x"), 0u);
    std::set<std::string> files = FilesUnder(m_equip);
    EXPECT_EQ(files, (std::set<std::string>{"MyBuild.txt", "PvP", "PvP/Team", "PvP/Team/Gamma.txt", "Sub.txt"}));
}

TEST_F(AcctCliTemplateTest, SavesUpdateExistingNamesWithoutCaseAndKeepTheOldFileOnFailure) {
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    Heard();
    ASSERT_EQ(Save(u"Build", OneItem(3)), ACCOUNT_TEMPLATE_ERROR_NONE);
    std::vector<Told> told = Heard();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].id, UI_MSG_TEMPLATE_ADDED);
    uint32_t id = told[0].word;
    ASSERT_EQ(Save(u"BUILD", OneItem(4)), ACCOUNT_TEMPLATE_ERROR_NONE);
    EXPECT_EQ(Heard(), (std::vector<Told>{{UI_MSG_TEMPLATE_UPDATED, id}}));
    EXPECT_EQ(ReadFile(m_equip / "Build.txt"), Code(OneItem(4)));
    EXPECT_FALSE(fs::exists(m_equip / "BUILD.txt")) << "the existing record's file is written";

    // A folder where the file should go makes the write fail; the file is as it was.
    fs::create_directories(m_equip / "Blocked.txt");
    EXPECT_EQ(Save(u"Blocked", OneItem(5)), ACCOUNT_TEMPLATE_ERROR_FILE);
    chmod(m_equip.c_str(), 0555);
    if (access(m_equip.c_str(), W_OK)) {
        EXPECT_EQ(Save(u"Build", OneItem(6)), ACCOUNT_TEMPLATE_ERROR_FILE);
        EXPECT_EQ(ReadFile(m_equip / "Build.txt"), Code(OneItem(4)));
        AccountTemplateDataEquip out;
        ASSERT_EQ(AccountCliTemplateGetEquipment(id, &out, nullptr), 1u);
        EXPECT_EQ(out.item[0].pvpItemIndex, 4u) << "the record keeps its data";
    }
    chmod(m_equip.c_str(), 0755);
    EXPECT_TRUE(Heard().empty());
    std::set<std::string> files = FilesUnder(m_equip);
    EXPECT_EQ(files, (std::set<std::string>{"Blocked.txt", "Build.txt"})) << "no temporary file is left";
}

TEST_F(AcctCliTemplateTest, RenamesMoveTheFileByteForByteAndRefuseATakenName) {
    std::string odd = Code(OneItem(11)) + "\n";
    WriteFile(m_equip / "Unread.txt", odd);
    WriteFile(m_equip / "Taken.txt", Code(OneItem(12)));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    Heard();
    std::map<std::u16string, uint32_t> ids = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"");
    ASSERT_EQ(ids.size(), 2u);
    uint32_t unread = ids[u"Unread"], taken = ids[u"Taken"];

    uint32_t error = 0;
    EXPECT_EQ(AccountCliTemplateRename(unread, u"taken", &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
    WriteFile(m_equip / "Fresh.txt", "on disk, not listed");
    EXPECT_EQ(AccountCliTemplateRename(unread, u"Fresh", &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
    EXPECT_EQ(AccountCliTemplateRename(unread, u"..", &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NAME);
    EXPECT_TRUE(Heard().empty());

    ASSERT_EQ(AccountCliTemplateRename(unread, u"Kept\\Moved", &error), 1u);
    std::vector<Told> told = Heard();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].id, UI_MSG_TEMPLATE_ADDED);
    EXPECT_NE(told[0].word, unread);
    EXPECT_EQ(told[1], (Told{UI_MSG_TEMPLATE_REMOVED, unread}));
    EXPECT_EQ(ReadFile(m_equip / "Kept" / "Moved.txt"), odd);
    EXPECT_FALSE(fs::exists(m_equip / "Unread.txt"));
    EXPECT_EQ(ReadFile(m_equip / "Taken.txt"), Code(OneItem(12)));
    AccountTemplateDataEquip out;
    ASSERT_EQ(AccountCliTemplateGetEquipment(told[0].word, &out, nullptr), 1u) << "a line break ends the code";
    EXPECT_EQ(out.item[0].pvpItemIndex, 11u);

    ASSERT_EQ(AccountCliTemplateDelete(taken, &error), 1u);
    EXPECT_EQ(Heard(), (std::vector<Told>{{UI_MSG_TEMPLATE_REMOVED, taken}}));
    EXPECT_FALSE(fs::exists(m_equip / "Taken.txt"));
}

TEST_F(AcctCliTemplateTest, GetsReadWhatIsNotCachedAndReportBadFiles) {
    WriteFile(m_equip / "Empty.txt", Code(AccountTemplateDataEquip{}));
    WriteFile(m_equip / "Bom.txt", "\xEF\xBB\xBF" + Code(OneItem(3)));
    WriteFile(m_equip / "Blank.txt", " " + Code(OneItem(3)));
    WriteFile(m_equip / "Huge.txt", std::string(1 << 20, 'A'));
    WriteFile(m_equip / "Cached.txt", Code(OneItem(3)));
    WriteFile(m_equip / "Skill.txt", "OQAAAAAAAAAAAAA");
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    std::map<std::u16string, uint32_t> ids = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"");
    ASSERT_EQ(ids.size(), 6u);
    // What the scan read stays cached: the file is not needed again.
    fs::remove(m_equip / "Cached.txt");
    AccountTemplateDataEquip cached;
    ASSERT_EQ(AccountCliTemplateGetEquipment(ids[u"Cached"], &cached, nullptr), 1u);
    EXPECT_EQ(cached.item[0].pvpItemIndex, 3u);
    struct Row {
        const char16_t* name;
        uint32_t result, error;
    } rows[] = {
        {u"Empty", 1, ACCOUNT_TEMPLATE_ERROR_NONE},  {u"Bom", 0, ACCOUNT_TEMPLATE_ERROR_INVALID},
        {u"Blank", 0, ACCOUNT_TEMPLATE_ERROR_INVALID}, {u"Huge", 0, ACCOUNT_TEMPLATE_ERROR_INVALID},
        {u"Skill", 0, ACCOUNT_TEMPLATE_ERROR_INVALID},
    };
    for (const Row& row : rows) {
        AccountTemplateDataEquip out;
        memset(&out, 0xAB, sizeof(out));
        uint32_t error = 9;
        EXPECT_EQ(AccountCliTemplateGetEquipment(ids[row.name], &out, &error), row.result) << Narrow(row.name);
        EXPECT_EQ(error, row.error) << Narrow(row.name);
        EXPECT_EQ(out.itemCount, 0u) << "the caller's record is zeroed";
    }
    // The empty template caches nothing (its first word is 0), so each get reads the file.
    fs::remove(m_equip / "Empty.txt");
    uint32_t error = 0;
    AccountTemplateDataEquip out;
    EXPECT_EQ(AccountCliTemplateGetEquipment(ids[u"Empty"], &out, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_FILE);
}

TEST_F(AcctCliTemplateTest, TheScanSkipsLinksOddNamesAndCaseTwinsWithoutTouchingOutside) {
    fs::path outside = m_tmp / "outside";
    WriteFile(outside / "Secret.txt", Code(OneItem(3)));
    fs::create_directories(m_equip);
    fs::create_directory_symlink(outside, m_equip / "Linked");
    fs::create_symlink(outside / "Secret.txt", m_equip / "Alias.txt");
    WriteFile(m_equip / "Back\\slash.txt", Code(OneItem(3)));
    WriteFile(m_equip / "Bad\xff.txt", Code(OneItem(3)));
    WriteFile(m_equip / (std::string(200, 'a') + "/" + std::string(70, 'b') + ".txt"), Code(OneItem(3)));
    WriteFile(m_equip / "Twin.txt", Code(OneItem(3)));
    WriteFile(m_equip / "TWIN.txt", Code(OneItem(4)));
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    std::map<std::u16string, uint32_t> ids = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"");
    ASSERT_EQ(ids.size(), 1u) << "one of the twins";
    EXPECT_EQ(Narrow(ids.begin()->first).size(), 4u);
    EXPECT_EQ(Dirs(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"").size(), 1u) << "the long folder, not the link";
    EXPECT_GE(m_log.ReadErrors().size(), 4u);

    // Saving through a link in a folder's place fails; a link in the file's place is
    // replaced, not written through.
    EXPECT_EQ(Save(u"Linked\\Secret", OneItem(9)), ACCOUNT_TEMPLATE_ERROR_FILE);
    EXPECT_EQ(Save(u"Alias", OneItem(9)), ACCOUNT_TEMPLATE_ERROR_NONE);
    EXPECT_EQ(ReadFile(outside / "Secret.txt"), Code(OneItem(3)));
    EXPECT_FALSE(fs::is_symlink(m_equip / "Alias.txt"));
    EXPECT_EQ(FilesUnder(outside), (std::set<std::string>{"Secret.txt"}));
}

TEST_F(AcctCliTemplateTest, SkillTemplatesSaveAndReadBack) {
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountTemplateDataSkill data = {};
    data.profPrimary = 1;
    uint32_t error = 0;
    ASSERT_EQ(AccountCliTemplateSaveSkills(ACCOUNT_TEMPLATE_STORE_LOCAL, u"Warrior", data, &error), 1u);
    TArray<char16_t> code;
    AcctTemplateSkillEncode(data, &code);
    EXPECT_EQ(ReadFile(m_skills / "Warrior.txt"), Narrow(code.Ptr()));
    AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_SKILL);
    AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_SKILL);
    std::map<std::u16string, uint32_t> ids = Listed(ACCOUNT_TEMPLATE_TYPE_SKILL, u"");
    ASSERT_EQ(ids.size(), 1u);
    AccountTemplateDataSkill out;
    ASSERT_EQ(AccountCliTemplateGetSkills(ids[u"Warrior"], &out, &error), 1u);
    EXPECT_EQ(memcmp(&out, &data, sizeof(data)), 0);
}

TEST_F(AcctCliTemplateTest, InTheEventLoopTheScanRunsOnAWorkerAndTheTypeLoadsUntilItsPostArrives) {
    WriteFile(m_equip / "One.txt", Code(OneItem(4)));
    WriteFile(m_equip / "Deep" / "Two.txt", Code(OneItem(5)));
    // The application context installs its own property context.
    PropContextSet(nullptr);
    TestAppContext& app = TestAppContext::Get();
    uint32_t state = 9;
    app.Run([&] {
        AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        state = AccountCliTemplateGetState(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);  // loading: nothing more
    });
    EXPECT_EQ(state, ACCOUNT_TEMPLATE_STATE_LOADING);
    auto ready = [] {
        for (const Told& told : s_told)
            if (told.id == UI_MSG_TEMPLATE_STORE_READY)
                return true;
        return false;
    };
    ASSERT_TRUE(app.PumpUntil(ready));
    EXPECT_EQ(Heard(), (std::vector<Told>{{UI_MSG_TEMPLATE_STORE_READY, ACCOUNT_TEMPLATE_TYPE_EQUIP}}));
    std::map<std::u16string, uint32_t> top, deep;
    app.Run([&] {
        state = AccountCliTemplateGetState(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        top = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"");
        deep = Listed(ACCOUNT_TEMPLATE_TYPE_EQUIP, u"Deep\\");
    });
    EXPECT_EQ(state, ACCOUNT_TEMPLATE_STATE_READY);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(deep.size(), 1u);
    // The worker read the file: its data is cached, the file no longer needed.
    fs::remove(m_equip / "One.txt");
    uint32_t result = 0;
    AccountTemplateDataEquip out = {};
    app.Run([&] { result = AccountCliTemplateGetEquipment(top.begin()->second, &out, nullptr); });
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(out.item[0].pvpItemIndex, 4u);

    // An unload while a scan is out drops that scan's records.
    app.Run([&] {
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        AccountCliTemplateLoad(ACCOUNT_TEMPLATE_TYPE_EQUIP);
        AccountCliTemplateUnload(ACCOUNT_TEMPLATE_TYPE_EQUIP);
    });
    app.PumpFor(200);
    app.Run([&] { state = AccountCliTemplateGetState(ACCOUNT_TEMPLATE_TYPE_EQUIP); });
    EXPECT_EQ(state, ACCOUNT_TEMPLATE_STATE_NONE);
    for (const Told& told : Heard())
        EXPECT_NE(told.id, UI_MSG_TEMPLATE_STORE_READY);
}

}  // namespace
