#include "Client/Ui/UiLanguage.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Services/Url.h"
#include "Client/Const/Tool/ConstText.h"
#include "Client/Download/DnApi.h"
#include "Client/Lang/Lang.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiGame.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Base/Os/Linux/Exe/OsLocale.h"

// The frame system's language modes: a choice, an override, and the return to language 0.
constexpr uint32_t FRAME_LANGUAGE_CHOSEN = 0;
constexpr uint32_t FRAME_LANGUAGE_OVERRIDE = 2;
constexpr uint32_t FRAME_LANGUAGE_OVERRIDE_ZERO = 3;
// Languages the start-up and the alternate try in turn.
constexpr int32_t UI_LANGUAGE_TRY_LAST = 10;
// The download flag of a string file the text system asks for.
constexpr uint32_t UI_LANGUAGE_DOWNLOAD_FLAGS = 16;
constexpr uint32_t UI_LANGUAGE_TEXT_BUFFER = 1024;

static int32_t s_chosen[LANGUAGE_USES] = {-1, -1};
static int32_t s_override[LANGUAGE_USES] = {-1, -1};

static void CheckUse(unsigned use) {
    ASSERT_MSG(use < LANGUAGE_USES, "(unsigned)use < LANGUAGE_USES");
}

bool UiLanguageIsValid(int32_t language, unsigned use) {
    if (language < 0 || language >= UI_LANGUAGES)
        return false;
    if (use == LANGUAGE_USE_TEXT)
        return language != UI_LANGUAGE_AUDIO_ONLY;
    return language <= 5 || language == UI_LANGUAGE_AUDIO_ONLY;
}

bool UiLanguageIsSeven(int32_t language) {
    return language == UI_LANGUAGE_AUDIO_ONLY;
}

int32_t UiLanguageGet(unsigned use) {
    CheckUse(use);
    return s_chosen[use];
}

int32_t UiLanguageGetEffective(unsigned use) {
    CheckUse(use);
    return s_override[use] >= 0 ? s_override[use] : s_chosen[use];
}

static bool RestrictedRegion(uint32_t region) {
    return region == 5 || region == 6;
}

bool UiLanguageCheck(int32_t language, unsigned use, uint32_t* reason) {
    uint32_t unused;
    if (!reason)
        reason = &unused;
    *reason = 0;
    if (!UiLanguageIsValid(language, use)) {
        *reason = UI_LANGUAGE_REFUSED_INVALID;
        return false;
    }
    uint32_t state = UiGetState();
    if (state == UI_STATE_PREGAME_LOGIN || state == UI_STATE_NONE) {
        if (!RestrictedRegion(InGetTerritory()))
            return true;
        if (use == LANGUAGE_USE_AUDIO)
            return language == UI_LANGUAGE_AUDIO_ONLY || language == 0;
        return language == UI_LANGUAGE_AUDIO_ONLY;
    }
    if (MissionCliIsGameMaster())
        return true;
    if (state == UI_STATE_STORE && (language >= 11 || language == 6)) {
        *reason = UI_LANGUAGE_REFUSED_STORE;
        return false;
    }
    if (RestrictedRegion(NetGameClientGetHomeRegion())) {
        if (language == UI_LANGUAGE_AUDIO_ONLY || (language == 0 && use == LANGUAGE_USE_AUDIO))
            return true;
        *reason = UI_LANGUAGE_REFUSED_REGION;
        return false;
    }
    if (language == UI_LANGUAGE_AUDIO_ONLY) {
        *reason = UI_LANGUAGE_REFUSED_AUDIO_ONLY;
        return false;
    }
    return true;
}

bool UiLanguageTrySet(int32_t language, unsigned use, uint32_t* reason) {
    // A stored language outside the table is refused here rather than stopping the set.
    if (!UiLanguageCheck(language, use, reason))
        return false;
    UiLanguageSet(language, use);
    return true;
}

static void ApplyText(int32_t language) {
    PrefSetValue(PREF_VALUE_LANGUAGE, (uint32_t)language);
    TextSetLanguage((uint32_t)language);
    NetGameClientSetLanguage((unsigned)language);
    UrlSetLanguage(language);
    MissionCliSetTextLanguage((uint32_t)language);
    FrameSetLanguage((uint32_t)language, FRAME_LANGUAGE_CHOSEN);
}

void UiLanguageSet(int32_t language, unsigned use) {
    ASSERT(language >= 0 && language < UI_LANGUAGES);
    CheckUse(use);
    if (s_chosen[use] == language)
        return;
    s_chosen[use] = language;
    s_override[use] = -1;
    if (use == LANGUAGE_USE_TEXT) {
        ApplyText(language);
    } else {
        MissionCliSetAudioLanguage((uint32_t)language);
        PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, (uint32_t)language);
    }
}

int32_t UiLanguageGetAlternate() {
    int32_t stored = (int32_t)PrefGetValue(PREF_VALUE_LANGUAGE);
    if (UiLanguageCheck(stored, LANGUAGE_USE_TEXT, nullptr))
        return stored;
    for (int32_t language = 0; language <= UI_LANGUAGE_TRY_LAST; ++language)
        if (UiLanguageCheck(language, LANGUAGE_USE_TEXT, nullptr))
            return language;
    return (int32_t)OsGetUserLanguage();
}

void UiLanguageResolve() {
    int32_t text = UiLanguageGetAlternate();
    ASSERT(text >= 0 && text < UI_LANGUAGES);
    if (text != s_chosen[LANGUAGE_USE_TEXT]) {
        s_chosen[LANGUAGE_USE_TEXT] = text;
        s_override[LANGUAGE_USE_TEXT] = -1;
        ApplyText(text);
    }
    int32_t audio = UiLanguageIsValid(text, LANGUAGE_USE_AUDIO) ? text : (int32_t)LangResolveAudio((uint32_t)text);
    ASSERT(audio >= 0 && audio < UI_LANGUAGES);
    if (audio != s_chosen[LANGUAGE_USE_AUDIO]) {
        s_chosen[LANGUAGE_USE_AUDIO] = audio;
        s_override[LANGUAGE_USE_AUDIO] = -1;
        MissionCliSetAudioLanguage((uint32_t)audio);
        PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, (uint32_t)audio);
    }
}

static void OverrideText(int32_t target) {
    s_override[LANGUAGE_USE_TEXT] = target;
    TextSetLanguage((uint32_t)target);
    FrameSetLanguage((uint32_t)target, target == 0 ? FRAME_LANGUAGE_OVERRIDE_ZERO : FRAME_LANGUAGE_OVERRIDE);
}

void UiLanguageShowAlternate() {
    int32_t target = 0;
    if (UiLanguageGetEffective(LANGUAGE_USE_TEXT) == 0) {
        target = UiLanguageGetAlternate();
        if (target == 0)
            return;
    }
    if (UiLanguageCheck(target, LANGUAGE_USE_TEXT, nullptr))
        OverrideText(target);
}

void UiLanguageApplyAlternate() {
    int32_t alternate = UiLanguageGetAlternate();
    UiLanguageSetOverride(alternate, alternate, LANGUAGE_USE_TEXT);
}

int32_t UiLanguageGetUse(unsigned use) {
    return UiLanguageGetEffective(use);
}

void UiLanguageApplyDefault() {
    UiLanguageApplyAlternate();
}

void UiLanguageRestoreSaved() {
    UiLanguageEndAlternate();
}

void UiLanguageSetOverride(int32_t primary, int32_t alternate, unsigned use) {
    ASSERT(primary >= 0 && primary < UI_LANGUAGES);
    ASSERT(alternate >= 0 && alternate < UI_LANGUAGES);
    CheckUse(use);
    int32_t effective = UiLanguageGetEffective(use);
    int32_t target = primary != effective ? primary : alternate;
    if (target == effective || !UiLanguageCheck(target, use, nullptr))
        return;
    if (use == LANGUAGE_USE_TEXT)
        OverrideText(target);
    else
        s_override[use] = target;
}

void UiLanguageEndAlternate() {
    if (s_override[LANGUAGE_USE_TEXT] >= 0 && UiLanguageCheck(s_chosen[LANGUAGE_USE_TEXT], LANGUAGE_USE_TEXT, nullptr)) {
        s_override[LANGUAGE_USE_TEXT] = -1;
        TextSetLanguage((uint32_t)s_chosen[LANGUAGE_USE_TEXT]);
        FrameSetLanguage((uint32_t)s_chosen[LANGUAGE_USE_TEXT], FRAME_LANGUAGE_OVERRIDE);
    }
    if (s_override[LANGUAGE_USE_AUDIO] >= 0 &&
        UiLanguageCheck(s_chosen[LANGUAGE_USE_AUDIO], LANGUAGE_USE_AUDIO, nullptr))
        s_override[LANGUAGE_USE_AUDIO] = -1;
}

static void DownloadStringFile(uint32_t fileId) {
    DownloadRequest(1, &fileId, UI_LANGUAGE_DOWNLOAD_FLAGS);
}

void UiLanguageRegisterFiles() {
    static const uint32_t s_order[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};
    TextSetDownloadFunc(DownloadStringFile, UI_LANGUAGE_TEXT_BUFFER);
    for (uint32_t language : s_order)
        TextSetLanguageFiles(language, CONST_TEXT_FILES, ConstTextGetLanguageFiles(language));
}

void IUiLanguageReset() {
    s_chosen[0] = s_chosen[1] = -1;
    s_override[0] = s_override[1] = -1;
}
