#pragma once
// Texts built into the program for use before any string file is available (installer,
// download and alert windows, error reports, graphics warnings, network diagnostics). Each
// has a variant per language 0 to 10; a language without its own translation shows the
// English one. The variants are UTF-8 here, converted from their code pages when the tables
// are built, so every variant can be shown whatever the system's code page.

#include <stdint.h>

constexpr unsigned TEXTEMBS = 72;
constexpr unsigned CONST_TXT_EMB_VARIANTS = 11;

struct ConstTxtEmb {
    uint32_t id;
    const char* text[CONST_TXT_EMB_VARIANTS];  // by language: 0 English ... 10 Russian
};

// The variant for the user's language, when the system's code page is that language's;
// English otherwise. The text belongs to the table.
const char* ConstTxtEmbGet(unsigned textEmb);

// The variant of a code-page kind and a user language (OsGetAnsiCodePageKind,
// OsGetUserLanguage), and one variant of a text.
unsigned ConstTxtEmbChooseVariant(int codePageKind, int language);
const char* ConstTxtEmbGetVariant(unsigned textEmb, unsigned variant);
