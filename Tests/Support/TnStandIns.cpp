#include "Tests/Support/TnStandIns.h"

#include "Tests/Support/TnStandInsData.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcConn.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

// Where the stand-in keeps the dependency table, and how it names the files it serves: one
// version of each real base id of the start-up manifest.
constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
constexpr uint32_t SERVED_VERSION = 0x01000000;
constexpr unsigned STAND_IN_HOST = 1;  // 127.0.0.1
constexpr unsigned GREET_POLL_MS = 100;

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

    unsigned sendCount = 0, recvCount = 0;
    const MsgSendDef* send = GcAuthGetSendTable(&sendCount);
    const MsgRecvDef* recv = GcAuthGetRecvTable(&recvCount);
    MsgStandInOptions options;
    options.headerBytes = 16;  // the authentication link's connection header
    m_auth = std::make_unique<MsgStandIn>(GC_PROTOCOL_AUTH, send, sendCount, recv, recvCount, options);
    m_greeter = std::thread([this] { Greet(); });
}

TnStandIns::~TnStandIns() {
    m_quit = true;
    m_greeter.join();
    m_auth.reset();
    m_fileSrv.reset();
}

std::string TnStandIns::AuthServer() const {
    return "127.0.0.1:" + std::to_string(m_auth->Port());
}

// Every client that connects gets "link ready" once its two set-up messages have come.
void TnStandIns::Greet() {
    for (unsigned client = 0; !m_quit; ++client) {
        while (!m_quit && !m_auth->WaitClient(client, GREET_POLL_MS)) {
        }
        bool user = false, machine = false;
        while (!m_quit && !(user && machine)) {
            MsgStandInRecord record;
            if (!m_auth->WaitRecord(client, &record, GREET_POLL_MS))
                continue;
            user |= record.id == GC_AUTH_CS_USER;
            machine |= record.id == GC_AUTH_CS_MACHINE;
        }
        if (m_quit)
            break;
        const MsgWord words[] = {GC_AUTH_SC_LINK_READY, client + 1, 0};
        m_auth->SendFields(client, words, 3);
        ++m_greeted;
    }
}
