#pragma once
// Names of the tournament ticket types.

#include <stdint.h>

constexpr unsigned TOURNAMENT_TICKET_TYPES = 32;

uint32_t ConstTournamentGetTicketName(unsigned ticketType);
// For a ticket type from outside (the servers): 100298 (no text) when it names no type.
uint32_t ConstTournamentFindTicketName(uint32_t ticketType);
