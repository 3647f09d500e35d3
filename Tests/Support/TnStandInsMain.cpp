// The run command's launcher: starts the stand-in file, authentication and game servers on
// loopback, puts a copy of the program with its data archive in a run folder and registers
// it as the installed copy in the user's settings (as an installation does), prints the
// test account's name and password, starts the program there ("-log -authsrv ... -portal
// ...", then the caller's own switches) and shows its log as it grows, until the program
// ends; its exit code is the launcher's. Ctrl-C (or a SIGTERM to the program) asks the
// program to quit.
//   TnStandIns <program> <run folder> [program switches...]

#include "Tests/Support/TnStandIns.h"

#include "Base/Os/Linux/Exe/OsPath.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

// Prints what the log gained since the last call.
static void Follow(const fs::path& log, std::streamoff* shown) {
    std::ifstream in(log, std::ios::binary);
    if (!in)
        return;
    in.seekg(*shown);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) {
            // A line still being written: show it when it is whole.
            break;
        }
        printf("  %s\n", line.c_str());
        *shown = in.tellg();
    }
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <program> <run folder> [program switches...]\n", argv[0]);
        return 2;
    }
    // The terminal's Ctrl-C reaches the program too: it quits, and this waits for it.
    signal(SIGINT, SIG_IGN);
    fs::path folder = fs::absolute(argv[2]);
    fs::remove(folder / "Tn.log");
    TnStandIns world(argv[1], folder);
    // The program reads its registration from the settings folder of this environment,
    // which it inherits.
    char16_t settings[MAX_PATH];
    char settingsSys[MAX_PATH * 3];
    if (!OsGetSettingsDir(settings, MAX_PATH) || !OsPathToSystem(settingsSys, sizeof(settingsSys), settings) ||
        !world.RegisterInstall(settingsSys)) {
        fprintf(stderr, "cannot register %s as the installed copy in the user's settings\n", world.Program().c_str());
        return 2;
    }
    printf("Registered %s as the installed copy (in %s/Mossgate/Registry)\n", world.Program().c_str(), settingsSys);
    printf("Stand-in file server on 127.0.0.1:%u, authentication server on %s, web gate on %s\n",
           world.FileServer().Port(), world.AuthServer().c_str(), world.Portal().c_str());
    printf("Log in as \"%s\" with the password \"%s\" (made for this run)\n", world.Account().c_str(),
           world.Password().c_str());
    printf("Starting %s (quit with Ctrl-C)\n", world.Program().c_str());
    fflush(stdout);

    std::string program = world.Program().string();
    std::vector<std::string> args = {program};
    for (const std::string& s : world.ProgramSwitches())
        args.push_back(s);
    for (int i = 3; i < argc; ++i)
        args.push_back(argv[i]);
    std::vector<char*> argvChild;
    for (std::string& a : args)
        argvChild.push_back(a.data());
    argvChild.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int error = posix_spawn(&pid, program.c_str(), nullptr, &attr, argvChild.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error) {
        fprintf(stderr, "cannot start %s (%d)\n", program.c_str(), error);
        return 2;
    }
    std::streamoff shown = 0;
    int status = 0;
    for (;;) {
        Follow(world.LogFile(), &shown);
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Follow(world.LogFile(), &shown);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("The program ended with exit code %d\n", code);
    return code;
}
