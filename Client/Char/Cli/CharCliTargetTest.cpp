// The target-type test over the kinds of target a skill may want: a living foe, the player's
// own character, an animal-team character, the player's dead pet; types with no meaning stop.

#include "Client/Char/Cli/CharCliTarget.h"

#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Party/Cli/PyCliParty.h"

namespace {

constexpr uint32_t PLAYER = 3;
constexpr uint32_t OWN = 40;
constexpr uint32_t FOE = 41;
constexpr uint32_t ANIMAL = 42;
constexpr uint32_t PET = 43;
constexpr uint32_t MATE = 44;  // a player in the own party
constexpr uint32_t STRANGER = 45;  // a player of the own team outside it
constexpr uint32_t MATE_PLAYER = 5;
constexpr uint32_t STRANGER_PLAYER = 6;
constexpr uint32_t PARTY = 7;
constexpr uint32_t TEAM = 0x74656131;

class CharCliTargetTest : public CharCliTestWorld {
protected:
    CharCliTargetTest() : CharCliTestWorld({}) {}
    void SetUp() override {
        CharCliTestWorld::SetUp();
        IMissionCliGetContext()->playerId = PLAYER;
        ICharCliGetContext()->playerTeamToken = TEAM;
        const CharCliDisplay display = {};
        CharCliOnMonsterClass(1, display, u"class");
        CharCliOnPlayerJoin(PLAYER, OWN, display, u"Own");
        CreateAgent(OWN, CHAR_CLASS_PLAYER_BASE + PLAYER, 100, 100, TEAM);
        CreateAgent(FOE, CHAR_CLASS_MONSTER_BASE + 1, 200, 100, 0x666F6531);
        CreateAgent(ANIMAL, CHAR_CLASS_MONSTER_BASE + 1, 300, 100, CHAR_TEAM_ANIMAL);
        CreateAgent(PET, CHAR_CLASS_MONSTER_BASE + 1, 400, 100, TEAM);
        CharCliOnPetAdd(PET, OWN, u"pet", 0, 0, 0);
        CharCliOnPlayerJoin(MATE_PLAYER, MATE, display, u"Mate");
        CharCliOnPlayerJoin(STRANGER_PLAYER, STRANGER, display, u"Stranger");
        CreateAgent(MATE, CHAR_CLASS_PLAYER_BASE + MATE_PLAYER, 500, 100, TEAM);
        CreateAgent(STRANGER, CHAR_CLASS_PLAYER_BASE + STRANGER_PLAYER, 600, 100, TEAM);
        // The own party, built by the server: the player and the mate.
        ServeParty({466, PARTY});
        ServeParty({459, PARTY, PLAYER, 3});
        ServeParty({459, PARTY, MATE_PLAYER, 0});
        ServeParty({467, PARTY});
        ServeParty({434, PARTY, 1});
    }
    // A party message record, handled as the party client's table routes it.
    static void ServeParty(const std::vector<uint32_t>& record) {
        unsigned count;
        const MsgRecvDef* table = PartyCliGetRecvTable(&count);
        for (unsigned i = 0; i < count; ++i)
            if (table[i].fields[0] == record[0]) {
                table[i].dispatch(record.data(), nullptr);
                return;
            }
        ADD_FAILURE() << "no party message " << record[0];
    }
    void TearDown() override {
        IMissionCliGetContext()->playerId = 0;
        CharCliTestWorld::TearDown();
    }
    // The types from 0 to 19 (17 left out) that answer 1.
    static std::vector<uint32_t> Fits(uint32_t target) {
        std::vector<uint32_t> fits;
        for (uint32_t type = 0; type <= 19; ++type)
            if (type != 17 && CharCliTestTarget(type, target))
                fits.push_back(type);
        return fits;
    }
};

TEST_F(CharCliTargetTest, EachKindOfTargetFitsItsTypes) {
    ASSERT_EQ(CharCliAgentGetControlled(), OWN);
    const struct {
        const char* what;
        uint32_t target;
        bool dead;
        std::vector<uint32_t> fits;
    } cases[] = {
        {"a living foe", FOE, false, {1, 2, 5, 16}},
        {"the own character", OWN, false, {0, 1, 3, 12}},
        {"an animal-team character", ANIMAL, false, {1, 2, 3, 4}},
        {"the own pet, alive", PET, false, {1, 2, 3, 4}},
        {"the own pet, dead", PET, true, {7, 15}},
        {"a dead foe", FOE, true, {}},
        {"a living party member", MATE, false, {1, 2, 3, 4, 12, 13}},
        // Players show as in the game (flag 0x8), which type 11 wants of a dead target.
        {"a dead party member", MATE, true, {6, 11, 15}},
        {"a dead player of the team outside the party", STRANGER, true, {11, 15}},
    };
    for (const auto& c : cases) {
        CharCliOnAgentStatus(c.target, c.dead ? CHAR_STATUS_DEAD : 0);
        EXPECT_EQ(Fits(c.target), c.fits) << c.what;
        CharCliOnAgentStatus(c.target, 0);
    }
    EXPECT_EQ(CharCliTestTarget(1, 999), 0u) << "an agent the model does not know";
}

TEST_F(CharCliTargetTest, TypesWithNoMeaningStop) {
    EXPECT_DEATH(CharCliTestTarget(17, FOE), "targetType");
    EXPECT_DEATH(CharCliTestTarget(20, FOE), "targetType");
    EXPECT_DEATH(CharCliTestTarget(1, 0), "targetAgent");
}

}  // namespace
