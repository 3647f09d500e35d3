#include "Tests/Support/TnStandIns.h"

#include "Tests/Support/TnStandInsData.h"
#include "Tests/Support/TnWorldArt.h"
#include "Tests/Support/TnWorldForms.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

// Where the stand-in keeps the dependency table, and how it names the files it serves: one
// version of each real base id of the start-up manifest.
constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
constexpr uint32_t SERVED_VERSION = 0x01000000;
constexpr unsigned STAND_IN_HOST = 1;  // 127.0.0.1

static void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

bool TnStandIns::WriteSettings(const fs::path& folder, const std::string& settings) {
    return WriteArchiveFile(folder, 1, settings);
}

bool TnStandIns::WriteArchiveFile(const fs::path& folder, uint32_t fileId, const std::string& bytes) {
    IoInit();
    char16_t path[1024];
    StrUtf8ToUtf16(path, 1024, (folder / "Tn.dat").c_str());
    HArchive archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
        return false;
    FileSetDefaultArchive(archive);
    HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
    bool ok = file && FileWrite(file, bytes.data(), (uint32_t)bytes.size());
    if (file)
        HandleClose(file);
    ok = FileArchiveWaitCommitted(archive) && ok;
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    return ok;
}

TnStandIns::TnStandIns(const fs::path& program, const fs::path& folder) : m_folder(folder), m_source(program) {
    IoInit();
    fs::create_directories(folder);
    m_program = folder / "Tn";
    fs::copy_file(program, m_program, fs::copy_options::overwrite_existing);
    chmod(m_program.c_str(), 0755);
    // The interface's install files go beside the program, where it reads them.
    TnWorldWriteForms(folder);
    TnWorldWriteProgramArt(folder);

    m_fileSrv = std::make_unique<FileSrvStandIn>(std::vector<unsigned>{STAND_IN_HOST});
    std::string table;
    AddWord(&table, 0);
    std::vector<uint32_t> world = TnStandInsServeWorld(WorldData(), m_fileSrv.get(), &table);
    unsigned count = 0;
    const uint32_t* ids = ConstManifestGet(0, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (ConstFileIdIsPlaceholder(ids[i]))
            continue;
        m_served.push_back(ids[i] + SERVED_VERSION);
        AddWord(&table, m_served.back());
        AddWord(&table, ids[i]);
        if (m_served.size() == 1)
            for (uint32_t baseId : world)
                AddWord(&table, baseId);
        AddWord(&table, 0);
        m_fileSrv->SetFile(m_served.back(), "stand-in data of base id " + std::to_string(ids[i]));
    }
    m_fileSrv->SetFile(DEP_TABLE_FILE_ID, table);
    // The running build is the newest: nothing to patch.
    m_fileSrv->SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    uint16_t port = m_fileSrv->Port();
    WriteSettings(folder, FileSrvStandIn::Settings(port, port, {{1, STAND_IN_HOST}}));
    TnStandInsInstallWorld(WorldData(), folder);

    StartServers();
}

// A file's path as the program names it (the path the program finds for itself: links
// resolved); false when it has no such form.
static bool ProgramPath(const fs::path& file, char16_t* path) {
    std::error_code error;
    fs::path full = fs::weakly_canonical(fs::absolute(file), error);
    return !error && OsPathFromSystem(path, MAX_PATH, full.c_str());
}

bool TnStandIns::RegisterInstall(const fs::path& settings) const {
    char16_t program[MAX_PATH], source[MAX_PATH];
    if (!ProgramPath(m_program, program) || !ProgramPath(m_source, source))
        return false;
    // The registry's user root is the settings folder of the environment: pointed at the
    // program's for the writes. The stand-ins' own threads never read the environment.
    const char* old = getenv("XDG_CONFIG_HOME");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", fs::absolute(settings).c_str(), 1);
    char16_t keyName[MAX_PATH];
    StrPrintf(keyName, MAX_PATH, u"Software\\Mossgate\\%s", ProductGetName());
    bool ok = false;
    if (OsRegKey* key = OsRegCreateKey(OS_REG_USER, keyName, OS_REG_ACCESS_ALL)) {
        OsRegWriteString(key, u"Path", program);
        OsRegWriteString(key, u"Src", source);
        // Writes report nothing: what reads back is what was written.
        char16_t back[MAX_PATH];
        OsRegReadString(key, u"Path", MAX_PATH, back);
        ok = !StrCmp(back, program);
        OsRegClose(key);
    }
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    return ok;
}

// The authentication world, and the game world its travels lead to.
void TnStandIns::StartServers() {
    m_authWorld = std::make_unique<TnAuthWorld>();
    TnAuthWorld* auth = m_authWorld.get();
    TnGameWorldOptions game;
    game.port = m_fileSrv->Port();
    m_gameWorld = std::make_unique<TnGameWorld>(game, [auth] { return auth->LastTrans(); });
    m_authWorld->SetGameServer(m_gameWorld->Address());
}

TnStandIns::~TnStandIns() {
    m_gameWorld.reset();
    m_authWorld.reset();
    m_fileSrv.reset();
}

std::string TnStandIns::AuthServer() const {
    return m_authWorld->Address();
}

std::string TnStandIns::Portal() const {
    return m_authWorld->GateAddress();
}

std::vector<std::string> TnStandIns::ClosedLinks() {
    std::vector<std::pair<uint64_t, std::string>> closed;
    // By the moment each end was reported, not by when a world's loop saw it: two links the
    // program closes a few milliseconds apart may be seen the other way round.
    for (const TnAuthEvent& e : m_authWorld->Events())
        if (e.kind == TnAuthEvent::CLOSED)
            closed.emplace_back(m_authWorld->Server().ClosedOrder(e.client), "auth " + std::to_string(e.client));
    for (const auto& [client, sequence] : m_gameWorld->Closed())
        closed.emplace_back(m_gameWorld->Server().ClosedOrder(client), "game " + std::to_string(client));
    std::sort(closed.begin(), closed.end());
    std::vector<std::string> links;
    for (const auto& c : closed)
        links.push_back(c.second);
    return links;
}

std::vector<std::string> TnStandIns::ProgramSwitches() const {
    return {"-log", "-authsrv", AuthServer(), "-portal", Portal()};
}
