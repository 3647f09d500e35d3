#include "Base/Os/Linux/OsInput.h"

// What each key code gives on the US layout; control keys give their control characters.
static const char16_t s_usKeyChar[] = {
    0, 0, 0, u'\'', u'\\', 0, u',', u'-', u'=', 0x1B,  // Alt Ctrl Shift ' \ Caps , - = Esc
    u'[', 0, u'.', u']', u';', u'/', 0, u'`', 0x08, 0,  // [ NumLock . ] ; / PrintScreen ` Backspace Delete
    0x0D, u' ', 0x09, 0, 0, 0, 0, 0, 0, 0,             // Enter Space Tab End Home Insert PgDn PgUp Down Left
    0, 0,                                                // Right Up
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                  // F1 to F12
    0, 0, 0, 0,                                          // not produced
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9',
    0, 0, 0, 0, 0, 0, 0,                                 // not produced
    u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M',
    u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z',
    u'+', u'.', u'/', u'*',                              // keypad + . / *
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9',  // keypad digits
    0x0D, u'-',                                          // keypad Enter, keypad -
    0, 0, 0, 0, 0,                                       // not produced
    0, 0, 0, 0,                                          // Kana, Kanji, right Alt, right Ctrl
    0,                                                   // any other key
};

constexpr unsigned KEY_CODES = sizeof(s_usKeyChar) / sizeof(s_usKeyChar[0]);
static_assert(KEY_CODES == 117);

char16_t OsInputGetKeyChar(unsigned key) {
    return key < KEY_CODES ? s_usKeyChar[key] : 0;
}
