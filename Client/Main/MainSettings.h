#pragma once
// The deployment's settings that start-up reads, kept beside the update's "PatchKey" in the
// registry key "Software\Mossgate\Tarnwold" (the machine's root first, then the user's):
//   "MailServer" ("host" or "host:port"), "MailRecipients" (";"-separated) and "MailSender":
//   the crash-report mail server. With none set no report is ever mailed.
//   "KeyBlock": the message connection's key-agreement block as 272 hexadecimal digits
//   (Net/Msg/MsgKey.h gives its layout). With none set the built-in block stays.
// A setting that is present but malformed is logged and changes nothing.

#include "Net/Msg/MsgKey.h"

#include <stdint.h>

// True when a mail server is set.
bool MainSettingsApplyMailServer();
// True when the setting's block replaced the built-in one.
bool MainSettingsApplyKeyBlock();

// The digits as a block: false unless they are exactly the block's and it passes the
// block's own check.
bool IMainSettingsParseKeyBlock(const char16_t* hex, uint8_t block[MSGCONN_KEY_BLOCK_BYTES]);
