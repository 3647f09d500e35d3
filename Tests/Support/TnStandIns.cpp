#include "Tests/Support/TnStandIns.h"

#include "Tests/Support/TnStandInsData.h"
#include "Tests/Support/TnWorldArt.h"
#include "Tests/Support/TnWorldForms.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"

#include <sys/stat.h>

#include <algorithm>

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
    IoInit();
    char16_t path[1024];
    StrUtf8ToUtf16(path, 1024, (folder / "Tn.dat").c_str());
    HArchive archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
        return false;
    FileSetDefaultArchive(archive);
    HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    bool ok = file && FileWrite(file, settings.data(), (uint32_t)settings.size());
    if (file)
        HandleClose(file);
    ok = FileArchiveWaitCommitted(archive) && ok;
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    return ok;
}

TnStandIns::TnStandIns(const fs::path& program, const fs::path& folder) : m_folder(folder) {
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
    for (const TnAuthEvent& e : m_authWorld->Events())
        if (e.kind == TnAuthEvent::CLOSED)
            closed.emplace_back(e.sequence, "auth " + std::to_string(e.client));
    for (const auto& [client, sequence] : m_gameWorld->Closed())
        closed.emplace_back(sequence, "game " + std::to_string(client));
    std::sort(closed.begin(), closed.end());
    std::vector<std::string> links;
    for (const auto& c : closed)
        links.push_back(c.second);
    return links;
}

std::vector<std::string> TnStandIns::ProgramSwitches() const {
    return {"-log", "-authsrv", AuthServer(), "-portal", Portal()};
}
