#include "Client/Ui/UiError.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Log.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Account/ActDlgLogin.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <stdio.h>
#include <string.h>

namespace {

struct CodeText {
    uint32_t code;
    uint32_t text;
};

constexpr CodeText s_codeTexts[] = {
    {3, 1262},    {4, 1262},    {10, 1262},   {13, 1262},   {15, 1262},   {16, 1262},   {19, 1262},
    {20, 1262},   {24, 1262},   {40, 1262},   {42, 1262},   {46, 1262},   {48, 1262},   {50, 1262},
    {56, 1262},   {57, 1262},   {72, 1262},   {109, 1262},  {127, 1262},  {241, 1262},  {5, 1258},
    {6, 1255},    {7, 1257},    {9, 1283},    {11, 1265},   {12, 1256},   {17, 1279},   {26, 1264},
    {34, 1302},   {35, 1282},   {41, 1266},   {43, 1267},   {44, 1268},   {45, 1271},   {47, 1281},
    {49, 1263},   {58, 79601},  {93, 1284},   {94, 1299},   {95, 1300},   {102, 1244},  {103, 1243},
    {104, 1246},  {105, 1247},  {107, 1254},  {116, 1288},  {119, 1250},  {120, 1248},  {121, 1249},
    {122, 1251},  {125, 1297},  {126, 1298},  {133, 1245},  {140, 1306},  {141, 1305},  {164, 1259},
    {165, 1260},  {180, 61773}, {181, 41983}, {186, 47358}, {207, 59815}, {223, 81475}, {247, 99707},
    {253, 79604},
};

// Runs of sub-codes whose texts are consecutive ids.
struct SubCodeRun {
    uint32_t first;
    uint32_t last;
    uint32_t text;
};

constexpr SubCodeRun s_storeRuns[] = {
    {1001, 1008, 39379}, {1009, 1021, 39388}, {1022, 1022, 38529}, {1023, 1032, 39401}, {1036, 1049, 39411},
    {1051, 1071, 39425}, {1072, 1072, 40463}, {1073, 1078, 39446}, {1079, 1080, 38534}, {1081, 1082, 39452},
    {1083, 1087, 39372}, {1088, 1089, 39454}, {1090, 1090, 39377}, {1091, 1092, 39456}, {1093, 1093, 39378},
    {1094, 1110, 39458}, {1111, 1111, 39387}, {1112, 1125, 39475}, {1126, 1126, 40833}, {1129, 1129, 78168},
    {1131, 1131, 38529}, {1132, 1132, 77601}, {1133, 1133, 77643}, {1175, 1175, 58887}, {1187, 1187, 68153},
    {1188, 1188, 77602}, {1189, 1189, 81086}, {1190, 1203, 81326}, {1204, 1204, 81088}, {1205, 1238, 81340},
    {1239, 1240, 81089}, {1241, 1252, 81374}, {1253, 1253, 81091}, {1254, 1255, 81386}, {1256, 1257, 81092},
    {1258, 1288, 81388}, {1289, 1289, 81094}, {1290, 1296, 81419}, {1297, 1297, 81095}, {1298, 1322, 81426},
    {1323, 1323, 81096}, {1324, 1338, 81451}, {1339, 1339, 81087}, {1340, 1346, 81466},
};

constexpr CodeText s_permanentTexts[] = {
    {4, 1315},  {5, 1309},  {6, 1308},  {7, 1307},    {16, 1311},   {17, 1312},   {18, 1313},
    {19, 1314}, {20, 81870}, {26, 81875}, {27, 81874}, {29, 88053}, {30, 88053},
};

constexpr CodeText s_hoursTexts[] = {
    {1, 1319},  {2, 1321},  {4, 1322},  {5, 1318},  {6, 1317},    {7, 1316},    {10, 1320},  {12, 1324},
    {13, 1325}, {14, 1326}, {15, 1327}, {16, 1328}, {17, 1329},   {18, 1330},   {19, 1331},  {21, 1333},
    {22, 1334}, {28, 85985}, {29, 88053}, {30, 88053},
};

constexpr uint32_t HOURS_PER_YEAR = 8760;

template <unsigned N>
uint32_t Find(const CodeText (&table)[N], uint32_t key, uint32_t missing) {
    for (const CodeText& entry : table)
        if (entry.code == key)
            return entry.text;
    return missing;
}

uint32_t Word(UiErrorResult result, unsigned offset) {
    uint32_t value = 0;
    if (result.data && offset + sizeof(value) <= result.bytes)
        memcpy(&value, (const uint8_t*)result.data + offset, sizeof(value));
    return value;
}

int16_t Half(UiErrorResult result, unsigned offset) {
    int16_t value = 0;
    if (result.data && offset + sizeof(value) <= result.bytes)
        memcpy(&value, (const uint8_t*)result.data + offset, sizeof(value));
    return value;
}

// A name field: UTF-16 up to its terminator or the record's end, whichever comes first.
void Name(UiErrorResult result, unsigned offset, char16_t* name, unsigned chars) {
    unsigned n = 0;
    while (result.data && n + 1 < chars && offset + 2 * (n + 1) <= result.bytes) {
        char16_t c;
        memcpy(&c, (const uint8_t*)result.data + offset + 2 * n, sizeof(c));
        if (!c)
            break;
        name[n++] = c;
    }
    name[n] = 0;
}

// An account name, unless the player hides it.
void AccountName(UiErrorResult result, unsigned offset, char16_t* name, unsigned chars) {
    if (PrefGetFlag(PREF_FLAG_HIDE_ACCOUNT_NAME)) {
        static const char16_t hidden[] = u"********";
        memcpy(name, hidden, sizeof(hidden));
        return;
    }
    Name(result, offset, name, chars);
}

// Appends a literal run: the string files never hold the location, it is the server's.
void AppendLiteral(TArray<char16_t>* text, const char* literal) {
    ASSERT(text->Count() && (*text)[text->Count() - 1] == TERM_FINAL);
    text->SetCount(text->Count() - 1);
    text->Add(CONCAT_LITERAL);
    for (const char* c = literal; *c; ++c)
        text->Add((char16_t)(uint8_t)*c);
    text->Add(TERM_INTERMEDIATE);
    text->Add(TERM_FINAL);
    ASSERT(TextValidateCoded(text->Ptr()));
}

constexpr unsigned NAME_CHARS = 64;
constexpr unsigned ADDRESS_CHARS = 32;
constexpr uint32_t CODE_GAME_SERVER = 7;
constexpr uint32_t CODE_DISTRICT = 8;

// A result's address block: copied only when it lies wholly inside the record, and present
// only when some byte of it is set.
bool Address(UiErrorResult result, unsigned offset, NetAddr* address) {
    memset(address, 0, sizeof(*address));
    if (!result.data || offset + sizeof(*address) > result.bytes)
        return false;
    memcpy(address, (const uint8_t*)result.data + offset, sizeof(*address));
    return UiErrorAddressIsPresent(address);
}

// The text and, unless the text already names it, the address for the final step.
struct ResultText {
    NetAddr address;
    bool hasAddress = false;
    bool addressUsed = false;
};

void WithAddress(ResultText* out, UiErrorResult result, unsigned offset) {
    out->hasAddress = Address(result, offset, &out->address);
}

const char16_t* AccountText(TArray<char16_t>* text, uint32_t code, UiErrorResult result, ResultText* out) {
    char16_t name[NAME_CHARS];
    switch (code) {
    case CODE_DISTRICT:
        WithAddress(out, result, 236);
        return UiErrorDistrictText(text, (int32_t)Word(result, 260), out->hasAddress ? &out->address : nullptr,
                                   &out->addressUsed);
    case 18:
        return TextBufferSet(text, 1280);
    case 21:
        AccountName(result, 68, name, NAME_CHARS);
        return TextBufferSetArgs(text, 1277, {{TEXT_PARAM_STR1, name}});
    case 32:
        return TextBufferSet(text, 1261);
    case 45:
        return UiErrorSuspensionText(text, Word(result, 344), Word(result, 348));
    case 128:
        return TextBufferSetArgs(text, 81872, {{TEXT_PARAM_CODED1, TextBuildCoded(81862)}});
    case 224:
        return TextBufferSet(text, 81871);
    case 225:
        return TextBufferSetArgs(text, 81873, {{TEXT_PARAM_CODED1, TextBuildCoded(81864)}});
    case 226:
        return TextBufferSet(text, 82873);
    case 227:
        return TextBufferSet(text, 89055);
    case 244:
        AccountName(result, 68, name, NAME_CHARS);
        return TextBufferSetArgs(text, 99708, {{TEXT_PARAM_STR1, name}});
    case 249:
        return TextBufferSet(text, 1272);
    case 250:
        return TextBufferSet(text, 79602);
    case 252:
        return TextBufferSet(text, 79603);
    default:
        WithAddress(out, result, 236);
        return UiErrorTextForCode(text, code);
    }
}

}  // namespace

bool UiErrorAddressIsPresent(const NetAddr* address) {
    if (!address)
        return false;
    const uint8_t* bytes = (const uint8_t*)address;
    for (unsigned i = 0; i < sizeof(*address); ++i)
        if (bytes[i])
            return true;
    return false;
}

const char16_t* UiErrorAddAddress(TArray<char16_t>* text, uint32_t code, const NetAddr* address) {
    char16_t first[ADDRESS_CHARS] = {}, second[ADDRESS_CHARS] = {};
    bool hasFirst = UiErrorAddressIsPresent(address);
    if (hasFirst)
        AddrToString(address, first, ADDRESS_CHARS, ADDR_FORMAT_HOST_PORT);
    // A lost game server: its own address too, when it is another one.
    bool hasSecond = false;
    if (code == CODE_GAME_SERVER) {
        NetAddr server;
        MissionCliGetGameInfo(&server);
        if (UiErrorAddressIsPresent(&server) && (!hasFirst || memcmp(&server, address, sizeof(server)))) {
            AddrToString(&server, hasFirst ? second : first, ADDRESS_CHARS, ADDR_FORMAT_HOST_PORT);
            hasSecond = hasFirst;
            hasFirst = true;
        }
    }
    if (!hasFirst)
        return text->Ptr();
    // The addresses are the server's, never in the string files: literal arguments of the
    // same places.
    TArray<char16_t> inner;
    inner.SetCount(0);
    TextBufferConcatCoded(&inner, text->Ptr());
    if (hasSecond)
        return TextBufferSetArgs(text, 38864,
                                 {{TEXT_PARAM_CODED1, inner.Ptr()}, {TEXT_PARAM_STR2, first}, {TEXT_PARAM_STR3, second}});
    return TextBufferSetArgs(text, 1241, {{TEXT_PARAM_CODED1, inner.Ptr()}, {TEXT_PARAM_STR2, first}});
}

const char16_t* UiErrorDistrictText(TArray<char16_t>* text, int32_t region, const NetAddr* address, bool* addressUsed) {
    const char16_t* regionName = TextBuildCoded(UiDistrictRegionTextId(region));
    TArray<char16_t> name;
    TextBufferConcatCoded(&name, regionName);
    *addressUsed = UiErrorAddressIsPresent(address);
    if (*addressUsed) {
        char16_t formatted[ADDRESS_CHARS];
        AddrToString(address, formatted, ADDRESS_CHARS, ADDR_FORMAT_HOST_PORT);
        return TextBufferSetArgs(text, 1296,
                                 {{TEXT_PARAM_CODED1, name.Ptr()},
                                  {TEXT_PARAM_STR2, formatted},
                                  {TEXT_PARAM_CODED3, TextBuildCoded(17)}});
    }
    return TextBufferSetArgs(text, 1295, {{TEXT_PARAM_CODED1, name.Ptr()}, {TEXT_PARAM_CODED2, TextBuildCoded(17)}});
}

const char16_t* UiErrorTextForCode(TArray<char16_t>* text, uint32_t code) {
    switch (code) {
    case 128:
        return TextBufferSetArgs(text, 81872, {{TEXT_PARAM_CODED1, TextBuildCoded(81862)}});
    case 167:
        return TextBufferSetArgs(text, 31413, {{TEXT_PARAM_CODED1, TextBuildCoded(31412)}});
    default:
        return TextBufferSet(text, Find(s_codeTexts, code, 1272));
    }
}

const char16_t* UiErrorSuspensionText(TArray<char16_t>* text, uint32_t minutes, uint32_t type) {
    if (!minutes)
        return TextBufferSet(text, 1271);
    // In 64 bits: the server's minutes may be near the top of the word.
    uint64_t hours = ((uint64_t)minutes + 59) / 60;
    if (hours >= HOURS_PER_YEAR)
        return TextBufferSet(text, Find(s_permanentTexts, type, 1310));
    if (type == 25)
        return TextBufferSetArgs(text, 79423,
                                 {{TEXT_PARAM_CODED1, TextBuildCoded(81877)}, {TEXT_PARAM_NUM1, (uint32_t)hours}});
    return TextBufferSetArgs(text, Find(s_hoursTexts, type, 1323), {{TEXT_PARAM_NUM1, (uint32_t)hours}});
}

uint32_t UiErrorStoreSubCodeText(uint32_t subCode) {
    for (const SubCodeRun& run : s_storeRuns)
        if (subCode >= run.first && subCode <= run.last)
            return run.text + (subCode - run.first);
    return 0;
}

const char16_t* UiErrorStoreText(TArray<char16_t>* text, uint32_t code, uint32_t subCode, uint32_t* shownCode) {
    *shownCode = code;
    switch (code) {
    case 173:
        return TextBufferSet(text, 40825);
    case 174:
        return TextBufferSet(text, 41252);
    case 175:
    case 179:
        if (uint32_t id = UiErrorStoreSubCodeText(subCode)) {
            *shownCode = code * 10000 + subCode;
            return TextBufferSet(text, id);
        }
        return UiErrorTextForCode(text, code);
    default:
        return UiErrorTextForCode(text, code);
    }
}

namespace {

const char16_t* ResultTextByKind(TArray<char16_t>* text, uint32_t kind, UiErrorResult result, uint32_t code,
                                 ResultText* out, uint32_t* shownCode) {
    char16_t name[NAME_CHARS];
    switch (kind) {
    case 13:
        if (code == 22) {
            Name(result, 24, name, NAME_CHARS);
            return TextBufferSetArgs(text, 1270, {{TEXT_PARAM_STR1, name}});
        }
        WithAddress(out, result, 152);
        return UiErrorTextForCode(text, code);
    case 14: {
        AccountText(text, code, result, out);
        // Where the server failed, for support to find it.
        int16_t a = Half(result, 264);
        if (a) {
            char location[64];
            snprintf(location, sizeof(location), "\n\n[%d:%u:%u:%d]", a, (unsigned)(uint16_t)Half(result, 266),
                     (unsigned)(uint16_t)Half(result, 268), Half(result, 270));
            AppendLiteral(text, location);
        }
        return text->Ptr();
    }
    case 16:
        if (code == 22) {
            Name(result, 132, name, NAME_CHARS);
            return TextBufferSetArgs(text, 1270, {{TEXT_PARAM_STR1, name}});
        }
        if (code == 70)
            return TextBufferSet(text, 1252);
        return UiErrorTextForCode(text, code);
    case 18:
        Name(result, 4, name, NAME_CHARS);
        if (code == 21)
            return TextBufferSetArgs(text, 1277, {{TEXT_PARAM_STR1, name}});
        if (code == 67)
            return TextBufferSetArgs(text, 1278, {{TEXT_PARAM_STR1, name}});
        if (code == 68)
            return TextBufferSet(text, 1269);
        return UiErrorTextForCode(text, code);
    case 22:
    case 209:
        WithAddress(out, result, 4);
        return UiErrorTextForCode(text, code);
    case 29:
        WithAddress(out, result, 56);
        if (code == 19)
            return TextBufferSet(text, Word(result, 12) ? 1290 : 1289);
        if (code == 33)
            return TextBufferSet(text, 1291);
        return UiErrorTextForCode(text, code);
    case 30:
        WithAddress(out, result, 12);
        return UiErrorTextForCode(text, code);
    case 35:
        WithAddress(out, result, 60);
        if (code == CODE_DISTRICT)
            return UiErrorDistrictText(text, NetGameClientGetHomeRegion(), out->hasAddress ? &out->address : nullptr,
                                       &out->addressUsed);
        return UiErrorTextForCode(text, code);
    case 37:
    case 203: {
        Name(result, 4, name, NAME_CHARS);
        uint32_t id = 0;
        switch (code) {
        case 25: id = 1273; break;
        case 29: id = 1274; break;
        case 31: id = 1275; break;
        case 232: id = kind == 203 ? 88054 : 0; break;
        case 235: id = kind == 203 ? 87738 : 0; break;
        default: break;
        }
        if (id)
            return TextBufferSetArgs(text, id, {{TEXT_PARAM_STR1, name}});
        return UiErrorTextForCode(text, code);
    }
    case 55:
    case 59:
        return UiErrorStoreText(text, code, Word(result, 4), shownCode);
    default:
        return UiErrorTextForCode(text, code);
    }
}

}  // namespace

const char16_t* UiErrorTextForResult(TArray<char16_t>* text, uint32_t kind, UiErrorResult result, uint32_t* code) {
    ASSERT(code);
    *code = Word(result, 0);
    ResultText out;
    uint32_t resultCode = *code;
    ResultTextByKind(text, kind, result, resultCode, &out, code);
    return UiErrorAddAddress(text, resultCode, out.hasAddress && !out.addressUsed ? &out.address : nullptr);
}

const char16_t* UiErrorShownText(TArray<char16_t>* shown, const char16_t* text, uint32_t code) {
    if (code == 104) {
        shown->SetCount(0);
        return TextBufferConcatCoded(shown, text);
    }
    char16_t number[16];
    char digits[16];
    snprintf(digits, sizeof(digits), "%03u", code);
    unsigned i = 0;
    for (; digits[i]; ++i)
        number[i] = (char16_t)digits[i];
    number[i] = 0;
    return TextBufferSetArgs(shown, 1240, {{TEXT_PARAM_CODED1, text}, {TEXT_PARAM_STR2, number}});
}

constexpr uint32_t ERROR_CHILD_BOX = 0;
constexpr uint32_t TEXT_OK = 23;
constexpr uint32_t ERROR_FRAME_STYLE = 160;
// The built-in links a text may carry, by link number from 1.
constexpr unsigned s_linkUrls[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};

uint32_t UiErrorMsgBoxStyle(uint32_t frameStyle) {
    bool modal = frameStyle & UI_ERROR_STYLE_MODAL;
    bool link = frameStyle & UI_ERROR_STYLE_LINK;
    if (modal)
        return link ? 0x508000 : 0x588000;
    return link ? 0x108000 : 0x188000;
}

// A choice box's answer: its first (button 5) or second (button 2) button.
static bool IsChoiceAnswer(const FrameNotification& n) {
    return n.childCode == ERROR_CHILD_BOX && (n.code == DLG_MSG_NOTIFY_BTN5 || n.code == DLG_MSG_NOTIFY_BTN2);
}

// Tells the parent the outcome, then the frame goes (unless the parent's answer took it).
static void NotifyAndGo(uint32_t frame, uint32_t code) {
    FrameNotify(frame, code, 0, 0);
    if (FrameIsValid(frame))
        FrameDestroy(frame);
}

uint32_t UiErrorDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const char16_t* text = *(const char16_t* const*)wparam;
        if (text && !TextValidateCoded(text))
            text = nullptr;
        uint32_t box = FrameCreate(hdr.frameId, UiErrorMsgBoxStyle(hdr.style), ERROR_CHILD_BOX, UiDlgMsgProc,
                                   (uintptr_t)text, nullptr);
        FrameSubclass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(TEXT_OK), 0);
        break;
    }
    case FRAME_MSG_ACTIVATE:
        if (wparam)
            if (uint32_t box = FrameGetChild(hdr.frameId, ERROR_CHILD_BOX))
                FrameBringToFront(box);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode != ERROR_CHILD_BOX)
            break;
        if (n.code == DLG_MSG_NOTIFY_TEXT) {
            if (n.data >= 1 && n.data <= sizeof(s_linkUrls) / sizeof(s_linkUrls[0]))
                UiOpenUrlById(s_linkUrls[n.data - 1]);
        } else if (n.code == DLG_MSG_NOTIFY_BTN5) {
            NotifyAndGo(hdr.frameId, UI_ERROR_NOTIFY_OK);
        }
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiErrorCreate(uint32_t parentId, uint32_t childCode, const char16_t* codedText, bool hasLink, bool modal) {
    uint32_t style = ERROR_FRAME_STYLE | (hasLink ? UI_ERROR_STYLE_LINK : 0) | (modal ? UI_ERROR_STYLE_MODAL : 0);
    return FrameCreate(parentId, style, childCode, UiErrorDlgProc, (uintptr_t)codedText, nullptr);
}

constexpr uint32_t TEXT_NO = 24;
constexpr uint32_t QUESTION_BOX_STYLE = 0x49000;
constexpr uint32_t CODE_QUESTION = 104;
constexpr uint32_t CODE_MODAL = 227;

uint32_t UiErrorCreateChoiceBox(uint32_t parentId, uint32_t childCode, const char16_t* codedText, uint32_t yesTextId,
                                uint32_t noTextId) {
    if (codedText && !TextValidateCoded(codedText))
        codedText = nullptr;
    uint32_t box = FrameCreate(parentId, QUESTION_BOX_STYLE, childCode, UiDlgMsgProc, (uintptr_t)codedText, nullptr);
    FrameSubclass(box, UiCtlDlgProc, 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN5_TEXT, (uintptr_t)TextBuildCoded(yesTextId), 0);
    FrameSendMessage(box, DLG_MSG_MSG_SET_BTN2_TEXT, (uintptr_t)TextBuildCoded(noTextId), 0);
    return box;
}

uint32_t UiErrorQuestionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        UiErrorCreateChoiceBox(hdr.frameId, ERROR_CHILD_BOX, *(const char16_t* const*)wparam, TEXT_OK, TEXT_NO);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (IsChoiceAnswer(n))
            NotifyAndGo(hdr.frameId, n.code == DLG_MSG_NOTIFY_BTN5 ? 8 : 7);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

namespace {

constexpr uint32_t CODE_UPDATE = 58;
constexpr uint32_t TEXT_UPDATE = 79557;
constexpr uint32_t CODE_REAUTH = 14;
constexpr uint32_t REAUTH_FRAME_STYLE = 128;
constexpr uint32_t REAUTH_PANEL_STYLE = 48;

void QuitProgram() {
    EventQuit();
}

bool (*s_startUpdate)() = OsPatchRestart;
void (*s_quit)() = QuitProgram;

// Hosts the account's re-authentication panel and passes on its outcome with the numbers
// swapped (its 7 is the parent's 8 and its 8 the parent's 7), then goes.
uint32_t ReauthFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        uint32_t panel = FrameCreate(hdr.frameId, REAUTH_PANEL_STYLE, ERROR_CHILD_BOX, AccountReauthFrameProc, 0, nullptr);
        FrameSubclass(panel, UiCtlDlgProc, 0);
        break;
    }
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == ERROR_CHILD_BOX && (n.code == 7 || n.code == 8))
            NotifyAndGo(hdr.frameId, n.code == 7 ? 8 : 7);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

void IUiErrorSetUpdateHooks(bool (*startUpdate)(), void (*quit)()) {
    s_startUpdate = startUpdate ? startUpdate : OsPatchRestart;
    s_quit = quit ? quit : QuitProgram;
}

// The program is out of date: one choice starts the update (and the program ends once it has
// started), the other dismisses the box. An update that does not start dismisses it too, so
// the screen is never left under a box that does nothing.
uint32_t UiErrorUpdateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        UiErrorCreateChoiceBox(hdr.frameId, ERROR_CHILD_BOX, *(const char16_t* const*)wparam, TEXT_UPDATE, TEXT_NO);
        break;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (!IsChoiceAnswer(n))
            break;
        if (n.code == DLG_MSG_NOTIFY_BTN5) {
            if (s_startUpdate()) {
                s_quit();
                break;
            }
            LogWrite(LOG_TYPE_ERROR, "The program's update could not be started");
        }
        NotifyAndGo(hdr.frameId, UI_ERROR_NOTIFY_OK);
        break;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiErrorCreateReauth(uint32_t parentId, uint32_t childCode) {
    return FrameCreate(parentId, REAUTH_FRAME_STYLE, childCode, ReauthFrameProc, 0, nullptr);
}

uint32_t UiErrorShow(uint32_t parentId, uint32_t childCode, const char16_t* text, uint32_t code) {
    if (code == CODE_REAUTH)
        return UiErrorCreateReauth(parentId, childCode);
    if (code == CODE_QUESTION)
        return FrameCreate(parentId, ERROR_FRAME_STYLE, childCode, UiErrorQuestionProc, (uintptr_t)text, nullptr);
    TArray<char16_t> shown;
    UiErrorShownText(&shown, text, code);
    if (code == CODE_UPDATE)
        return FrameCreate(parentId, ERROR_FRAME_STYLE, childCode, UiErrorUpdateProc, (uintptr_t)shown.Ptr(), nullptr);
    return UiErrorCreate(parentId, childCode, shown.Ptr(), false, code == CODE_MODAL);
}

uint32_t UiErrorCreateForCode(uint32_t parentId, uint32_t childCode, uint32_t code) {
    TArray<char16_t> text;
    UiErrorTextForCode(&text, code);
    return UiErrorShow(parentId, childCode, text.Ptr(), code);
}

uint32_t UiErrorCreateFromResult(uint32_t parentId, uint32_t childCode, uint32_t kind, UiErrorResult result) {
    TArray<char16_t> text;
    uint32_t code = 0;
    UiErrorTextForResult(&text, kind, result, &code);
    return UiErrorShow(parentId, childCode, text.Ptr(), code);
}
