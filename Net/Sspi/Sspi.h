#pragma once
// The security context of the web gate's domain log-in. This system has no such service:
// every context reports it absent, and callers take their failure path.

#include "Base/Rtl/Array.h"

#include <stdint.h>

enum : unsigned {
    SSPI_ROLE_SERVER = 0,
    SSPI_ROLE_CLIENT = 1,  // outbound; any other value is inbound
};

// Results of the operations.
enum : unsigned {
    SSPI_SUCCESS = 0,
    SSPI_ERROR_LOGON_DENIED = 11,
    SSPI_ERROR_FAILED = 48,
    SSPI_ERROR_NO_SESSION_KEY = 51,
};

class CSspiContext {
public:
    CSspiContext(const char* package, unsigned role);
    CSspiContext(const CSspiContext&) = delete;
    CSspiContext& operator=(const CSspiContext&) = delete;

    // Absent parts are null with length 0.
    virtual unsigned AcquireCredentials(const char16_t* user, unsigned userChars, const char16_t* domain,
                                        unsigned domainChars, const char16_t* password, unsigned passwordChars);
    virtual unsigned AcquireDefaultCredentials();
    // 0 when done or when another step is needed (*done tells which).
    virtual unsigned Step(const void* input, unsigned inputBytes, TArray<uint8_t>* output, bool* done);
    // The context's user name, terminated.
    virtual unsigned QueryNames(TArray<uint8_t>* userName);
    virtual unsigned QuerySessionKey(TArray<uint8_t>* key);
    virtual ~CSspiContext();

    const char* Package() const { return m_package; }
    unsigned Role() const { return m_role; }
    bool IsFirstCall() const { return m_firstCall; }

private:
    char* m_package;
    unsigned m_role;
    bool m_firstCall = true;
};

CSspiContext* SspiCreate(const char* package, unsigned role);
void SspiDestroy(CSspiContext* context);
