#pragma once
// A place for the program to run against stand-in servers on loopback, for the start-up
// tests, the end-to-end tests and the run command: a folder holding a copy of the program and
// its data archive, whose settings file (archive file 1) points the file client at a stand-in
// file server, that server serving the start-up manifest's files under the program's own
// build, the authentication world (a web gate with one test account, the authentication
// server with its two characters) and the game world the characters travel to. Test
// fixtures, not features.
//
// The program reaches the stand-ins through the switches of ProgramSwitches(). The fault
// cases of the tests have their hooks: the game world drops its link (GameWorld().DropLink()),
// a wrong password is refused by the gate (any password but Password()), and the file
// server's own hooks (FileServer()) refuse or damage a file.

#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/MsgStandIn.h"
#include "Tests/Support/TnAuthWorld.h"
#include "Tests/Support/TnGameWorld.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TnStandIns {
public:
    // program: the built program file, copied into folder (made if missing).
    TnStandIns(const std::filesystem::path& program, const std::filesystem::path& folder);
    ~TnStandIns();
    TnStandIns(const TnStandIns&) = delete;
    TnStandIns& operator=(const TnStandIns&) = delete;

    const std::filesystem::path& Program() const { return m_program; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The "-log" switch's file beside the program.
    std::filesystem::path LogFile() const { return m_folder / "Tn.log"; }
    // "127.0.0.1:<port>" of the authentication stand-in.
    std::string AuthServer() const;
    // "127.0.0.1:<port>" of the web gate, for the "-portal" switch.
    std::string Portal() const;
    // The switches that point the program at the stand-ins and write its log beside it.
    std::vector<std::string> ProgramSwitches() const;
    FileSrvStandIn& FileServer() { return *m_fileSrv; }
    MsgStandIn& AuthServerStandIn() { return m_authWorld->Server(); }
    TnAuthWorld& AuthWorld() { return *m_authWorld; }
    TnGameWorld& GameWorld() { return *m_gameWorld; }
    // The links that have ended, in the order their ends reached the stand-ins' sockets:
    // "auth <client>" and "game <client>".
    std::vector<std::string> ClosedLinks();
    // The test account.
    const std::string& Account() const { return m_authWorld->Account(); }
    const std::string& Password() const { return m_authWorld->Password(); }
    // The manifest's file ids as served (one version of each of its real base ids).
    const std::vector<uint32_t>& ServedFiles() const { return m_served; }
    // Authentication clients the stand-in has greeted with "link ready".
    unsigned Greeted() const { return m_authWorld->Count(TnAuthEvent::GREETED); }

    // Leaves the copy in the run folder registered as an installation leaves it: the
    // product's key in the user's registry under settings (the settings folder the program
    // runs with, its $XDG_CONFIG_HOME) names the copy as the installed program ("Path") and
    // the built program as the file it came from ("Src"). The program's start then takes the
    // update road, with the update window on a display, rather than the installation's,
    // which would wait for a program file the stand-in does not serve. The menu and desktop
    // entries an installation adds are left out: nothing of the start reads them, and they
    // would land in the user's own menu. False when the registry could not be written.
    bool RegisterInstall(const std::filesystem::path& settings) const;

    // Writes the settings file into the archive beside the program; names the file client
    // asks for resolve to nothing unless they are the stand-in's.
    static bool WriteSettings(const std::filesystem::path& folder, const std::string& settings);
    // Any file of that archive, as an earlier run of the program would have left it.
    static bool WriteArchiveFile(const std::filesystem::path& folder, uint32_t fileId, const std::string& bytes);
    // The folder of the world the build generated (Tests/Support/TnWorld.h), and the base ids
    // of its files, which the stand-in serves: the start-up manifest's first file needs them
    // all, so they come with the start-up download. (The files under ids no download carries
    // are installed into the archive instead: TnStandInsInstallWorld.)
    static std::filesystem::path WorldData();
    static std::vector<uint32_t> WorldFiles();

private:
    void StartServers();

    std::filesystem::path m_folder;
    std::filesystem::path m_program;
    std::filesystem::path m_source;  // the built program the copy was made from
    std::unique_ptr<FileSrvStandIn> m_fileSrv;
    std::unique_ptr<TnAuthWorld> m_authWorld;
    std::unique_ptr<TnGameWorld> m_gameWorld;
    std::vector<uint32_t> m_served;
};
