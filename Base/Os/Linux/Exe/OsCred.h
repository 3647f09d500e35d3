#pragma once
// The remembered log-in: one credential named "Tarnwold" (a user name and a secret), kept
// by the desktop's Secret Service. Without a running Secret Service nothing is remembered
// and the log says so; the secret is never written anywhere else.
// Each call hands its result to the optional callback before it returns, and returns it.

struct OsCredential {
    const char16_t* userName;
    const char16_t* secret;  // UTF-16; lies in a buffer that is wiped once the callback returns
    unsigned secretChars;    // without a terminator
};

typedef void (*OsCredResultProc)(bool succeeded, void* param);
// credential: null when none is remembered or its secret is empty or of odd byte length.
typedef void (*OsCredReadProc)(const OsCredential* credential, void* param);

bool OsCredWrite(const char16_t* userName, const char16_t* secret, OsCredResultProc callback, void* param);
bool OsCredRead(OsCredReadProc callback, void* param);
bool OsCredDelete(OsCredResultProc callback, void* param);
// Whether a Secret Service answers on the session bus now (nothing is logged).
bool OsCredIsAvailable();
