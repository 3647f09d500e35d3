#pragma once
// A place for the program to run against stand-in servers on loopback, for the start-up
// tests and the run command: a folder holding a copy of the program and its data archive,
// whose settings file (archive file 1) points the file client at a stand-in file server,
// that server serving the start-up manifest's files under the program's own build, and a
// stand-in authentication server for the program's "-authsrv" switch. Test fixtures, not
// features.

#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/MsgStandIn.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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
    FileSrvStandIn& FileServer() { return *m_fileSrv; }
    MsgStandIn& AuthServerStandIn() { return *m_auth; }
    // The manifest's file ids as served (one version of each of its real base ids).
    const std::vector<uint32_t>& ServedFiles() const { return m_served; }
    // Authentication clients the stand-in has greeted with "link ready".
    unsigned Greeted() const { return m_greeted.load(); }

    // Writes the settings file into the archive beside the program; names the file client
    // asks for resolve to nothing unless they are the stand-in's.
    static bool WriteSettings(const std::filesystem::path& folder, const std::string& settings);
    // The folder of the world the build generated (Tests/Support/TnWorld.h), and the base ids
    // of its files, which the stand-in serves: the start-up manifest's first file needs them
    // all, so they come with the start-up download.
    static std::filesystem::path WorldData();
    static std::vector<uint32_t> WorldFiles();

private:
    void Greet();

    std::filesystem::path m_folder;
    std::filesystem::path m_program;
    std::unique_ptr<FileSrvStandIn> m_fileSrv;
    std::unique_ptr<MsgStandIn> m_auth;
    std::vector<uint32_t> m_served;
    std::atomic<bool> m_quit{false};
    std::atomic<unsigned> m_greeted{0};
    std::thread m_greeter;
};
