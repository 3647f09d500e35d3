#pragma once
// The account client: what the game server reports about the player's account as a whole.
// Its state, message tables and template store come with the account-state modules; start-up
// marks here, once, that it has reached the point where those modules may start.

void AccountCliMarkStartup();
bool AccountCliIsStartupMarked();
