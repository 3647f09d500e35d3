#pragma once
// The senders of the character requests whose rules the character client checks first: each
// packs its fields and sends at once, true when the game connection took the message. Only the
// request functions of the character client call these.

#include <stdint.h>

bool CharMsgSend17(uint32_t v0);
bool CharMsgSend18(uint32_t v0);
bool CharMsgSend19();
bool CharMsgSend20(uint32_t v0, uint32_t v1);
bool CharMsgSend38(uint32_t v0, uint32_t v1);
bool CharMsgSend39(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharMsgSend40();
bool CharMsgSend41(uint32_t v0);
bool CharMsgSend44(uint32_t v0, uint32_t v1);
bool CharMsgSend46();
bool CharMsgSend51(uint32_t v0);
bool CharMsgSend52(uint32_t value, uint32_t kind, uint32_t count, const uint32_t* values);
bool CharMsgSend53(uint32_t v0, uint32_t v1, uint32_t v2);
bool CharMsgSend54(uint32_t value, const char16_t* name, const char16_t* tag);
bool CharMsgSend56(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7);
bool CharMsgSend57(uint32_t v0, uint32_t v1);
bool CharMsgSend59(uint32_t v0);
bool CharMsgSend60(uint32_t v0);
bool CharMsgSend61(float x0, float y0, uint32_t v1, float x2, float y2, uint32_t v3);
bool CharMsgSend62(float x0, float y0, uint32_t v1);
bool CharMsgSend63(uint32_t v0, uint32_t v1);
bool CharMsgSend69(uint32_t bytes, const uint8_t* data);
bool CharMsgSend70(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharMsgSend71(float x0, float y0, uint32_t v1);
bool CharMsgSend72(float x0, float y0, uint32_t v1);
bool CharMsgSend73(uint32_t v0);
bool CharMsgSendTransaction(uint32_t kind, uint32_t value, uint32_t giveItemCount, const uint32_t* giveItems,
                            const uint8_t* giveQuantities, uint32_t gold, uint32_t recvItemCount,
                            const uint32_t* recvItems, const uint8_t* recvQuantities);
bool CharMsgSend75(uint32_t v0);
bool CharMsgSend76(uint32_t flag, uint32_t kind, uint32_t value, uint32_t giveItemCount,
                  const uint32_t* giveItems, uint32_t gold, uint32_t recvItemCount,
                  const uint32_t* recvItems);
bool CharMsgSend78(uint32_t kind, const char16_t* text);
bool CharMsgSend81(uint32_t v0, uint32_t v1);
bool CharMsgSend82(uint32_t v0, uint32_t v1);
bool CharMsgSend83(uint32_t v0);
