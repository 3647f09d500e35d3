#include "Client/Main/MainSettings.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"

#include <string.h>

static const char16_t PROGRAM_KEY[] = u"Mossgate\\Tarnwold";
constexpr unsigned SETTING_CHARS = 512;

static void ReadSetting(const char16_t* name, char* value, unsigned bytes) {
    char16_t text[SETTING_CHARS];
    OsRegReadProgramString(PROGRAM_KEY, name, text, SETTING_CHARS);
    StrUtf16ToUtf8(value, bytes, text);
}

bool MainSettingsApplyMailServer() {
    char server[SETTING_CHARS * 3], recipients[SETTING_CHARS * 3], sender[SETTING_CHARS * 3];
    ReadSetting(u"MailServer", server, sizeof(server));
    if (!server[0])
        return false;
    ReadSetting(u"MailRecipients", recipients, sizeof(recipients));
    ReadSetting(u"MailSender", sender, sizeof(sender));
    if (EdErrorSetMailServer(server, recipients, sender))
        return true;
    LogWrite(LOG_TYPE_ERROR, "The crash-report mail settings are incomplete or malformed: no report can be mailed");
    return false;
}

static int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool IMainSettingsParseKeyBlock(const char16_t* hex, uint8_t block[MSGCONN_KEY_BLOCK_BYTES]) {
    if (StrLen(hex) != MSGCONN_KEY_BLOCK_BYTES * 2)
        return false;
    for (unsigned i = 0; i < MSGCONN_KEY_BLOCK_BYTES; ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        block[i] = (uint8_t)(high << 4 | low);
    }
    return MsgConnKeyBlockIsValid(block);
}

static bool ReadKeyBlock() {
    char16_t hex[SETTING_CHARS];
    OsRegReadProgramString(PROGRAM_KEY, u"KeyBlock", hex, SETTING_CHARS);
    if (!hex[0])
        return false;
    uint8_t block[MSGCONN_KEY_BLOCK_BYTES];
    if (!IMainSettingsParseKeyBlock(hex, block)) {
        LogWrite(LOG_TYPE_ERROR, "The key-agreement block setting is malformed: the built-in block stays in use");
        return false;
    }
    MsgConnSetKeyBlock(block);
    return true;
}

bool MainSettingsApplyKeyBlock() {
    bool set = ReadKeyBlock();
    // The built-in block's private half ships with the stand-in servers: anyone can be the
    // server for a client that uses it.
    if (!memcmp(MsgConnGetKeyBlock(), MSGCONN_KEY_BLOCK_DEFAULT, MSGCONN_KEY_BLOCK_BYTES))
        LogWrite(LOG_TYPE_ERROR,
                 "Warning: the key-agreement block is the built-in one of the stand-in servers, whose private half "
                 "is public; set \"KeyBlock\" for a real deployment");
    return set;
}
