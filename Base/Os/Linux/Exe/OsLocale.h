#pragma once
// The user's language, code page and country, from the locale the environment names
// (LC_ALL, then LC_MESSAGES or LC_CTYPE, then LANG: "ll_CC.codeset@modifier").

// 0 other, 1 Korean, 2 French, 3 German, 4 Italian, 5 Spanish (also Catalan, Basque and
// Galician), 6 traditional Chinese (TW, HK, MO), 7 simplified Chinese (CN, SG), 8 Japanese,
// 9 Polish, 10 Russian; Chinese of another region is 0.
int OsGetUserLanguage();
// The Windows code page the locale's texts belong to: 1252 1, 949 2, 950 3, 936 4, 932 5,
// 1250 6, 1251 7, others 0. A Unicode locale counts by its language, as a Windows
// system set to it would.
int OsGetAnsiCodePageKind();
// 0 the United States or Canada, 1 Korea, -1 other or unknown.
int OsGetCountryKind();
