#include "Base/Os/Linux/Exe/ErrDump/ErrMinidump.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrTestChild.h"
#include "Tests/Support/SmtpStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <errno.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

struct ChildRun {
    bool started = false;  // false: the test has failed or been skipped already
    int status = -1;
    std::string output;  // standard output and error
};

struct Answer {
    const char* prompt;  // sent once this has shown on the terminal
    const char* reply;
};

static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static bool ExitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Runs the crash program with its user folders in a folder of the test's own.
class ErrReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("ErrReportTest." + std::to_string(random()));
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path UserData() const { return m_dir / "data" / "Tarnwold"; }
    std::string Log() const { return ReadFile(UserData() / "Mossgate.log"); }

    std::vector<std::string> Environment(bool display) const {
        std::vector<std::string> env = ErrTestChildEnvironment(m_dir, {"DISPLAY=", "WAYLAND_DISPLAY=", "TMPDIR="});
        if (display)
            env.push_back("DISPLAY=:0");
        return env;
    }

    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // No terminal: standard input is empty, the output goes to a pipe.
    ChildRun Run(std::vector<std::string> args, bool display = false) {
        args.insert(args.begin(), MG_ERR_CRASH_PROGRAM);
        std::vector<std::string> env = Environment(display);
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(env);
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        pid_t pid = -1;
        int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        ChildRun run;
        if (spawnError) {
            ADD_FAILURE() << "posix_spawn failed: " << strerror(spawnError);
            close(out[0]);
            return run;
        }
        run.started = true;
        char chunk[4096];
        ssize_t n;
        while ((n = read(out[0], chunk, sizeof(chunk))) > 0)
            run.output.append(chunk, (size_t)n);
        close(out[0]);
        waitpid(pid, &run.status, 0);
        return run;
    }

    // On a terminal of its own, answering each prompt as it shows. Without a terminal to
    // be had the test is skipped; run->started tells the caller whether it ran.
    void RunOnTerminal(std::vector<std::string> args, const std::vector<Answer>& answers, ChildRun* out) {
        args.insert(args.begin(), MG_ERR_CRASH_PROGRAM);
        std::vector<std::string> env = Environment(true);
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(env);
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr))
            GTEST_SKIP() << "no pseudo-terminal to be had: " << strerror(errno);
        pid_t pid = fork();
        if (pid < 0) {
            int error = errno;
            close(master);
            close(slave);
            FAIL() << "fork failed: " << strerror(error);
        }
        if (!pid) {
            close(master);
            if (login_tty(slave) || chdir(m_dir.c_str()))
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(slave);
        ChildRun& run = *out;
        run.started = true;
        size_t next = 0;
        size_t searchFrom = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            if (next < answers.size()) {
                size_t at = run.output.find(answers[next].prompt, searchFrom);
                if (at != std::string::npos) {
                    searchFrom = at + strlen(answers[next].prompt);
                    EXPECT_GT(write(master, answers[next].reply, strlen(answers[next].reply)), 0);
                    ++next;
                    continue;
                }
            }
            pollfd fd = {master, POLLIN, 0};
            if (poll(&fd, 1, 200) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = read(master, chunk, sizeof(chunk));
            // The terminal reports an error once the program and its children have gone.
            if (n <= 0)
                break;
            run.output.append(chunk, (size_t)n);
        }
        if (waitpid(pid, &run.status, WNOHANG) != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
        }
        close(master);
        EXPECT_EQ(next, answers.size()) << run.output;
    }

    fs::path m_dir;
};

static void ExpectEveryLineEndsInCrLf(const std::string& text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << text.substr(at > 80 ? at - 80 : 0, 160);
}

static void ExpectDump(const fs::path& path, uint32_t kind, uint32_t signal, uint32_t threads) {
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string bytes = ReadFile(path);
    ErrDumpHeader header;
    ASSERT_TRUE(ErrDumpReadHeader(bytes.data(), bytes.size(), &header));
    EXPECT_EQ(header.kind, kind);
    EXPECT_EQ(header.signal, signal);
    EXPECT_EQ(header.threadCount, threads);
    EXPECT_GT(header.moduleCount, 0u);
}

struct CrashCase {
    const char* mode;
    const char* crash;     // the lines of the "Crash" section
    const char* function;  // a function the stack walk must name
    uint32_t kind;
    uint32_t signal;
};

TEST_F(ErrReportTest, EachFatalStopLeavesAFullReportAndExitsWithOne) {
    const CrashCase cases[] = {
        {"null", "Exception: 0000000b SIGSEGV\r\nMemory at address 0000000000000000 could not be written\r\n",
         "CrashNullWrite", ERR_DUMP_KIND_SIGNAL, SIGSEGV},
        {"abort", "Exception: 00000006 SIGABRT\r\n", "CrashAbort", ERR_DUMP_KIND_SIGNAL, SIGABRT},
        {"assert", "Assertion: value == 7\r\nErrCrashProgram.cpp(", "CheckValue", ERR_DUMP_KIND_ASSERTION, 0},
        {"overflow", "Exception: 0000000b SIGSEGV\r\nMemory at address ", "CrashOverflow", ERR_DUMP_KIND_SIGNAL,
         SIGSEGV},
        {"fpe", "Exception: 00000008 SIGFPE\r\n", "CrashDivide", ERR_DUMP_KIND_SIGNAL, SIGFPE},
        {"ill", "Exception: 00000004 SIGILL\r\n", "CrashIllegal", ERR_DUMP_KIND_SIGNAL, SIGILL},
        {"thread", "Exception: 0000000b SIGSEGV\r\n", "CrashingThread", ERR_DUMP_KIND_SIGNAL, SIGSEGV},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(UserData());
        ChildRun run = Run({c.mode});
        EXPECT_TRUE(ExitedWith(run.status, 1)) << run.status << "\n" << run.output;

        std::string log = Log();
        EXPECT_EQ(log.find("*--> Crash <--*\r\n" + std::string(c.crash)), 0u) << log.substr(0, 400);
        for (const char* piece : {"\r\nApp: ErrCrashProgram\r\nBaseAddr: ", "\r\n*--> System <--*\r\nName: ",
                                  "\r\nProcessors: ", "\r\n*--> DllList <--*\r\n", "ErrCrashProgram\r\n",
                                  "\r\n*--> Thread 0x", "\r\nrip=", "\r\n*--> Code <--*\r\n",
                                  "\r\n*--> Trace <--*\r\nPc:"})
            EXPECT_NE(log.find(piece), std::string::npos) << piece;
        size_t trace = log.find("*--> Trace <--*");
        EXPECT_NE(log.find(c.function, trace), std::string::npos) << log.substr(trace, 2000);
        EXPECT_NE(log.find("(ErrCrashProgram)\r\n", trace), std::string::npos);
        // Recent messages: a bare line feed shows as a space, a repeat is left out.
        EXPECT_NE(log.find("\r\n*--> Error Logs <--*\r\n(2) Recent message before " + std::string(c.mode) +
                           "\r\n(2) first half second half\r\n(0) repeated message\r\n\r\n"),
                  std::string::npos)
            << log.substr(log.find("Error Logs"), 300);
        EXPECT_NE(log.find("\r\n*--> Game Context <--*\r\ncontext line\r\n.leading dot\r\n..two dots\r\n"),
                  std::string::npos);
        // No raw memory other than the code bytes.
        EXPECT_EQ(log.find("*--> Stack <--*"), std::string::npos);
        ExpectEveryLineEndsInCrLf(log);

        EXPECT_NE(run.output.find("*--> Crash <--*\r\n" + std::string(c.crash)), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("The report was appended to "), std::string::npos);
        ExpectDump(UserData() / "Crash.dmp", c.kind, c.signal, 1);
    }
}

TEST_F(ErrReportTest, ReportsAreAppendedToTheErrorLog) {
    // An older log made with wider rights keeps its reports and becomes the owner's only.
    fs::create_directories(UserData());
    TestWriteFile(UserData() / "Mossgate.log", "older report\r\n");
    fs::permissions(UserData() / "Mossgate.log", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read | fs::perms::others_read);
    Run({"abort"});
    Run({"assert"});
    std::string log = Log();
    size_t first = log.find("*--> Crash <--*\r\nException: 00000006");
    size_t second = log.find("*--> Crash <--*\r\nAssertion: value == 7");
    EXPECT_EQ(log.find("older report\r\n"), 0u);
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(fs::status(UserData() / "Mossgate.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ErrReportTest, ReportsAreNeverWrittenThroughANamePlantedBesideThem) {
    // The dump goes to a folder others may write to; a second name there for someone's
    // file, or a link to it, must not get the dump.
    fs::create_directories(UserData());
    fs::path target = m_dir / "precious";
    TestWriteFile(target, "precious");
    for (bool hardLink : {true, false}) {
        SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
        fs::remove(UserData() / "Crash.dmp");
        if (hardLink)
            fs::create_hard_link(target, UserData() / "Crash.dmp");
        else
            fs::create_symlink(target, UserData() / "Crash.dmp");
        ChildRun run = Run({"abort"});
        EXPECT_TRUE(ExitedWith(run.status, 1)) << run.output;
        EXPECT_EQ(ReadFile(target), "precious");
        EXPECT_NE(Log().find("*--> Crash <--*\r\nException: 00000006"), std::string::npos);
    }
}

TEST_F(ErrReportTest, ABreakpointOutsideADebuggerContinues) {
    ChildRun run = Run({"breakpoint"});
    EXPECT_TRUE(ExitedWith(run.status, 0)) << run.output;
    EXPECT_NE(run.output.find("continued after the breakpoint"), std::string::npos);
    EXPECT_FALSE(fs::exists(UserData() / "Mossgate.log"));
}

TEST_F(ErrReportTest, TheDeadlockReportShowsEveryRegisteredThreadAndTheProgramGoesOn) {
    ChildRun run = Run({"deadlock"});
    EXPECT_TRUE(ExitedWith(run.status, 0)) << run.output;
    EXPECT_NE(run.output.find("went on after the report"), std::string::npos);
    std::string log = Log();
    EXPECT_EQ(log.find("*--> Crash <--*\r\nCheck Deadlock\r\n"), 0u) << log.substr(0, 200);
    for (const char* name : {"*--> SleeperThread 0x", "*--> WaiterThread 0x"}) {
        size_t section = log.find(name);
        ASSERT_NE(section, std::string::npos) << name;
        size_t trace = log.find("*--> Trace <--*\r\n", section);
        ASSERT_NE(trace, std::string::npos);
        EXPECT_NE(log.find("BlockedThread", trace), std::string::npos) << log.substr(trace, 1500);
    }
    ExpectEveryLineEndsInCrLf(log);
    ExpectDump(UserData() / "Crash.dmp", ERR_DUMP_KIND_DEADLOCK, 0, 2);
}

TEST_F(ErrReportTest, ThreadsLeftAtShutdownGiveADeadlockReport) {
    ChildRun run = Run({"shutdown"});
    EXPECT_TRUE(ExitedWith(run.status, 0)) << run.output;
    std::string log = Log();
    EXPECT_EQ(log.find("*--> Crash <--*\r\nCheck Deadlock\r\n"), 0u);
    EXPECT_NE(log.find("*--> SleeperThread 0x"), std::string::npos);
    EXPECT_NE(log.find("\r\n(2) Deadlock on shutdown\r\n"), std::string::npos);
}
