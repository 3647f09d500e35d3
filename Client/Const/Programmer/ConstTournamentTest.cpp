#include "Client/Const/Programmer/ConstTournament.h"

#include "Client/Const/Const.h"
#include "Tests/Support/TestSupport.h"

TEST(ConstTournament, TicketNames) {
    for (unsigned type = 0; type < TOURNAMENT_TICKET_TYPES; ++type) {
        uint32_t want = type == 0 ? 59135 : type == 1 ? 75506 : 81892 + (type - 2);
        EXPECT_EQ(ConstTournamentGetTicketName(type), want) << type;
        EXPECT_EQ(ConstTournamentFindTicketName(type), want) << type;
    }
    EXPECT_EQ(ConstTournamentGetTicketName(31), 81921u);
    EXPECT_EQ(ConstTournamentFindTicketName(TOURNAMENT_TICKET_TYPES), CONST_TEXT_NONE);
    EXPECT_ASSERT(ConstTournamentGetTicketName(TOURNAMENT_TICKET_TYPES), "ticketType < arrsize(s_ticketName)");
}
