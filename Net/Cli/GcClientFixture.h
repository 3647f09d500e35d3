#pragma once
// The base fixture of the client API's loopback tests: the application context with no
// events left over, the client started against the authentication stand-in, and shut down
// after the test or by a table case that starts it again.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/GcStandIn.h"

#include <functional>
#include <gtest/gtest.h>

class GcClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = &TestAppContext::Get();
        m_app->Events().clear();
    }
    void TearDown() override { StopClient(); }

    // Points the client at auth and initialises it with options on the application context,
    // then runs alsoThere there; the initialisation's result (some tests expect it to fail).
    bool StartClient(GcAuthStandIn& auth, const NetGameClientOptions& options,
                     const std::function<void()>& alsoThere = {}) {
        NetAddr addr = auth.Address();
        char16_t text[32];
        AddrToString(&addr, text, 32, ADDR_FORMAT_HOST_PORT);
        if (!NetGameClientSetAuthServer(text)) {
            ADD_FAILURE() << "the stand-in's address was refused";
            return false;
        }
        bool initialised = false;
        m_app->Run([&] {
            initialised = NetGameClientInit(options);
            if (alsoThere)
                alsoThere();
        });
        m_started = true;
        return initialised;
    }

    void StopClient() {
        if (m_started)
            m_app->Run([] { NetGameClientShutdown(); });
        m_started = false;
        m_app->Events().clear();
    }

    TestAppContext* m_app = nullptr;
    bool m_started = false;
};
