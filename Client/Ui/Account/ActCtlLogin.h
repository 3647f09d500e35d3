#pragma once
// The account-name and password control of the log-in dialogs, and the page container that
// holds it as its only page. It remembers the account name and, where a Secret Service
// answers, the password; every copy of a password it makes is wiped once used.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr unsigned ACT_ACCOUNT_CHARS = 64;
constexpr unsigned ACT_PASSWORD_CHARS = 101;
constexpr uint32_t LOGIN_TERRITORIES = 3;  // 3 itself: none chosen

// The typed credentials. Zero-filled before use and wiped after use by whoever holds one.
struct LoginCredentials {
    char16_t account[ACT_ACCOUNT_CHARS];
    char16_t password[ACT_PASSWORD_CHARS];
};
// Wiped so that the compiler cannot drop the store as dead.
void ActCredentialsWipe(LoginCredentials* credentials);
void ActPasswordWipe(char16_t* buffer, unsigned chars);

// Create parameter of the page container and the control.
struct ActCtlLoginCreate {
    const char16_t* accountName;  // null or empty: none
    const char16_t* characterName;
};
// Fills the create parameter from the preferences and the command line.
void ActCtlLoginGetCreate(ActCtlLoginCreate* create);

enum : uint32_t {
    ACT_CTL_LOGIN_STYLE_ACCOUNT_FIXED = 0x1000,  // the account edit stays disabled
    ACT_CTL_LOGIN_STYLE_NO_REMEMBER = 0x4000,    // no remember boxes
};

enum : uint32_t {
    ACT_CTL_LOGIN_CHILD_TXT_ACCOUNT = 0,
    ACT_CTL_LOGIN_CHILD_EDIT_ACCOUNT = 1,
    ACT_CTL_LOGIN_CHILD_REMEMBER = 2,
    ACT_CTL_LOGIN_CHILD_TXT_PASSWORD = 3,
    ACT_CTL_LOGIN_CHILD_EDIT_PASSWORD = 4,
    ACT_CTL_LOGIN_CHILD_REMEMBER_PASS = 5,
    ACT_ACCOUNT_EDIT_CHILD_SUFFIX = 0,  // of the account edit
};

// Control messages of the control (the page container forwards them to its page).
enum : uint32_t {
    ACT_CTL_LOGIN_MSG_GET_CREDENTIALS = 1085,  // wp: LoginCredentials*
    ACT_CTL_LOGIN_MSG_CLEAR = 1086,
    ACT_CTL_LOGIN_MSG_CLEAR_UNSAVED = 1087,
    ACT_CTL_LOGIN_MSG_CAN_LOGIN = 1088,  // wp: out int
    ACT_CTL_LOGIN_MSG_FOCUS_ACCOUNT = 1089,
    ACT_CTL_LOGIN_MSG_FOCUS = 1090,
    ACT_CTL_LOGIN_MSG_SET_TERRITORY = 1091,  // wp: territory
};

enum : uint32_t {
    ACT_CTL_LOGIN_NOTIFY_CAN_LOGIN = 7,  // data: whether the control can log in
    ACT_CTL_LOGIN_NOTIFY_SUBMIT = 8,
};

// Whether typed values can log in. A password is always required: a domain log-in (an
// account name with a backslash) is no exception.
bool ActCtlLoginCanLogin(const char16_t* account, const char16_t* password, bool savedPassword,
                         const char16_t* savedCopy);

// The domain suffix number (0 none, 1 and 3-6) for a log-in territory, text language and
// authentication region; and its text.
unsigned ActCtlAccountSuffix(uint32_t territory, uint32_t language, int32_t authRegion);
const char16_t* ActCtlAccountSuffixText(unsigned suffix);

uint32_t ActCtlLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The page container: its create parameter is an ActCtlLoginCreate*.
uint32_t ActCtlLoginPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
