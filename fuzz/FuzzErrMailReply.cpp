// The crash-report mailer's reply reading: whatever a mail server answers, the conversation
// ends (the server's bytes end, then the link), and a send counts as done only when the
// server's bytes hold a "354 " line that began a line.
// Input: everything the server sends, written on a local socket pair before its end.

#include "Base/Os/Linux/Exe/ErrDump/ErrMail.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

// Whether a line of the data starts with the pattern.
static bool HasLine(const uint8_t* data, size_t size, const char* pattern) {
    size_t length = strlen(pattern);
    for (size_t at = 0; at + length <= size; ++at)
        if ((at == 0 || data[at - 1] == '\n') && !memcmp(data + at, pattern, length))
            return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fds[2];
    Check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    // The server's side: its bytes, then its end; it never reads what the client sends,
    // which the socket's buffer holds.
    std::thread server([&] {
        size_t done = 0;
        while (done < size) {
            ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        shutdown(fds[1], SHUT_WR);
    });
    const ErrMailMessage message = {"client@mossgate.example", "crash@mossgate.example;dev@mossgate.example",
                                    "Error:Assertion Tn (a.cpp:3)", "report\r\n.line\r\n", 16,
                                    "player@example.com", ""};
    bool sent = ErrMailConverse(fds[0], ERR_MAIL_DEFAULT_PORT, &message);
    // The client is done: a server still writing meets a closed link.
    shutdown(fds[0], SHUT_RDWR);
    server.join();
    close(fds[0]);
    close(fds[1]);
    if (sent)
        Check(HasLine(data, size, "354 "));
    return 0;
}
