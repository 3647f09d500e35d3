#include "Client/Const/Programmer/ConstTournament.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"

#include "Client/Const/Gen/ConstTournament.inc"

static_assert(arrsize(s_ticketName) == TOURNAMENT_TICKET_TYPES);

uint32_t ConstTournamentGetTicketName(unsigned ticketType) {
    ASSERT(ticketType < arrsize(s_ticketName));
    return s_ticketName[ticketType];
}

uint32_t ConstTournamentFindTicketName(uint32_t ticketType) {
    return ticketType < arrsize(s_ticketName) ? s_ticketName[ticketType] : CONST_TEXT_NONE;
}
