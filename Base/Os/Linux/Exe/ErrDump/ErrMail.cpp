#include "Base/Os/Linux/Exe/ErrDump/ErrMail.h"

#include "Base/Rtl/Str.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

static constexpr unsigned MAIL_REPLY_BYTES = 1460;
static constexpr unsigned MAIL_MAX_ADDRESSES = 16;

bool ErrMailParseServer(const char* server, char* host, unsigned hostBytes, uint16_t* port) {
    const char* colon = StrRChrA(server, ':');
    unsigned hostLength = colon ? (unsigned)(colon - server) : StrLenA(server);
    if (!hostLength || hostLength >= hostBytes)
        return false;
    StrCopyA(host, server, hostLength + 1);
    *port = ERR_MAIL_DEFAULT_PORT;
    if (!colon)
        return true;
    unsigned value = 0;
    const char* p = colon + 1;
    if (!*p)
        return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9' || (value = value * 10 + (unsigned)(*p - '0')) > 0xFFFF)
            return false;
    }
    if (!value)
        return false;
    *port = (uint16_t)value;
    return true;
}

static bool SendAll(int fd, const char* text, unsigned bytes) {
    while (bytes) {
        ssize_t n = send(fd, text, bytes, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        bytes -= (unsigned)n;
    }
    return true;
}

static bool SendText(int fd, const char* text) {
    return SendAll(fd, text, StrLenA(text));
}

// A header value or command argument: everything but CR and LF.
static bool SendValue(int fd, const char* text) {
    const char* run = text;
    for (const char* p = text;; ++p) {
        if (*p && *p != '\r' && *p != '\n')
            continue;
        if (p > run && !SendAll(fd, run, (unsigned)(p - run)))
            return false;
        if (!*p)
            return true;
        run = p + 1;
    }
}

// The body: every line that starts with "." gets another; a lone CR or LF becomes CRLF.
struct BodyWriter {
    int fd;
    bool lineStart;
    bool afterCr;
    char out[1024];
    unsigned used;
};

static bool BodyFlush(BodyWriter* body) {
    bool ok = SendAll(body->fd, body->out, body->used);
    body->used = 0;
    return ok;
}

static bool BodyPut(BodyWriter* body, char ch) {
    if (body->used + 2 > sizeof(body->out) && !BodyFlush(body))
        return false;
    body->out[body->used++] = ch;
    return true;
}

static bool BodyWrite(BodyWriter* body, const char* text, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        char ch = text[i];
        if (ch == '\n' && body->afterCr) {
            body->afterCr = false;
            continue;
        }
        body->afterCr = ch == '\r';
        if (ch == '\r' || ch == '\n') {
            if (!BodyPut(body, '\r') || !BodyPut(body, '\n'))
                return false;
            body->lineStart = true;
            continue;
        }
        if (body->lineStart && ch == '.' && !BodyPut(body, '.'))
            return false;
        body->lineStart = false;
        if (!BodyPut(body, ch))
            return false;
    }
    return true;
}

static bool BodyText(BodyWriter* body, const char* text) {
    return BodyWrite(body, text, StrLenA(text));
}

// Reads replies until a line starts with the pattern ("?" matches any character); the
// lines before it are dropped. False when the link closes or fails first, or when the
// server refuses: a last reply line of class 4 or 5 would otherwise be waited past until
// the deadline.
struct ReplyReader {
    int fd;
    char data[MAIL_REPLY_BYTES];
    unsigned used;
    bool skipping;  // in a line longer than the buffer: dropped up to its end
};

static bool LineMatches(const char* line, unsigned length, const char* pattern) {
    unsigned i = 0;
    for (; pattern[i]; ++i)
        if (i >= length || (pattern[i] != '?' && pattern[i] != line[i]))
            return false;
    return true;
}

static bool WaitFor(ReplyReader* reader, const char* pattern, bool* closed) {
    *closed = false;
    for (;;) {
        for (unsigned i = 0; i < reader->used; ++i) {
            if (reader->data[i] != '\n')
                continue;
            bool match = LineMatches(reader->data, i, pattern);
            bool refused = !match && LineMatches(reader->data, i, "??? ") &&
                           (reader->data[0] == '4' || reader->data[0] == '5');
            unsigned rest = reader->used - (i + 1);
            for (unsigned j = 0; j < rest; ++j)
                reader->data[j] = reader->data[i + 1 + j];
            reader->used = rest;
            if (match)
                return true;
            if (refused)
                return false;
            i = (unsigned)-1;
        }
        // A line longer than the buffer is no reply of this conversation: it is dropped whole,
        // so that its tail cannot pass for a reply line of its own.
        if (reader->used == sizeof(reader->data)) {
            reader->used = 0;
            reader->skipping = true;
        }
        ssize_t n = recv(reader->fd, reader->data + reader->used, sizeof(reader->data) - reader->used, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *closed = n == 0;
            return false;
        }
        reader->used += (unsigned)n;
        if (reader->skipping) {
            unsigned end = 0;
            while (end < reader->used && reader->data[end] != '\n')
                ++end;
            if (end == reader->used) {
                reader->used = 0;
                continue;
            }
            reader->skipping = false;
            reader->used -= end + 1;
            for (unsigned j = 0; j < reader->used; ++j)
                reader->data[j] = reader->data[end + 1 + j];
        }
    }
}

static const char* HeloDomain(const char* sender) {
    const char* at = StrRChrA(sender, '@');
    return at && at[1] ? at + 1 : "localhost";
}

// The recipients, split at ";" with blanks trimmed, into one buffer of terminated names.
static unsigned SplitRecipients(const char* list, char* names, unsigned bytes, const char** starts) {
    unsigned count = 0;
    unsigned used = 0;
    const char* p = list;
    while (*p && count < MAIL_MAX_ADDRESSES) {
        while (*p == ' ' || *p == ';')
            ++p;
        const char* end = p;
        while (*end && *end != ';')
            ++end;
        const char* last = end;
        while (last > p && last[-1] == ' ')
            --last;
        unsigned length = (unsigned)(last - p);
        if (length && used + length + 1 <= bytes) {
            starts[count++] = names + used;
            StrCopyA(names + used, p, length + 1);
            used += length + 1;
        }
        p = end;
    }
    return count;
}

static bool SendMessage(int fd, const ErrMailMessage* message) {
    bool ok = SendText(fd, "From: ") && SendValue(fd, message->sender) && SendText(fd, " <") &&
              SendValue(fd, message->sender) && SendText(fd, ">\r\nTo: ") && SendValue(fd, message->recipients) &&
              SendText(fd, "\r\nSubject: ") && SendValue(fd, message->subject) &&
              SendText(fd, "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n");
    if (!ok)
        return false;
    BodyWriter body = {fd, true, false, {}, 0};
    ok = BodyWrite(&body, message->report, message->reportBytes) && BodyText(&body, "\r\n*--> Email from <--*\r\n") &&
         BodyText(&body, message->replyAddress) && BodyText(&body, "\r\n\r\n") && BodyText(&body, message->notesBlock) &&
         BodyFlush(&body);
    return ok && SendText(fd, "\r\n.\r\n");
}

bool ErrMailConverse(int fd, uint16_t port, const ErrMailMessage* message) {
    if (port != ERR_MAIL_DEFAULT_PORT) {
        char id = (char)ERR_MAIL_RELAY_PROTOCOL;
        if (!SendAll(fd, &id, 1))
            return false;
    }
    char names[ERR_MAIL_FIELD_BYTES * 2];
    const char* recipients[MAIL_MAX_ADDRESSES];
    unsigned recipientCount = SplitRecipients(message->recipients, names, sizeof(names), recipients);
    if (!recipientCount)
        return false;

    ReplyReader reader;
    reader.fd = fd;
    reader.used = 0;
    reader.skipping = false;
    bool closed = false;
    if (!WaitFor(&reader, "2?? ", &closed) || !SendText(fd, "helo ") || !SendValue(fd, HeloDomain(message->sender)) ||
        !SendText(fd, "\r\n"))
        return false;
    if (!WaitFor(&reader, "2?? ", &closed) || !SendText(fd, "mail from:<") || !SendValue(fd, message->sender) ||
        !SendText(fd, ">\r\n"))
        return false;
    for (unsigned i = 0; i < recipientCount; ++i) {
        if (!WaitFor(&reader, "2?? ", &closed) || !SendText(fd, "rcpt to:<") || !SendValue(fd, recipients[i]) ||
            !SendText(fd, ">\r\n"))
            return false;
    }
    if (!WaitFor(&reader, "2?? ", &closed) || !SendText(fd, "data\r\n"))
        return false;
    if (!WaitFor(&reader, "354 ", &closed) || !SendMessage(fd, message))
        return false;
    // The message is delivered once the server accepts it: however the quit goes after that
    // (answered, refused, closed, or not answered in time) is success. One "quit", one reply:
    // a server that answers it and keeps the link open is not asked again.
    if (!WaitFor(&reader, "2?? ", &closed))
        return false;
    struct timeval wait = {ERR_MAIL_QUIT_WAIT_MS / 1000, ERR_MAIL_QUIT_WAIT_MS % 1000 * 1000};
    if (SendText(fd, "quit\r\n") && !setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)))
        WaitFor(&reader, "??? ", &closed);
    return true;
}

static bool ParseDottedIpv4(const char* text, uint32_t* address) {
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (*text < '0' || *text > '9')
            return false;
        unsigned number = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            if ((number = number * 10 + (unsigned)(*text - '0')) > 255)
                return false;
        value = (value << 8) | number;
        if (part < 3 && *text++ != '.')
            return false;
    }
    if (*text)
        return false;
    *address = value;
    return true;
}

static int ConnectTo(const struct sockaddr* address, socklen_t length) {
    int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, address, length)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ErrMailSend(const char* host, uint16_t port, const ErrMailMessage* message) {
    int fd = -1;
    uint32_t numeric;
    if (ParseDottedIpv4(host, &numeric)) {
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(numeric);
        fd = ConnectTo((const struct sockaddr*)&address, sizeof(address));
    } else {
        // Only a host name needs the resolver; the caller bounds its time.
        struct addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        struct addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found))
            return false;
        for (struct addrinfo* entry = found; entry && fd < 0; entry = entry->ai_next) {
            struct sockaddr_in address = *(const struct sockaddr_in*)entry->ai_addr;
            address.sin_port = htons(port);
            fd = ConnectTo((const struct sockaddr*)&address, sizeof(address));
        }
        freeaddrinfo(found);
    }
    if (fd < 0)
        return false;
    bool sent = ErrMailConverse(fd, port, message);
    close(fd);
    return sent;
}
