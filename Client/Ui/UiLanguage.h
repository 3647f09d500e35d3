#pragma once
// The interface's two language uses: the text language (use 0), in which every text is
// decoded, and the audio language (use 1), in which voices play. Keeps the language chosen
// for each, decides which may be chosen (validity for the use, the screen, the installed
// territory, the account's home region, game-master rights), applies a choice to the text
// system, the frames, the links, the game and mission clients and the preferences, and
// offers a passing override: texts shown in another language while a key is held or the
// store is open, the choice unchanged.

#include <stdint.h>

enum : unsigned {
    LANGUAGE_USE_TEXT = 0,
    LANGUAGE_USE_AUDIO = 1,
    LANGUAGE_USES = 2,
};
constexpr int32_t UI_LANGUAGES = 18;
constexpr int32_t UI_LANGUAGE_AUDIO_ONLY = 7;

// UiLanguageCheck's reasons for a refusal (0: refused at log-in in territories 5 and 6).
enum : uint32_t {
    UI_LANGUAGE_REFUSED_AUDIO_ONLY = 1,  // language 7 outside the home regions that have it
    UI_LANGUAGE_REFUSED_INVALID = 2,     // not valid for the use
    UI_LANGUAGE_REFUSED_STORE = 3,
    UI_LANGUAGE_REFUSED_REGION = 4,
};

bool UiLanguageIsValid(int32_t language, unsigned use);
bool UiLanguageIsSeven(int32_t language);

// -1 before a language is chosen.
int32_t UiLanguageGet(unsigned use);
int32_t UiLanguageGetEffective(unsigned use);

// reason may be null.
bool UiLanguageCheck(int32_t language, unsigned use, uint32_t* reason);
// The check, then the choice when allowed. A language outside 0-17 (a damaged preference)
// is refused as invalid.
bool UiLanguageTrySet(int32_t language, unsigned use, uint32_t* reason);
// Stops for a language outside 0-17 or a use above 1.
void UiLanguageSet(int32_t language, unsigned use);

// A text language to offer: the preference when allowed, else the first of 0-10 allowed,
// else the user's system language.
int32_t UiLanguageGetAlternate();
// Chooses both languages again after log-in.
void UiLanguageResolve();

// Overrides.
void UiLanguageShowAlternate();  // the alternate-language key went down
void UiLanguageEndAlternate();   // that key went up, or the store closed
void UiLanguageApplyAlternate(); // the store opened
// The store's names for these: the language in effect for a use, the switch to the
// interface's default text language on opening (UiLanguageApplyAlternate) and the return to
// the saved choice on closing, when it is allowed again (UiLanguageEndAlternate).
int32_t UiLanguageGetUse(unsigned use);
void UiLanguageApplyDefault();
void UiLanguageRestoreSaved();
void UiLanguageSetOverride(int32_t primary, int32_t alternate, unsigned use);

// Every language's string files to the text system, fetched through the download.
void UiLanguageRegisterFiles();

// Start-up and tests: both uses unchosen, no override.
void IUiLanguageReset();
