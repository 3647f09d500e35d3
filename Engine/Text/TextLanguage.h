#pragma once
// Text languages are indices 0 to LANGUAGES - 1; 0-10 and 17 have texts. LANGUAGES also
// stands for any language where a language is matched.

constexpr unsigned LANGUAGES = 18;
constexpr unsigned LANGUAGE_ENGLISH = 0;
