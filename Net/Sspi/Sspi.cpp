#include "Net/Sspi/Sspi.h"

#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

CSspiContext::CSspiContext(const char* package, unsigned role)
    : m_package(StrDupA(package ? package : "")), m_role(role) {}

CSspiContext::~CSspiContext() {
    MemFree(m_package);
}

unsigned CSspiContext::AcquireCredentials(const char16_t*, unsigned, const char16_t*, unsigned, const char16_t*, unsigned) {
    return SSPI_ERROR_FAILED;
}

unsigned CSspiContext::AcquireDefaultCredentials() {
    return AcquireCredentials(nullptr, 0, nullptr, 0, nullptr, 0);
}

unsigned CSspiContext::Step(const void*, unsigned, TArray<uint8_t>* output, bool* done) {
    m_firstCall = false;
    if (output)
        output->Clear();
    if (done)
        *done = false;
    return SSPI_ERROR_FAILED;
}

unsigned CSspiContext::QueryNames(TArray<uint8_t>*) {
    return SSPI_ERROR_FAILED;
}

unsigned CSspiContext::QuerySessionKey(TArray<uint8_t>*) {
    return SSPI_ERROR_NO_SESSION_KEY;
}

CSspiContext* SspiCreate(const char* package, unsigned role) {
    return new CSspiContext(package, role);
}

void SspiDestroy(CSspiContext* context) {
    delete context;
}
