#include "Net/DiagLib/Linux/DiagExec.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void DiagReportAppend(DiagReport* report, const char* format, ...) {
    char line[DIAG_EXEC_LINE_MAX];
    va_list args;
    va_start(args, format);
    int chars = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (chars < 0)
        return;
    DiagReportAppendBytes(report, line, (size_t)chars < sizeof(line) ? (size_t)chars : sizeof(line) - 1);
}

void DiagReportAppendBytes(DiagReport* report, const char* data, size_t bytes) {
    std::lock_guard<std::mutex> guard(report->lock);
    report->text.append(data, bytes);
}

bool DiagCancelInit(DiagCancel* cancel) {
    return pipe2(cancel->wakeFds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void DiagCancelSet(DiagCancel* cancel) {
    std::lock_guard<std::mutex> guard(cancel->lock);
    if (cancel->canceled.exchange(true))
        return;
    char byte = 1;
    if (write(cancel->wakeFds[1], &byte, 1) != 1) {
        // The pipe is empty and ours: a failed write leaves only the flag, which polls
        // still see within their step.
    }
    cancel->changed.notify_all();
}

void DiagCancelFree(DiagCancel* cancel) {
    for (int& fd : cancel->wakeFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

static void AppendSystemFailure(DiagReport* report, const char* call, int error) {
    DiagReportAppend(report, "%s() failed %u\n%s\n", call, (unsigned)error, strerror(error));
}

// Output of one of the child's streams, appended a whole line at a time.
struct ExecStream {
    int fd;
    unsigned used;
    char buffer[DIAG_EXEC_CHUNK_BYTES];
};

static void AppendLines(DiagReport* report, ExecStream* stream, bool atEnd) {
    const char* lastEnd = nullptr;
    for (unsigned i = stream->used; i-- > 0;) {
        if (stream->buffer[i] == '\n') {
            lastEnd = stream->buffer + i + 1;
            break;
        }
    }
    // A full chunk without a line end goes as it is.
    if (atEnd || (!lastEnd && stream->used == sizeof(stream->buffer)))
        lastEnd = stream->buffer + stream->used;
    if (!lastEnd)
        return;
    unsigned bytes = (unsigned)(lastEnd - stream->buffer);
    DiagReportAppendBytes(report, stream->buffer, bytes);
    memmove(stream->buffer, lastEnd, stream->used - bytes);
    stream->used -= bytes;
}

static void EndChild(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

int DiagExecRun(DiagReport* report, const char* const* argv, DiagCancel* cancel) {
    std::string commandLine;
    for (const char* const* arg = argv; *arg; ++arg) {
        if (arg != argv)
            commandLine += ' ';
        commandLine += *arg;
    }
    DiagReportAppend(report, "*--> %s <--*\n", commandLine.c_str());

    int outFds[2], errFds[2];
    if (pipe2(outFds, O_CLOEXEC)) {
        AppendSystemFailure(report, "CreatePipe", errno);
        return -1;
    }
    if (pipe2(errFds, O_CLOEXEC)) {
        AppendSystemFailure(report, "CreatePipe", errno);
        close(outFds[0]);
        close(outFds[1]);
        return -1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a cancel also ends whatever the tool started.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attr, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &signals);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    char* const* args = const_cast<char* const*>(argv);
    int error = posix_spawnp(&pid, argv[0], &actions, &attr, args, environ);
    // The network tools live in the administrators' folders, which a user's PATH often lacks.
    for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
        if (error != ENOENT || strchr(argv[0], '/'))
            break;
        std::string path = std::string(folder) + argv[0];
        error = posix_spawn(&pid, path.c_str(), &actions, &attr, args, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(outFds[1]);
    close(errFds[1]);
    if (error) {
        AppendSystemFailure(report, "Exec", error);
        close(outFds[0]);
        close(errFds[0]);
        return -1;
    }

    ExecStream* streams = new ExecStream[2];
    streams[0].fd = outFds[0];
    streams[0].used = 0;
    streams[1].fd = errFds[0];
    streams[1].used = 0;
    bool canceled = false;
    unsigned open = 2;
    while (open && !canceled) {
        pollfd fds[3];
        nfds_t count = 0;
        int index[3];
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd >= 0) {
                fds[count] = {streams[i].fd, POLLIN, 0};
                index[count++] = i;
            }
        }
        if (cancel) {
            fds[count] = {cancel->wakeFds[0], POLLIN, 0};
            index[count++] = -1;
        }
        int ready = poll(fds, count, 1000);
        if (ready < 0 && errno != EINTR) {
            AppendSystemFailure(report, "poll", errno);
            canceled = true;
            break;
        }
        if (cancel && cancel->canceled.load()) {
            canceled = true;
            break;
        }
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (index[i] < 0 || !fds[i].revents)
                continue;
            ExecStream* stream = &streams[index[i]];
            ssize_t got = read(stream->fd, stream->buffer + stream->used, sizeof(stream->buffer) - stream->used);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0) {
                AppendLines(report, stream, true);
                close(stream->fd);
                stream->fd = -1;
                --open;
                continue;
            }
            stream->used += (unsigned)got;
            AppendLines(report, stream, false);
        }
    }

    if (canceled) {
        DiagReportAppend(report, "'%s' failed to end\n", commandLine.c_str());
        EndChild(pid);
    }
    for (int i = 0; i < 2; ++i)
        if (streams[i].fd >= 0)
            close(streams[i].fd);
    delete[] streams;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            AppendSystemFailure(report, "waitpid", errno);
            return -1;
        }
    }
    if (canceled)
        return -1;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code)
        DiagReportAppend(report, "'%s' exit code %d\n", commandLine.c_str(), code);
    return code;
}
