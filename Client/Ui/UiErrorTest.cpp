// The error boxes' texts: the text chosen for a code or a result record, and the code that is
// shown with it, compared as coded text.

#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Pref/PrTestContext.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiServices.h"
#include "Net/Cli/GcApi.h"
#include "Engine/Text/Text.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using prtest::PrefFixture;

std::u16string Coded(const char16_t* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A result record laid out as the network client delivers it.
struct Record {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(352);
    Record& Word(unsigned offset, uint32_t value) {
        memcpy(&bytes[offset], &value, 4);
        return *this;
    }
    Record& Half(unsigned offset, uint16_t value) {
        memcpy(&bytes[offset], &value, 2);
        return *this;
    }
    Record& Name(unsigned offset, const char16_t* name) {
        memcpy(&bytes[offset], name, 2 * std::char_traits<char16_t>::length(name));
        return *this;
    }
    // A 24-byte address block: 10.0.0.n, port 6112.
    Record& Address(unsigned offset, uint8_t last) {
        NetAddr addr = Addr(last);
        memcpy(&bytes[offset], &addr, sizeof(addr));
        return *this;
    }
    static NetAddr Addr(uint8_t last) {
        NetAddr addr = {};
        addr.family = NET_ADDR_FAMILY_IPV4;
        AddrSetPort(&addr, 6112);
        const uint8_t host[4] = {10, 0, 0, last};
        memcpy(&addr.addr, host, 4);
        return addr;
    }
    UiErrorResult Result() const { return {bytes.data(), (unsigned)bytes.size()}; }
};

TEST_F(PrefFixture, UiErrorTextsForCodesAndTheShownCode) {
    Run([] {
        TArray<char16_t> text, shown;
        struct Case {
            uint32_t code;
            uint32_t textId;
        } cases[] = {{5, 1258}, {3, 1262}, {241, 1262}, {165, 1260}, {253, 79604}, {0, 1272}, {999, 1272}};
        for (const Case& c : cases)
            EXPECT_EQ(Coded(UiErrorTextForCode(&text, c.code)), Coded(TextBuildCoded(c.textId))) << c.code;
        // Code 5: the text, then "005".
        UiErrorTextForCode(&text, 5);
        std::u16string expected = TextBuildCodedArgs(1240, {{TEXT_PARAM_CODED1, TextBuildCoded(1258)}, {TEXT_PARAM_STR2, u"005"}});
        EXPECT_EQ(Coded(UiErrorShownText(&shown, text.Ptr(), 5)), expected);
        // The question box of code 104 shows its text without the number.
        UiErrorTextForCode(&text, 104);
        EXPECT_EQ(Coded(UiErrorShownText(&shown, text.Ptr(), 104)), Coded(TextBuildCoded(1246)));
        // A nested text.
        EXPECT_EQ(Coded(UiErrorTextForCode(&text, 167)),
                  Coded(TextBuildCodedArgs(31413, {{TEXT_PARAM_CODED1, TextBuildCoded(31412)}})));
    });
}

TEST_F(PrefFixture, UiErrorSuspensionsRoundUpToHoursAndAYearIsPermanent) {
    Run([] {
        TArray<char16_t> text;
        struct Case {
            uint32_t minutes;
            uint32_t type;
            uint32_t textId;
            uint32_t hours;  // 0: no argument
        } cases[] = {
            {0, 4, 1271, 0},          {1, 3, 1323, 1},        {61, 3, 1323, 2},       {60, 1, 1319, 1},
            {525600, 4, 1315, 0},     {525600, 99, 1310, 0},  {8759 * 60, 3, 1323, 8759},
            {8759 * 60 + 1, 3, 1310, 0},
            // Near the top of the word the rounding must not wrap to a short suspension.
            {0xFFFFFFF0u, 5, 1309, 0},
        };
        for (const Case& c : cases) {
            std::u16string expected = c.hours ? TextBuildCodedArgs(c.textId, {{TEXT_PARAM_NUM1, c.hours}})
                                              : TextBuildCoded(c.textId);
            EXPECT_EQ(Coded(UiErrorSuspensionText(&text, c.minutes, c.type)), expected) << c.minutes << " " << c.type;
        }
        std::u16string special = TextBuildCodedArgs(79423, {{TEXT_PARAM_CODED1, TextBuildCoded(81877)}, {TEXT_PARAM_NUM1, 3}});
        EXPECT_EQ(Coded(UiErrorSuspensionText(&text, 150, 25)), special);
    });
}

TEST_F(PrefFixture, UiErrorStoreSubCodesHaveTextsAndCarryIntoTheCode) {
    Run([] {
        TArray<char16_t> text;
        struct Case {
            uint32_t code;
            uint32_t subCode;
            uint32_t textId;
            uint32_t shownCode;
        } cases[] = {
            {175, 1100, 39464, 1751100}, {179, 1001, 39379, 1791001}, {175, 1346, 81472, 1751346},
            {175, 1150, 1272, 175},      {175, 1000, 1272, 175},      {175, 1347, 1272, 175},
            {173, 1100, 40825, 173},     {174, 0, 41252, 174},        {5, 1100, 1258, 5},
        };
        for (const Case& c : cases) {
            uint32_t shown = 0;
            EXPECT_EQ(Coded(UiErrorStoreText(&text, c.code, c.subCode, &shown)), Coded(TextBuildCoded(c.textId)))
                << c.code << " " << c.subCode;
            EXPECT_EQ(shown, c.shownCode) << c.code << " " << c.subCode;
        }
        // Through a result record of a store kind.
        uint32_t code = 0;
        Record record;
        record.Word(0, 175).Word(4, 1100);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 55, record.Result(), &code)), Coded(TextBuildCoded(39464)));
        EXPECT_EQ(code, 1751100u);
        // Every sub-code of the table: 346 of them.
        unsigned entries = 0;
        for (uint32_t sub = 1001; sub <= 1346; ++sub)
            entries += UiErrorStoreSubCodeText(sub) != 0;
        EXPECT_EQ(entries, 346u - 3 - 1 - 2 - 1 - 41 - 11);
    });
}

TEST_F(PrefFixture, UiErrorRecordTexts) {
    Run([] {
        TArray<char16_t> text;
        uint32_t code = 0;
        Record name;
        name.Word(0, 21).Name(68, u"Alice");
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, name.Result(), &code)),
                  Coded(TextBuildCodedArgs(1277, {{TEXT_PARAM_STR1, u"Alice"}})));
        EXPECT_EQ(code, 21u);
        PrefSetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME, true);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, name.Result(), &code)),
                  Coded(TextBuildCodedArgs(1277, {{TEXT_PARAM_STR1, u"********"}})));
        PrefSetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME, false);

        Record suspended;
        suspended.Word(0, 45).Word(344, 61).Word(348, 3);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, suspended.Result(), &code)),
                  Coded(TextBuildCodedArgs(1323, {{TEXT_PARAM_NUM1, 2}})));

        Record flag;
        flag.Word(0, 19);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 29, flag.Result(), &code)), Coded(TextBuildCoded(1289)));
        flag.Word(12, 1);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 29, flag.Result(), &code)), Coded(TextBuildCoded(1290)));

        // The error location follows the text as a literal.
        Record located;
        located.Word(0, 32).Half(264, (uint16_t)-3).Half(266, 7).Half(268, 65535).Half(270, (uint16_t)-1);
        UiErrorTextForResult(&text, 14, located.Result(), &code);
        EXPECT_TRUE(TextValidateCoded(text.Ptr()));
        std::u16string got = Coded(text.Ptr());
        EXPECT_NE(got.find(u"[-3:7:65535:-1]"), std::u16string::npos);
        EXPECT_EQ(got.rfind(Coded(TextBuildCoded(1261)), 0), 0u);

        // A record cut short reads its missing fields as zero, never past its end.
        Record cut;
        cut.Word(0, 21).Name(68, u"Bob");
        UiErrorResult shortResult = {cut.bytes.data(), 72};
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, shortResult, &code)),
                  Coded(TextBuildCodedArgs(1277, {{TEXT_PARAM_STR1, u"Bo"}})));
        UiErrorResult empty = {nullptr, 0};
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, empty, &code)), Coded(TextBuildCoded(1272)));
        EXPECT_EQ(code, 0u);
    });
    TArray<char16_t> text;
    EXPECT_DEATH(UiErrorTextForResult(&text, 14, {nullptr, 0}, nullptr), "code");
}

// Where a result carries a network address, the text names it; a lost game server adds its own
// when that is another one; a refused district names its region and the address once.
TEST_F(PrefFixture, UiErrorAddressesFollowTheText) {
    Run([] {
        TArray<char16_t> text;
        uint32_t code = 0;
        auto oneAddress = [](const char16_t* inner, const char16_t* address) {
            std::u16string copy = inner;
            return std::u16string(
                TextBuildCodedArgs(1241, {{TEXT_PARAM_CODED1, copy.c_str()}, {TEXT_PARAM_STR2, address}}));
        };
        std::u16string lost = TextBuildCoded(1257);
        NetAddr& server = IMissionCliGetContext()->join.address;
        server = {};
        struct Case {
            uint32_t kind, offset;
        } kinds[] = {{13, 152}, {14, 236}, {22, 4}, {209, 4}, {29, 56}, {30, 12}, {35, 60}};
        for (const Case& c : kinds) {
            Record record;
            record.Word(0, 5).Address(c.offset, 9);
            EXPECT_EQ(Coded(UiErrorTextForResult(&text, c.kind, record.Result(), &code)),
                      oneAddress(TextBuildCoded(1258), u"10.0.0.9:6112"))
                << c.kind;
        }
        // No address block, or one cut off by the record's end: the text alone.
        Record none;
        none.Word(0, 5);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 30, none.Result(), &code)), Coded(TextBuildCoded(1258)));
        Record cut;
        cut.Word(0, 5).Address(12, 9);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 30, {cut.bytes.data(), 30}, &code)), Coded(TextBuildCoded(1258)));
        // A named code of the account kind carries no address.
        Record named;
        named.Word(0, 32).Address(236, 9);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, named.Result(), &code)), Coded(TextBuildCoded(1261)));

        // Code 7: the game server's own address too, when it differs.
        Record gone;
        gone.Word(0, 7).Address(12, 9);
        server = Record::Addr(9);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 30, gone.Result(), &code)), oneAddress(lost.c_str(), u"10.0.0.9:6112"));
        server = Record::Addr(4);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 30, gone.Result(), &code)),
                  Coded(TextBuildCodedArgs(38864, {{TEXT_PARAM_CODED1, lost.c_str()},
                                                   {TEXT_PARAM_STR2, u"10.0.0.9:6112"},
                                                   {TEXT_PARAM_STR3, u"10.0.0.4:6112"}})));
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 30, none.Word(0, 7).Result(), &code)),
                  oneAddress(lost.c_str(), u"10.0.0.4:6112"));
        server = {};

        // The refused district names the region; the address goes into that text, once.
        std::u16string region = TextBuildCoded(UiDistrictRegionTextId(2));
        std::u16string seventeen = TextBuildCoded(17);
        Record district;
        district.Word(0, 8).Word(260, 2);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, district.Result(), &code)),
                  Coded(TextBuildCodedArgs(1295, {{TEXT_PARAM_CODED1, region.c_str()},
                                                  {TEXT_PARAM_CODED2, seventeen.c_str()}})));
        district.Address(236, 9);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 14, district.Result(), &code)),
                  Coded(TextBuildCodedArgs(1296, {{TEXT_PARAM_CODED1, region.c_str()},
                                                  {TEXT_PARAM_STR2, u"10.0.0.9:6112"},
                                                  {TEXT_PARAM_CODED3, seventeen.c_str()}})));
        // Kind 35 names the account's home region.
        IGcApiSetHomeRegion(2);
        Record home;
        home.Word(0, 8);
        EXPECT_EQ(Coded(UiErrorTextForResult(&text, 35, home.Result(), &code)),
                  Coded(TextBuildCodedArgs(1295, {{TEXT_PARAM_CODED1, region.c_str()},
                                                  {TEXT_PARAM_CODED2, seventeen.c_str()}})));
        IGcApiSetHomeRegion(0);
    });
}

}  // namespace
