#include "Net/Sspi/Sspi.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>

namespace {

// No security service here: every operation fails the way callers expect of an absent one.
TEST(Sspi, ReportsTheServiceAbsent) {
    CSspiContext* context = SspiCreate("NTLM", SSPI_ROLE_CLIENT);
    EXPECT_STREQ(context->Package(), "NTLM");
    EXPECT_EQ(context->Role(), SSPI_ROLE_CLIENT);
    EXPECT_EQ(context->AcquireCredentials(u"user", 4, u"dom", 3, u"pw", 2), SSPI_ERROR_FAILED);
    EXPECT_EQ(context->AcquireDefaultCredentials(), SSPI_ERROR_FAILED);

    TArray<uint8_t> token;
    token.Add(1);
    bool done = true;
    uint8_t input[4] = {};
    EXPECT_TRUE(context->IsFirstCall());
    EXPECT_EQ(context->Step(input, sizeof(input), &token, &done), SSPI_ERROR_FAILED);
    EXPECT_FALSE(context->IsFirstCall());
    EXPECT_EQ(token.Count(), 0u);
    EXPECT_FALSE(done);

    TArray<uint8_t> out;
    EXPECT_EQ(context->QueryNames(&out), SSPI_ERROR_FAILED);
    EXPECT_EQ(context->QuerySessionKey(&out), SSPI_ERROR_NO_SESSION_KEY);
    SspiDestroy(context);
}

}  // namespace
