#pragma once
// The crash report's mail sender: SMTP to the server named by the mail setting (there is
// no built-in address). Header values and command arguments lose any CR or LF, and the
// body is dot-stuffed, so no text in the report can end the message or add headers.
// It allocates nothing: the reporter runs it in a child process after a crash.

#include <stdint.h>

constexpr uint16_t ERR_MAIL_DEFAULT_PORT = 25;
// On any other port the server is the game's relay: one byte of protocol id goes first.
constexpr uint8_t ERR_MAIL_RELAY_PROTOCOL = 8;
constexpr unsigned ERR_MAIL_FIELD_BYTES = 128;
constexpr unsigned ERR_MAIL_SUBJECT_BYTES = 512;
constexpr unsigned ERR_MAIL_NOTES_BYTES = 1554;
// How long the reply to "quit" is waited for once the message was accepted.
constexpr unsigned ERR_MAIL_QUIT_WAIT_MS = 2000;

struct ErrMailMessage {
    const char* sender;      // "mail from", "From:" and the helo domain (the part after "@")
    const char* recipients;  // ";"-separated
    const char* subject;
    const char* report;
    unsigned reportBytes;
    const char* replyAddress;
    const char* notesBlock;  // "User notes:\r\n...\r\n" or empty
};

// "host" or "host:port"; false when it names no port that fits.
bool ErrMailParseServer(const char* server, char* host, unsigned hostBytes, uint16_t* port);

// Connects (a dotted IPv4 address needs no lookup) and runs the conversation. True when
// the server accepted the message; the conversation then ends with one "quit" and its reply
// (or the link's end, or ERR_MAIL_QUIT_WAIT_MS without one).
bool ErrMailSend(const char* host, uint16_t port, const ErrMailMessage* message);
// The conversation alone, on a connected socket.
bool ErrMailConverse(int fd, uint16_t port, const ErrMailMessage* message);
