// The account, character, friend, account-blob and shop requests and the authentication
// server's notices, against the stand-in servers on loopback; the server's counts that fail
// a log-in; and the reports at the first game link.

#include "Net/Cli/GcApi.h"
#include "Net/Cli/Linux/GcPlatform.h"

#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Rtl/Product.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcCharList.h"
#include "Net/Cli/GcClientFixture.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Cli/GcReport.h"
#include "Net/GameLib/GmCredential.h"
#include "Tests/Support/GcStandIn.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

const uint8_t USER_ID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t TOKEN[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
const uint8_t PLAYER_ID[16] = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f};
constexpr uint32_t LINK_ID = 0x4321;

std::u16string Text(const std::vector<uint8_t>& bytes, unsigned offset, unsigned chars) {
    if (offset + 2 * chars > bytes.size())
        return u"<short>";
    return GcTestRecordString(bytes.data() + offset, chars);
}

class GcRequestTest : public GcClientFixture {
protected:

    void Start(GcAuthStandIn& auth, unsigned gamePort = 0) {
        NetGameClientOptions options;
        options.port = gamePort;
        options.fmod = true;
        ASSERT_TRUE(StartClient(auth, options));
        ASSERT_TRUE(auth.Greet(0, LINK_ID));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
    }

    // A log-in as "Tester" whose account data carries featureBytes of features and whose
    // blob is blob, listing the character "Hero" unless characters sends the list; the
    // GC_EVENT_LOGIN error.
    uint32_t LogIn(GcAuthStandIn& auth, unsigned featureBytes = 4, const std::vector<uint8_t>& blob = {},
                   const std::function<void(uint32_t trans)>& characters = nullptr) {
        m_app->Run([&] { NetGameClientLoginWithToken(USER_ID, TOKEN, u"Tester", u"Portal", u"Hero"); });
        MsgStandInRecord request;
        EXPECT_TRUE(auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        m_loginTrans = trans;
        uint64_t mask = 0;
        uint8_t key[16] = {}, features[8] = {5, 0, 2, 0, 6, 0, 1, 0};
        auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, 1, 0, (MsgWord)&mask, (MsgWord)&mask, (MsgWord)key,
                            (MsgWord)key, 0, featureBytes, (MsgWord)features, 0, 0});
        auth.SendFields(0, {GC_AUTH_SC_AUTH_DATA, trans, blob.size(), (MsgWord)blob.data()});
        uint8_t summary[1] = {9};
        if (characters)
            characters(trans);
        else
            auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)PLAYER_ID, 0, (MsgWord)u"Hero", 1,
                                (MsgWord)summary});
        auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 0, 0, 0});
        GcTestEvent login;
        EXPECT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, &login));
        return login.U32(0);
    }

    uint32_t m_loginTrans = 0;
};

// The link's set-up names the user and the computer as the system knows them (not as the
// environment says), then the build and the machine id.
TEST_F(GcRequestTest, LinkSetUpIntroducesTheClient) {
    const char* names[2] = {"USER", "HOSTNAME"};
    std::string kept[2];
    bool had[2];
    for (int i = 0; i < 2; ++i) {
        const char* value = getenv(names[i]);
        had[i] = value != nullptr;
        kept[i] = value ? value : "";
        setenv(names[i], "not-the-system-name", 1);
    }
    GcAuthStandIn auth;
    ASSERT_TRUE(StartClient(auth, NetGameClientOptions()));
    ASSERT_TRUE(auth.WaitClient(0));
    MsgStandInRecord user, machine;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_USER, &user));
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_MACHINE, &machine));
    char16_t userName[GC_OS_NAME_CHARS], computerName[GC_OS_NAME_CHARS];
    OsGetUserName(GC_OS_NAME_CHARS, userName);
    OsGetComputerName(GC_OS_NAME_CHARS, computerName);
    EXPECT_EQ(Text(user.bytes, 4, GC_OS_NAME_CHARS), std::u16string(userName));
    EXPECT_EQ(Text(user.bytes, 4 + 2 * GC_OS_NAME_CHARS, GC_OS_NAME_CHARS), std::u16string(computerName));
    EXPECT_EQ(GcTestRecordU32(machine, 4), RtlGetBuildId());
    uint8_t id[16];
    m_app->Run([&] { NetGameClientGetMachineId(id); });
    EXPECT_EQ(memcmp(machine.bytes.data() + 8, id, 16), 0);
    for (int i = 0; i < 2; ++i) {
        if (had[i])
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// Each request sends its message and posts its event with the server's error; success
// changes the session where the request says so.
TEST_F(GcRequestTest, RequestsSendTheirMessageAndPostTheirEvent) {
    struct Case {
        const char* name;
        std::function<void()> request;
        unsigned msgId;
        unsigned eventId;
        size_t payloadBytes;
        uint32_t error;
        // Checks of the message received and the event posted.
        std::function<void(const MsgStandInRecord&, const GcTestEvent&)> check;
    };
    uint8_t accountDigest[GM_DIGEST_BYTES], newDigest[GM_DIGEST_BYTES];
    GmCredentialDigest(u"Tester", u"old password", accountDigest);
    GmCredentialDigest(u"Tester", u"new password", newDigest);
    auto proofOf = [](const MsgStandInRecord& r, const uint8_t* digest) {
        uint8_t proof[GM_DIGEST_BYTES];
        GmChallengeProof(GcTestRecordU32(r, 8), LINK_ID, digest, proof);
        return memcmp(proof, r.bytes.data() + 12, GM_DIGEST_BYTES) == 0;
    };
    const Case cases[] = {
        {"reset password", [] { NetGameClientResetPassword(u"Some.Body"); }, GC_AUTH_CS_RESET_PASS,
         GC_EVENT_ACCOUNT_RESET_PASS, 132, 0,
         [](const MsgStandInRecord& r, const GcTestEvent& e) {
             EXPECT_EQ(Text(r.bytes, 8, GC_ACCOUNT_CHARS), u"some.body");
             EXPECT_EQ(Text(e.bytes, 4, GC_ACCOUNT_CHARS), u"some.body");
         }},
        {"change password", [] { NetGameClientChangePassword(u"old password", u"new password"); },
         GC_AUTH_CS_CHANGE_PASS, GC_EVENT_ACCOUNT_CHANGE_PASS, 132, 31,
         [&](const MsgStandInRecord& r, const GcTestEvent& e) {
             // The passwords never travel: the proof binds the old digest to the link.
             EXPECT_TRUE(proofOf(r, accountDigest));
             EXPECT_EQ(memcmp(r.bytes.data() + 32, newDigest, GM_DIGEST_BYTES), 0);
             EXPECT_EQ(Text(e.bytes, 4, GC_ACCOUNT_CHARS), u"Tester");
         }},
        {"change account name", [] { NetGameClientChangeAccountName(u"New.Name", u"old password"); },
         GC_AUTH_CS_CHANGE_NAME, GC_EVENT_ACCOUNT_CHANGE_NAME, 260, 0,
         [&](const MsgStandInRecord& r, const GcTestEvent& e) {
             uint8_t lowered[GM_DIGEST_BYTES], renamed[GM_DIGEST_BYTES];
             GmCredentialDigest(u"tester", u"old password", lowered);
             GmCredentialDigest(u"new.name", u"old password", renamed);
             EXPECT_TRUE(proofOf(r, lowered));
             EXPECT_EQ(memcmp(r.bytes.data() + 32, renamed, GM_DIGEST_BYTES), 0);
             EXPECT_EQ(Text(r.bytes, 52, GC_ACCOUNT_CHARS), u"new.name");
             EXPECT_EQ(Text(e.bytes, 4, GC_ACCOUNT_CHARS), u"tester");
             EXPECT_EQ(Text(e.bytes, 132, GC_ACCOUNT_CHARS), u"new.name");
             char16_t account[GC_ACCOUNT_CHARS];
             NetGameClientGetAccountName(account, GC_ACCOUNT_CHARS);
             EXPECT_EQ(std::u16string(account), u"new.name");
         }},
        {"create character",
         [] {
             const uint8_t summary[3] = {7, 8, 9};
             NetGameClientCreateCharacter(u"Newcomer", PLAYER_ID, 3, summary);
         },
         GC_AUTH_CS_CHARACTER_CREATE, GC_EVENT_CHARACTER_CREATE, 112, 0,
         [](const MsgStandInRecord& r, const GcTestEvent& e) {
             EXPECT_EQ(Text(r.bytes, 8, GC_NAME_CHARS), u"Newcomer");
             EXPECT_EQ(GcTestRecordU32(r, 48), 3u);
             EXPECT_EQ(r.bytes[52 + 2], 9);
             EXPECT_EQ(e.U32(4), 3u);
             EXPECT_EQ(Text(e.bytes, 8, GC_NAME_CHARS), u"Newcomer");
             EXPECT_EQ(e.bytes[48], 7);
             uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
             NetGameClientFindCharacter(u"Newcomer", summary);
             EXPECT_EQ(memcmp(summary + 8, PLAYER_ID, 16), 0);
             EXPECT_EQ(summary[64 + 1], 8);
             EXPECT_EQ(NetGameClientGetCharacterCount(), 2u);
         }},
        {"rename character", [] { NetGameClientRenameCharacter(u"Hero", u"Heroine"); }, GC_AUTH_CS_CHARACTER_RENAME,
         GC_EVENT_CHARACTER_RENAME, 84, 0,
         [](const MsgStandInRecord& r, const GcTestEvent& e) {
             EXPECT_EQ(Text(r.bytes, 8, GC_NAME_CHARS), u"Hero");
             EXPECT_EQ(Text(r.bytes, 48, GC_NAME_CHARS), u"Heroine");
             EXPECT_EQ(Text(e.bytes, 4, GC_NAME_CHARS), u"Heroine");
             EXPECT_EQ(Text(e.bytes, 44, GC_NAME_CHARS), u"Hero");
             uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
             NetGameClientFindCharacter(u"Heroine", summary);
             EXPECT_EQ(memcmp(summary + 8, PLAYER_ID, 16), 0);
         }},
        {"failed paid rename", [] { NetGameClientPaidRenameCharacter(u"Hero", u"Villain"); },
         GC_AUTH_CS_CHARACTER_PAID_RENAME, GC_EVENT_CHARACTER_PAID_RENAME, 84, 12,
         [](const MsgStandInRecord&, const GcTestEvent&) {
             uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
             NetGameClientFindCharacter(u"Villain", summary);
             EXPECT_EQ(summary[8], 0) << "renamed although the server refused";
         }},
        {"friend update by id", [] { NetGameClientFriendUpdate(PLAYER_ID, u"Pal", 2); }, GC_AUTH_CS_FRIEND_UPDATE,
         GC_EVENT_FRIEND_UPDATE, 104, 0,
         [](const MsgStandInRecord& r, const GcTestEvent& e) {
             EXPECT_EQ(GcTestRecordU32(r, 8), 2u);
             EXPECT_EQ(memcmp(r.bytes.data() + 12, PLAYER_ID, 16), 0);
             EXPECT_EQ(e.U32(4), 2u);
             EXPECT_EQ(memcmp(e.bytes.data() + 8, PLAYER_ID, 16), 0);
             EXPECT_EQ(Text(e.bytes, 64, GC_NAME_CHARS), u"Pal");
         }},
        {"friend update by name", [] { NetGameClientFriendUpdateByName(u"Hero", u"Pal", 1); },
         GC_AUTH_CS_FRIEND_UPDATE_BY_NAME, GC_EVENT_FRIEND_UPDATE, 104, 0,
         [](const MsgStandInRecord& r, const GcTestEvent& e) {
             EXPECT_EQ(Text(r.bytes, 12, GC_NAME_CHARS), u"Hero");
             EXPECT_EQ(Text(r.bytes, 52, GC_NAME_CHARS), u"Pal");
             EXPECT_EQ(Text(e.bytes, 24, GC_NAME_CHARS), u"Hero");
         }},
        {"shop init", [] { NetGameClientShopInit(); }, GC_AUTH_CS_SHOP_INIT, GC_EVENT_SHOP_INIT, 4, 0, nullptr},
        {"shop end", [] { NetGameClientShopEnd(); }, GC_AUTH_CS_SHOP_END, GC_EVENT_SHOP_END, 4, 3, nullptr},
    };
    GcAuthStandIn auth;
    Start(auth);
    ASSERT_EQ(LogIn(auth), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->Run(c.request);
        MsgStandInRecord request;
        ASSERT_TRUE(auth.Expect(0, c.msgId, &request));
        auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(request, 4), c.error});
        GcTestEvent event;
        ASSERT_TRUE(m_app->WaitEvent(c.eventId, &event));
        EXPECT_EQ(event.bytes.size(), c.payloadBytes);
        EXPECT_EQ(event.U32(0), c.error);
        if (c.check)
            m_app->Run([&] { c.check(request, event); });
    }
}

// A friend query takes the server's text reply as the name; message 10 for the waiting
// request posts an update of its own first.
// An account reply's character records are found by name through a hash and the list is
// bounded: 20,000 records with different names, then the first ones again, make a number of
// name comparisons that grows with the records, not with their square, and the list stops
// at its bound with one log line.
TEST_F(GcRequestTest, TwentyThousandCharacterRecordsAreBoundedAndFoundByHash) {
    GcAuthStandIn auth;
    Start(auth);
    constexpr unsigned records = 20000, again = 50;
    auto name = [](unsigned i) {
        std::string text = "Char " + std::to_string(i);
        return std::u16string(text.begin(), text.end());
    };
    TestLogLines lines;
    uint64_t before = IGcCharListComparisons();
    EXPECT_EQ(LogIn(auth, 4, {}, [&](uint32_t trans) {
                  for (unsigned i = 0; i < records + again; ++i) {
                      std::u16string n = name(i < records ? i : i - records);
                      uint8_t summary[2] = {(uint8_t)i, (uint8_t)(i >> 8)};
                      auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)PLAYER_ID, i, (MsgWord)n.c_str(), 2,
                                          (MsgWord)summary});
                  }
              }),
              0u);
    uint64_t comparisons = IGcCharListComparisons() - before;
    unsigned logged = 0;
    for (const std::string& line : lines.ReadErrors())
        logged += line.find("more than 1000 characters") != std::string::npos;
    EXPECT_EQ(NetGameClientGetCharacterCount(), GC_CHARACTERS_MAX);
    EXPECT_EQ(logged, 1u);
    EXPECT_LE(comparisons, 2u * (records + again));
    // The records sent again replaced the first ones.
    uint8_t summary[GC_CHARACTER_SUMMARY_BYTES];
    NetGameClientFindCharacter(u"Char 7", summary);
    uint32_t serverWord;
    memcpy(&serverWord, summary + 128, 4);
    EXPECT_EQ(serverWord, records + 7);
    NetGameClientFindCharacter(name(GC_CHARACTERS_MAX).c_str(), summary);
    EXPECT_EQ(summary[64], 0) << "past the bound";
}

TEST_F(GcRequestTest, FriendQueryTakesTheTextReply) {
    GcAuthStandIn auth;
    Start(auth);
    m_app->Run([] { NetGameClientFriendQuery(PLAYER_ID, u"asked"); });
    MsgStandInRecord request;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_FRIEND_QUERY, &request));
    EXPECT_EQ(memcmp(request.bytes.data() + 8, PLAYER_ID, 16), 0);
    EXPECT_EQ(Text(request.bytes, 24, GC_NAME_CHARS), u"asked");
    uint32_t trans = GcTestRecordU32(request, 4);
    auth.SendFields(0, {GC_AUTH_SC_FRIEND_UPDATE, trans, 6, (MsgWord)PLAYER_ID, (MsgWord)u"Someone"});
    auth.SendFields(0, {GC_AUTH_SC_FRIEND_UPDATE, trans + 100, 6, (MsgWord)PLAYER_ID, (MsgWord)u"Nobody"});
    auth.SendFields(0, {GC_AUTH_SC_TEXT, trans, (MsgWord)u"Answered Name"});
    auth.SendFields(0, {GC_AUTH_SC_RESULT, trans, 0});
    GcTestEvent query, update;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_FRIEND_QUERY, &query));
    ASSERT_EQ(query.bytes.size(), 60u);
    EXPECT_EQ(memcmp(query.bytes.data() + 4, PLAYER_ID, 16), 0);
    EXPECT_EQ(Text(query.bytes, 20, GC_NAME_CHARS), u"Answered Name");
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_FRIEND_UPDATE, &update));
    EXPECT_EQ(update.U32(4), 6u);
    EXPECT_EQ(Text(update.bytes, 24, GC_NAME_CHARS), u"Someone");
    EXPECT_FALSE(m_app->WaitEvent(GC_EVENT_FRIEND_UPDATE, &update, 50)) << "an update for no waiting request";
}

// The account blob: unchanged bytes send nothing; new ones go out as a total and chunks of
// at most 512 bytes, and the stored copy follows.
TEST_F(GcRequestTest, AuthDataIsSentInChunksOnlyWhenItChanged) {
    GcAuthStandIn auth;
    Start(auth);
    m_app->Run([] { EXPECT_FALSE(NetGameClientSetAuthData(3, "abc")) << "before the log-in delivered the blob"; });
    ASSERT_EQ(LogIn(auth, 4, {1, 2, 3}), 0u);
    m_app->Run([] {
        const uint8_t same[3] = {1, 2, 3};
        EXPECT_TRUE(NetGameClientSetAuthData(3, same));
    });
    m_app->PumpFor(50);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7);
    m_app->Run([&] { EXPECT_TRUE(NetGameClientSetAuthData((unsigned)data.size(), data.data())); });
    MsgStandInRecord header, chunk;
    ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_AUTH_DATA, &header)) << "the unchanged blob was sent";
    EXPECT_EQ(GcTestRecordU32(header, 8), 1000u);
    std::vector<uint8_t> received;
    std::vector<uint32_t> sizes;
    while (received.size() < data.size() && auth.Expect(0, GC_AUTH_CS_AUTH_DATA_CHUNK, &chunk)) {
        uint32_t bytes = GcTestRecordU32(chunk, 8);
        sizes.push_back(bytes);
        received.insert(received.end(), chunk.bytes.begin() + 12, chunk.bytes.begin() + 12 + bytes);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{512, 488}));
    EXPECT_EQ(received, data);
    auth.SendFields(0, {GC_AUTH_SC_RESULT, GcTestRecordU32(header, 4), 0});
    GcTestEvent stored;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_DATA, &stored));
    EXPECT_EQ(stored.U32(0), 0u);
    m_app->Run([&] {
        std::vector<uint8_t> out(GC_AUTH_DATA_MAX_BYTES);
        ASSERT_EQ(NetGameClientGetAuthData(out.data()), 1000u);
        out.resize(1000);
        EXPECT_EQ(out, data);
    });
}

// Catalog items fill five arrays; the 129th item ends the request with 10 and the first 128.
TEST_F(GcRequestTest, ShopCatalogStopsAt128Items) {
    struct Case {
        const char* name;
        unsigned items;
        uint32_t error;
        uint32_t count;
    };
    const Case cases[] = {{"two items", 2, 0, 2}, {"129 items", 129, GC_ERROR_BAD_REPLY, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        Start(auth);
        m_app->Run([] { NetGameClientShopGetCatalog(); });
        MsgStandInRecord request;
        ASSERT_TRUE(auth.Expect(0, GC_AUTH_CS_SHOP_CATALOG, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        for (unsigned i = 0; i < c.items; ++i) {
            uint32_t record[4] = {i, 100 + i, 200 + i, 300 + i};
            auth.SendFields(0, {GC_AUTH_SC_SHOP_ITEM, trans, 1000 + i, (MsgWord)record});
        }
        auth.SendFields(0, {GC_AUTH_SC_SHOP_CATALOG, trans, 77, 0});
        GcTestEvent catalog;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SHOP_CATALOG, &catalog));
        ASSERT_EQ(catalog.bytes.size(), GC_SHOP_CATALOG_BYTES);
        EXPECT_EQ(catalog.U32(0), c.error);
        EXPECT_EQ(catalog.U32(8), c.count);
        EXPECT_EQ(catalog.U32(12 + 4 * 1), 1001u);
        EXPECT_EQ(catalog.U32(12 + 4 * 128 * 3 + 4 * 1), 201u);
        EXPECT_EQ(catalog.U32(12 + 4 * 128 * 4 + 4 * (c.count - 1)), 300 + c.count - 1);
        if (!c.error) {
            EXPECT_EQ(catalog.U32(4), 77u);
        }
        StopClient();
    }
}

// The server's notices, each turned into its event; the rights replace the masks and the
// feature table.
TEST_F(GcRequestTest, ServerNoticesPostTheirEvents) {
    GcAuthStandIn auth;
    Start(auth);
    auth.SendFields(0, {GC_AUTH_SC_FRIEND_STATUS, 3, (MsgWord)PLAYER_ID, (MsgWord)u"Pal", (MsgWord)u"Pal's hero"});
    auth.SendFields(0, {GC_AUTH_SC_PLAYER_TEXT, 4, (MsgWord)u"Pal", (MsgWord)u"hello"});
    auth.SendFields(0, {GC_AUTH_SC_FRIEND_INFO, 5, 0x1234, 6, 7, (MsgWord)u"Info"});
    auth.SendFields(0, {GC_AUTH_SC_FRIEND_INFO_ALT, 8, 9, 10, 11, (MsgWord)u"Alt"});
    uint64_t maskA = 0xa0a0, maskB = 0xb0b0;
    uint8_t features[4] = {3, 0, 12, 0};
    auth.SendFields(0, {GC_AUTH_SC_RIGHTS, 0, (MsgWord)&maskA, (MsgWord)&maskB, 4, (MsgWord)features});

    GcTestEvent status, text, info, alt, rights;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_FRIEND_STATUS, &status));
    ASSERT_EQ(status.bytes.size(), 100u);
    EXPECT_EQ(status.U32(0), 3u);
    EXPECT_EQ(Text(status.bytes, 60, GC_NAME_CHARS), u"Pal's hero");
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_PLAYER_TEXT, &text));
    EXPECT_EQ(text.bytes.size(), 46u + 2 * 5);
    EXPECT_EQ(Text(text.bytes, 44, 6), u"hello");
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_FRIEND_INFO, &info));
    ASSERT_EQ(info.bytes.size(), 56u);
    EXPECT_EQ(Text(info.bytes, 0, GC_NAME_CHARS), u"Info");
    EXPECT_EQ(info.U32(40), 5u);
    EXPECT_EQ(info.U32(44), 6u);
    EXPECT_EQ(info.U32(48), 7u);
    EXPECT_EQ(info.U32(52), 0x1234u);
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_FRIEND_INFO_ALT, &alt));
    EXPECT_EQ(Text(alt.bytes, 0, GC_NAME_CHARS), u"Alt");
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_ACCOUNT_RIGHTS, &rights));
    m_app->Run([] {
        EXPECT_EQ(NetGameClientGetAccessMaskA(), 0xa0a0u);
        EXPECT_EQ(NetGameClientGetAccessMaskB(), 0xb0b0u);
        EXPECT_EQ(NetGameClientGetFeatureCount(3), 12u);
    });
}

// The message records the server sends are kept for the session and found by their key;
// the new one is announced, and the end of the list counts them.
TEST_F(GcRequestTest, MessageRecordsAreFoundByTheirKey) {
    GcAuthStandIn auth;
    Start(auth);
    const uint8_t first[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint8_t second[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const uint8_t absent[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
    const uint32_t days = 45000, minutes = 90;
    auth.SendFields(0, {GC_AUTH_SC_MESSAGE_RECORD, 7, (minutes << 16) | days, (MsgWord)first, (MsgWord)u"Sender",
                        (MsgWord)u"Other", (MsgWord)u"Hello there"});
    auth.SendFields(0, {GC_AUTH_SC_MESSAGE_NEW, 8, 0, (MsgWord)second, (MsgWord)u"Late", (MsgWord)u"",
                        (MsgWord)u"New one"});
    auth.SendFields(0, {GC_AUTH_SC_MESSAGES_END, 0});
    GcTestEvent announced, loaded;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_MESSAGE_NEW, &announced));
    ASSERT_EQ(announced.bytes.size(), 16u);
    EXPECT_EQ(memcmp(announced.bytes.data(), second, 16), 0);
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_MESSAGES_LOADED, &loaded));
    EXPECT_EQ(loaded.U32(0), 2u);
    m_app->Run([&] {
        GcMessageRecord info;
        ASSERT_TRUE(NetGameClientGetMessageRecord(first, &info));
        EXPECT_EQ(memcmp(info.key, first, 16), 0);
        EXPECT_EQ(info.word, 7u);
        EXPECT_EQ(std::u16string(info.sender), u"Sender");
        EXPECT_EQ(std::u16string(info.second), u"Other");
        EXPECT_EQ(std::u16string(info.text), u"Hello there");
        // 1900-01-01 in system time, then the days and minutes in 100-ns units.
        EXPECT_EQ(info.time, 94354848000000000ull + (days * 86400ull + minutes * 60) * 10000000ull);
        ASSERT_TRUE(NetGameClientGetMessageRecord(second, &info));
        EXPECT_EQ(std::u16string(info.text), u"New one");
        EXPECT_FALSE(NetGameClientGetMessageRecord(absent, &info));
        const GcMessageRecord zero = {};
        EXPECT_EQ(memcmp(&info, &zero, sizeof(info)), 0);
    });
}

TEST_F(GcRequestTest, MessageRecordsPastTheBoundAreLeftOutWithOneLine) {
    GcAuthStandIn auth;
    Start(auth);
    TestLogLines lines;
    constexpr unsigned extra = 5;
    uint8_t key[16] = {};
    for (unsigned i = 0; i < GC_MESSAGE_RECORDS_MAX + extra; ++i) {
        memcpy(key, &i, sizeof(i));
        auth.SendFields(0, {GC_AUTH_SC_MESSAGE_RECORD, i, 0, (MsgWord)key, (MsgWord)u"Sender", (MsgWord)u"",
                            (MsgWord)u"Text"});
    }
    auth.SendFields(0, {GC_AUTH_SC_MESSAGES_END, 0});
    GcTestEvent loaded;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_MESSAGES_LOADED, &loaded));
    EXPECT_EQ(loaded.U32(0), GC_MESSAGE_RECORDS_MAX);
    unsigned logged = 0;
    for (const std::string& line : lines.ReadErrors())
        logged += line.find("more than 1000 message records") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    m_app->Run([&] {
        GcMessageRecord info;
        unsigned last = GC_MESSAGE_RECORDS_MAX - 1, past = GC_MESSAGE_RECORDS_MAX;
        memcpy(key, &last, sizeof(last));
        EXPECT_TRUE(NetGameClientGetMessageRecord(key, &info));
        memcpy(key, &past, sizeof(past));
        EXPECT_FALSE(NetGameClientGetMessageRecord(key, &info));
    });
}

// Counts the server sends are checked before use: a feature table that is not whole entries
// fails the log-in with 10 instead of being cut; an empty one is no features.
TEST_F(GcRequestTest, FeatureCountsAreCheckedBeforeUse) {
    struct Case {
        const char* name;
        unsigned featureBytes;
        uint32_t error;
        unsigned feature5;
        unsigned characters;
    };
    const Case cases[] = {{"none", 0, 0, 0, 1}, {"half an entry", 6, GC_ERROR_BAD_REPLY, 0, 0}, {"two", 8, 0, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GcAuthStandIn auth;
        Start(auth);
        EXPECT_EQ(LogIn(auth, c.featureBytes), c.error);
        m_app->Run([&] {
            EXPECT_EQ(NetGameClientGetFeatureCount(5), c.feature5);
            EXPECT_EQ(NetGameClientGetCharacterCount(), c.characters);
        });
        StopClient();
    }
}

// The platform account is absent: the checkout answers 250 at once, and the promotion bits
// request sends nothing.
TEST_F(GcRequestTest, ShopRequestsNeedingThePlatformAccount) {
    GcAuthStandIn auth;
    Start(auth);
    m_app->Run([] {
        const uint32_t ids[1] = {1}, values[1] = {2};
        NetGameClientShopCheckout(1, ids, values, 3);
        NetGameClientShopGetPromotionBits();
    });
    GcTestEvent checkout;
    ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_SHOP_CHECKOUT, &checkout));
    EXPECT_EQ(checkout.bytes.size(), 36u);
    EXPECT_EQ(checkout.U32(0), (uint32_t)GC_ERROR_NO_PLATFORM_TICKET);
    m_app->PumpFor(50);
    MsgStandInRecord record;
    while (auth.Server().WaitRecord(0, &record, 0))
        EXPECT_TRUE(record.id == GC_AUTH_CS_KEEP_ALIVE || record.id == GC_AUTH_CS_SERVER_FILE_CRC) << record.id;
}

// The first game link of the process carries the hardware and platform reports under one
// new report id; later links carry none.
TEST_F(GcRequestTest, ReportsGoOutOnTheFirstGameLinkOnly) {
    GcAuthStandIn auth;
    GcGameStandIn game;
    Start(auth, game.Server().Port());
    ASSERT_EQ(LogIn(auth), 0u);
    OsSystemInfoSetVideo(0x22, 0x11, 0x33, "Test Adapter", "drv 1.2");
    static const uint8_t zero[GC_REPORT_ID_BYTES] = {};
    bool firstLink = memcmp(GcReportGetId(), zero, sizeof(zero)) == 0;
    NetAddr gameAddr = game.Address();
    for (unsigned link = 0; link < 2; ++link) {
        SCOPED_TRACE(link);
        m_app->Run([&] { NetGameClientConnectGame(1, 2, &gameAddr, 3, 4, 5); });
        ASSERT_TRUE(game.WaitClient(link));
        // The connects are the requests right after the log-in.
        game.SendFields(link, {GC_GAME_SC_LINK_RESULT, m_loginTrans + 1 + link, 0});
        GcTestEvent connected;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_CONNECT, &connected));
        ASSERT_EQ(connected.U32(0), 0u);
        MsgStandInRecord hardware, platform;
        if (link == 0 && firstLink) {
            ASSERT_TRUE(game.Expect(link, GC_GAME_CS_HARDWARE_REPORT, &hardware));
            ASSERT_TRUE(game.Expect(link, GC_GAME_CS_PLATFORM_REPORT, &platform));
            ASSERT_EQ(hardware.bytes.size(), GC_REPORT_HARDWARE_BYTES);
            ASSERT_EQ(platform.bytes.size(), GC_REPORT_PLATFORM_BYTES);
            EXPECT_EQ(memcmp(hardware.bytes.data() + 4, GcReportGetId(), 16), 0);
            EXPECT_EQ(memcmp(platform.bytes.data() + 4, GcReportGetId(), 16), 0);
            EXPECT_NE(memcmp(GcReportGetId(), zero, 16), 0);
            EXPECT_EQ(Text(platform.bytes, 36, 16), u"Windows");
            std::u16string agent = ProductGetShortName();
            agent += u'/';
            for (char ch : std::to_string(RtlGetBuildId()))
                agent.push_back((char16_t)ch);
            EXPECT_EQ(Text(platform.bytes, 68, 128), agent + u".0 (Win32)");
            OsSystemInfo info;
            OsGetSystemInfoNoClock(&info);
            EXPECT_EQ(memcmp(hardware.bytes.data() + 32, info.cpuVendor, 12), 0);
            EXPECT_EQ(GcTestRecordU32(hardware, 48), info.processors);
            EXPECT_EQ(GcTestRecordU32(hardware, 52), info.memoryMb);
            // The video words in the order second, first, third.
            EXPECT_EQ(GcTestRecordU32(hardware, 60), 0x11u);
            EXPECT_EQ(GcTestRecordU32(hardware, 64), 0x22u);
            EXPECT_EQ(GcTestRecordU32(hardware, 68), 0x33u);
            EXPECT_EQ(Text(hardware.bytes, 72, 64), u"Test Adapter");
            EXPECT_EQ(Text(hardware.bytes, 200, 20), u"drv 1.2");
        } else {
            m_app->PumpFor(100);
            MsgStandInRecord any;
            while (game.Server().WaitRecord(link, &any, 0))
                EXPECT_NE(any.id, (unsigned)GC_GAME_CS_HARDWARE_REPORT) << "a second hardware report";
        }
        m_app->Run([] { NetGameClientDisconnect(true); });
        ASSERT_TRUE(game.WaitClosed(link));
        GcTestEvent lost;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_GAME_LINK_LOST, &lost));
    }
}

// The caller's mistakes stop the program with the expression as the report names it.
TEST(GcRequestDeathTest, OversizedArgumentsStop) {
    TestSupportUseSafeDeathTests();
    std::vector<uint8_t> bytes(GC_AUTH_DATA_MAX_BYTES + 1);
    EXPECT_ASSERT(NetGameClientGetAuthData(nullptr), "data");
    EXPECT_ASSERT(NetGameClientCreateCharacter(u"Big", PLAYER_ID, GC_SUMMARY_BYTES + 1, bytes.data()),
                  "charSummaryBytes <= sizeof(trans->m_event.inCharacterData)");
}

// A missing output buffer stops with the name the report gives it.
TEST(GcRequestDeathTest, MissingOutputsStop) {
    TestSupportUseSafeDeathTests();
    const uint8_t key[16] = {};
    EXPECT_ASSERT(NetGameClientGetMachineId(nullptr), "guid");
    EXPECT_ASSERT(NetGameClientGetMessageRecord(key, nullptr), "info");
}

// Requests that no server of this system answers are answered at once by the client itself.
TEST_F(GcRequestTest, PlatformAndAccountCreationRequestsAreAnsweredAtOnce) {
    GcAuthStandIn auth;
    Start(auth);
    struct Case {
        const char* name;
        std::function<void()> call;
        unsigned eventId;
        uint32_t result;
    } cases[] = {
        {"ticket", [] { NetGameClientRequestPlatformTicket(); }, GC_EVENT_PLATFORM_TICKET, GC_ERROR_NO_PLATFORM_TICKET},
        {"link", [] { NetGameClientPlatformTokenLogin(); }, GC_EVENT_PLATFORM_TOKEN_LOGIN, GC_ERROR_PLATFORM_TOKEN_LOGIN},
        {"create", [] { NetGameClientCreateAccount(u"ann@example.com", u"secret1"); }, GC_EVENT_ACCOUNT_CREATE,
         GC_ERROR_NOT_STARTED},
        // Without a ticket there is nothing to show the web gate.
        {"platform log-in", [] { NetGameClientPlatformLogin(false, nullptr); }, GC_EVENT_LOGIN,
         GC_ERROR_NO_PLATFORM_TICKET},
        {"platform log-in creating", [] { NetGameClientPlatformLogin(true, u"Ann of Tarn"); }, GC_EVENT_LOGIN,
         GC_ERROR_NO_PLATFORM_TICKET},
    };
    for (const Case& c : cases) {
        m_app->Run(c.call);
        GcTestEvent answer;
        ASSERT_TRUE(m_app->WaitEvent(c.eventId, &answer)) << c.name;
        EXPECT_EQ(answer.U32(0), c.result) << c.name;
    }
}

}  // namespace
