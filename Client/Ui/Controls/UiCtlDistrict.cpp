#include "Client/Ui/Controls/UiCtlDistrict.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Lang/Lang.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmDistrict.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t REGION_NONE = UI_DISTRICT_REGIONS;
// The client data kind of maps whose players are sent to international districts first.
constexpr uint32_t MAP_KIND_INTERNATIONAL_PREFERRED = 19;
constexpr int32_t TERRITORY_NONE = UI_DISTRICT_TERRITORY_NONE;
// The order in which other territories are offered.
const int32_t OTHER_TERRITORIES[] = {0, 2, 1, 4, 3, 6, 5, UI_DISTRICT_TERRITORY_INTERNATIONAL};
const int32_t DIALOG_REGIONS[] = {0, 4, 3, 1, 2, UI_DISTRICT_REGION_INTERNATIONAL};

bool MayUse(int32_t homeTerritory, int32_t territory) {
    return GmDistrictRegionMatches(homeTerritory, territory);
}

// The languages a territory's districts run in, as the game library lists them (a territory
// of one fixed language lists language 0 and is named by its fixed one).
std::vector<int32_t> TerritoryLanguages(int32_t territory) {
    unsigned count = 0;
    const unsigned* languages = GmDistrictLanguages(territory, &count);
    return std::vector<int32_t>(languages, languages + count);
}

int32_t ValidLanguage(int32_t territory, int32_t language) {
    return language < 0 ? 0 : (int32_t)GmDistrictValidLanguage(territory, (unsigned)language);
}

}  // namespace

bool operator==(const UiDistrict& a, const UiDistrict& b) {
    return a.mission == b.mission && a.territory == b.territory && a.language == b.language &&
           a.instance == b.instance;
}

int32_t UiCtlDistrictRegionOf(int32_t territory) {
    switch (territory) {
        case 0: return 0;
        case 1:
        case 3:
        case 4: return 3;
        case 2: return 4;
        case 5: return 2;
        case 6: return 1;
        case UI_DISTRICT_TERRITORY_INTERNATIONAL: return UI_DISTRICT_REGION_INTERNATIONAL;
        case TERRITORY_NONE: return REGION_NONE;
        default:
            LogWrite(LOG_TYPE_ERROR, "District territory %d is outside the region table; taken as none", territory);
            return REGION_NONE;
    }
}

int32_t UiCtlDistrictTerritoryOf(int32_t region, int32_t language) {
    switch (region) {
        case 0: return 0;
        case 1: return 6;
        case 2: return 5;
        case 3: return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : TERRITORY_NONE;
        case 4: return 2;
        case UI_DISTRICT_REGION_INTERNATIONAL: return UI_DISTRICT_TERRITORY_INTERNATIONAL;
        default: return TERRITORY_NONE;
    }
}

int32_t UiCtlDistrictFixedLanguage(int32_t territory, int32_t language) {
    switch (territory) {
        case 1: return 1;
        case 3: return 6;
        case 4: return 8;
        case 5:
        case 6: return 7;
        default: return language;
    }
}

uint32_t UiCtlDistrictRegionTextId(int32_t region) {
    switch (region) {
        case 0: return 68161;
        case 1:
        case 2:
        case 3: return 68162;
        case 4: return 68163;
        case UI_DISTRICT_REGION_INTERNATIONAL: return 68164;
        default: return 3;
    }
}

uint32_t UiCtlDistrictCode(int32_t territory, int32_t language, uint32_t kind, int32_t number) {
    return ((uint32_t)(uint8_t)territory << 24) | ((uint32_t)(uint8_t)language << 16) | ((kind & 0xF) << 12) |
           ((uint32_t)number & UI_DISTRICT_NUMBER_MAX);
}

UiDistrictEntryFields UiCtlDistrictDecode(uint32_t code) {
    return {(int8_t)(code >> 24), (int8_t)(code >> 16), (code >> 12) & 0xF, (int32_t)(code & UI_DISTRICT_NUMBER_MAX)};
}

uint32_t UiCtlDistrictNumberCount(const UiDistrictListInput& input, int32_t language) {
    if (!input.countsKnown || language < 0 || language >= UI_DISTRICT_LANGUAGE_NONE)
        return 1;
    return std::max<uint32_t>(1, input.counts[language]);
}

std::vector<uint32_t> UiCtlDistrictEntries(const UiDistrictListInput& input) {
    std::vector<uint32_t> codes;
    const UiDistrict& current = input.current;
    const UiDistrict& shown = input.shown;
    codes.push_back(UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_BEST, 0));
    int32_t count = (int32_t)UiCtlDistrictNumberCount(input, current.language);
    for (int32_t n = 1; n <= count; ++n)
        codes.push_back(UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_NUMBER, n));
    // A number the counts do not know of yet (or one too large to code) is still the player's.
    if (current.instance > count && current.instance <= UI_DISTRICT_NUMBER_MAX)
        codes.push_back(
            UiCtlDistrictCode(current.territory, current.language, UI_DISTRICT_ENTRY_NUMBER, current.instance));

    bool shownDiffers = shown.territory != current.territory || shown.language != current.language ||
                        (shown.instance > count && shown.instance != current.instance);
    if (shownDiffers && shown.mission != UI_DISTRICT_MISSION_NONE && shown.instance >= 0 &&
        shown.instance <= UI_DISTRICT_NUMBER_MAX)
        codes.push_back(UiCtlDistrictCode(shown.territory, shown.language,
                                          shown.instance ? UI_DISTRICT_ENTRY_NUMBER : UI_DISTRICT_ENTRY_BEST,
                                          shown.instance));

    for (int32_t language : TerritoryLanguages(current.territory))
        if (language != current.language && (language == 0 || language == input.textLanguage))
            codes.push_back(UiCtlDistrictCode(current.territory, language, UI_DISTRICT_ENTRY_BEST, 0));

    bool mayInternational = MayUse(input.homeTerritory, UI_DISTRICT_TERRITORY_INTERNATIONAL);
    if (input.outpostMap && mayInternational)
        return codes;
    bool found = false;
    for (int32_t territory : OTHER_TERRITORIES) {
        if (!MayUse(input.homeTerritory, territory))
            continue;
        std::vector<int32_t> languages = TerritoryLanguages(territory);
        bool otherLanguage = std::any_of(languages.begin(), languages.end(),
                                         [&](int32_t language) { return language != current.language; });
        if (territory != current.territory || otherLanguage) {
            found = true;
            break;
        }
    }
    if (!found)
        return codes;
    if (current.territory == UI_DISTRICT_TERRITORY_INTERNATIONAL) {
        int32_t territory = input.lastTerritory, language = input.lastLanguage;
        bool usable = territory >= 0 && territory < TERRITORY_NONE && language >= 0 && language < 11 &&
                      MayUse(input.homeTerritory, territory) && ValidLanguage(territory, language) == language;
        if (!usable) {
            territory = input.homeTerritory;
            language = ValidLanguage(territory, input.textLanguage);
        }
        codes.push_back(UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_BEST, 0));
    } else if (mayInternational) {
        int32_t language = ValidLanguage(UI_DISTRICT_TERRITORY_INTERNATIONAL, 0);
        codes.push_back(UiCtlDistrictCode(UI_DISTRICT_TERRITORY_INTERNATIONAL, language, UI_DISTRICT_ENTRY_BEST, 0));
    }
    codes.push_back(UI_DISTRICT_ENTRY_DIALOG_CODE);
    return codes;
}

UiDistrict UiCtlDistrictAdjust(const UiDistrict& choice, bool countsKnown, uint32_t languageCount) {
    UiDistrict adjusted = choice;
    if (countsKnown && languageCount == 0)
        adjusted.instance = 0;
    return adjusted;
}

std::vector<int32_t> UiCtlDistrictDialogRegions(int32_t homeTerritory) {
    bool usable[UI_DISTRICT_REGIONS] = {};
    for (int32_t territory = TERRITORY_NONE - 1; territory >= 0; --territory)
        if (MayUse(homeTerritory, territory))
            usable[UiCtlDistrictRegionOf(territory)] = true;
    usable[UI_DISTRICT_REGION_INTERNATIONAL] = MayUse(homeTerritory, UI_DISTRICT_TERRITORY_INTERNATIONAL);
    std::vector<int32_t> regions;
    for (int32_t region : DIALOG_REGIONS)
        if (usable[region])
            regions.push_back(region);
    return regions;
}

std::vector<int32_t> UiCtlDistrictDialogLanguages(int32_t region, int32_t homeTerritory) {
    if (region == UI_DISTRICT_REGION_INTERNATIONAL)
        return {0};
    std::vector<int32_t> languages;
    for (int32_t territory = 0; territory < TERRITORY_NONE; ++territory) {
        if (UiCtlDistrictRegionOf(territory) != region || !MayUse(homeTerritory, territory))
            continue;
        int32_t fixed = UiCtlDistrictFixedLanguage(territory, -1);
        for (int32_t language : fixed >= 0 ? std::vector<int32_t>{fixed} : TerritoryLanguages(territory))
            if (std::find(languages.begin(), languages.end(), language) == languages.end())
                languages.push_back(language);
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

// The control's window.

namespace {

constexpr uint32_t STYLE_LIST = 0x300;
constexpr uint32_t STYLE_CONFIRM = 0x254000;
constexpr float LIST_MAX_HEIGHT = 150;
constexpr uint32_t TEXT_ENTRY = 68159;
constexpr uint32_t TEXT_DISTRICT = 68160;
constexpr uint32_t TEXT_BEST = 68155;
constexpr uint32_t TEXT_NUMBER = 68157;
constexpr uint32_t TEXT_OTHER = 68165;
constexpr uint32_t TEXT_CONFIRM = 1144;
constexpr uint32_t TEXT_YES = 25;
constexpr uint32_t TEXT_NO = 26;

std::u16string DistrictName(int32_t territory, int32_t language) {
    int32_t region = UiCtlDistrictRegionOf(territory);
    uint32_t regionText = UiCtlDistrictRegionTextId(region);
    if (region == UI_DISTRICT_REGION_INTERNATIONAL)
        return TextBuildCoded(regionText);
    std::u16string regionName = TextBuildCoded(regionText);
    std::u16string languageName =
        TextBuildCoded(LangGetNameId((uint32_t)UiCtlDistrictFixedLanguage(territory, language)));
    return TextBuildCodedArgs(TEXT_DISTRICT,
                              {{TEXT_PARAM_CODED1, regionName.c_str()}, {TEXT_PARAM_CODED2, languageName.c_str()}});
}

std::u16string EntryText(uint32_t code) {
    if (code == UI_DISTRICT_ENTRY_DIALOG_CODE)
        return TextBuildCoded(TEXT_OTHER);
    UiDistrictEntryFields f = UiCtlDistrictDecode(code);
    std::u16string name = DistrictName(f.territory, f.language);
    std::u16string which = f.kind == UI_DISTRICT_ENTRY_NUMBER
                               ? std::u16string(TextBuildCodedArgs(TEXT_NUMBER, {{TEXT_PARAM_NUM1, f.number}}))
                               : std::u16string(TextBuildCoded(TEXT_BEST));
    return TextBuildCodedArgs(TEXT_ENTRY, {{TEXT_PARAM_CODED1, name.c_str()}, {TEXT_PARAM_CODED2, which.c_str()}});
}

bool SameEntry(uint32_t a, uint32_t b) {
    UiDistrictEntryFields x = UiCtlDistrictDecode(a), y = UiCtlDistrictDecode(b);
    if (x.kind == UI_DISTRICT_ENTRY_DIALOG || y.kind == UI_DISTRICT_ENTRY_DIALOG)
        return a == b;
    bool numbered = x.kind == UI_DISTRICT_ENTRY_NUMBER;
    if (numbered != (y.kind == UI_DISTRICT_ENTRY_NUMBER))
        return false;
    return x.territory == y.territory && x.language == y.language && (!numbered || x.number == y.number);
}

class CDistrictCtl : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CDistrictCtl* ctl = static_cast<CDistrictCtl*>(UiCtlInstanceGet(hdr));
        *result = 0;
        (void)lparam;
        switch (hdr.msgId) {
            case UI_CTL_DISTRICT_MSG_SET_CURRENT: ctl->SetCurrent(*(const UiDistrict*)wparam); return true;
            case UI_MSG_DISTRICT_COUNTS: ctl->OnCounts(*(const UiDistrictCountsMsg*)wparam); return true;
            case UI_MSG_PARTY_BATTLE_START:
                if (wparam && *(const uint32_t*)wparam)
                    return true;
                [[fallthrough]];
            case UI_MSG_PARTY_STATE:
            case UI_MSG_UI_STATE_CHANGED:
                ctl->SetWait(UI_CTL_DISTRICT_WAIT_TRAVEL, false);
                ctl->Show(ctl->m_current);
                return true;
            default: return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
        uint32_t list = FrameCreate(frame, STYLE_LIST, UI_CTL_DISTRICT_CHILD_LIST, UiCtlDropListProc, 0, nullptr);
        CtlDropListSetMaxHeight(list, LIST_MAX_HEIGHT);
        for (uint32_t msg : {(uint32_t)UI_MSG_PARTY_STATE, (uint32_t)UI_MSG_PARTY_BATTLE_START,
                             (uint32_t)UI_MSG_DISTRICT_COUNTS, (uint32_t)UI_MSG_UI_STATE_CHANGED})
            FrameRegisterMessage(frame, msg);
        UpdateEnabled();
    }

    void OnFrameEnable(uintptr_t) override { UpdateEnabled(); }

    // The list at the top-left at its own size, or across the whole width with the fill style.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        FrameMarginsParams params = {0, 0, 0, {}, {}};
        if (FrameTestStyles(ThisFrame(), UI_CTL_DISTRICT_STYLE_FILL)) {
            params.inputMask = FrameMarginsParams::INPUT_WIDTH;
            params.width = msg.clientWidth;
        }
        FrameSetMargins(List(), FrameMargins::LEFT | FrameMargins::TOP, &margins, &params);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = {msg.width, FrameMeasure(List(), {msg.width, msg.height}).y};
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.childCode == UI_CTL_DISTRICT_CHILD_LIST) {
            if (n.code == CTL_DROP_LIST_NOTIFY_OPENED)
                OnListOpened();
            else if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                OnChosen();
        } else if (n.childCode == UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG) {
            if (n.code == UI_DISTRICT_DIALOG_NOTIFY_OK) {
                SetWait(UI_CTL_DISTRICT_WAIT_DIALOG, false);
                UiDistrict chosen = *(const UiDistrict*)n.data;
                Show(chosen);
                if (FrameTestStyles(ThisFrame(), UI_CTL_DISTRICT_STYLE_TRAVEL))
                    Travel(chosen);
                else
                    Choose(chosen);
            } else if (n.code == UI_DISTRICT_DIALOG_NOTIFY_CANCEL) {
                SetWait(UI_CTL_DISTRICT_WAIT_DIALOG, false);
                Show(m_current);
            } else if (n.code == UI_DISTRICT_DIALOG_NOTIFY_CHANGED) {
                Show(*(const UiDistrict*)n.data);
            }
        } else if (n.childCode == UI_CTL_DISTRICT_CHILD_CONFIRM) {
            if (n.code == DLG_MSG_NOTIFY_BTN6) {
                SetWait(UI_CTL_DISTRICT_WAIT_CONFIRM, false);
                Travel(m_shown);
            } else if (n.code == DLG_MSG_NOTIFY_BTN4) {
                SetWait(UI_CTL_DISTRICT_WAIT_CONFIRM, false);
                Show(m_current);
            }
        }
    }

private:
    uint32_t List() { return FrameGetChild(ThisFrame(), UI_CTL_DISTRICT_CHILD_LIST); }
    uint32_t Kind() { return UiDistrictCountsTravelKind(m_current.mission); }

    UiDistrictListInput Input() {
        UiDistrictListInput input = {};
        input.current = m_current;
        input.shown = m_shown;
        uint32_t kind = Kind();
        input.countsKnown = UiDistrictCountsGetStatus(m_current.mission, kind) != UI_DISTRICT_STATUS_NONE;
        for (uint32_t language = 0; language < UI_DISTRICT_LANGUAGES; ++language)
            input.counts[language] = input.countsKnown ? UiDistrictCountsGet(m_current.mission, kind, language) : 0;
        input.homeTerritory = (int32_t)NetGameClientGetHomeRegion();
        input.textLanguage = UiLanguageGet(0);
        // The map comes from the server: one the game does not know has no kind.
        const ConstMissionClientData* row = ConstMissionFindClientData(m_current.mission);
        input.outpostMap = row && row->type == MAP_KIND_INTERNATIONAL_PREFERRED;
        // Only an international district offers the last one outside it. Checked by the list:
        // stored preferences may hold anything.
        input.lastTerritory = UI_DISTRICT_TERRITORY_NONE;
        input.lastLanguage = UI_DISTRICT_LANGUAGE_NONE;
        if (m_current.territory == UI_DISTRICT_TERRITORY_INTERNATIONAL) {
            input.lastTerritory = (int32_t)PrefGetValue(PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_TERRITORY);
            input.lastLanguage = (int32_t)PrefGetValue(PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_LANGUAGE);
        }
        return input;
    }

    void SetCurrent(const UiDistrict& district) {
        if (district == m_current)
            return;
        m_current = district;
        m_shown = district;
        FrameSendMessage(List(), CTL_DROP_LIST_MSG_CLOSE, 0, 0);
        Fill();
    }

    void Show(const UiDistrict& district) {
        m_shown = district;
        Fill(false);
    }

    // keepSelection: a refill for new counts keeps the entry the player looks at; otherwise
    // the shown district's entry is selected.
    void Fill(bool keepSelection = false) {
        uint32_t list = List();
        uint32_t remembered = UiCtlDistrictCode(0, 0, UI_DISTRICT_ENTRY_NONE, 0);
        int32_t selection = CtlDropListGetSelection(list);
        if (keepSelection && selection >= 0)
            remembered = (uint32_t)CtlDropListGetItemData(list, (uint32_t)selection);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        if (m_current.mission == UI_DISTRICT_MISSION_NONE)
            return;
        m_codes = UiCtlDistrictEntries(Input());
        for (uint32_t code : m_codes)
            CtlDropListAddItem(list, EntryText(code).c_str(), (int32_t)code);
        uint32_t shownCode = UiCtlDistrictCode(m_shown.territory, m_shown.language,
                                               m_shown.instance > 0 ? UI_DISTRICT_ENTRY_NUMBER : UI_DISTRICT_ENTRY_BEST,
                                               m_shown.instance > 0 ? m_shown.instance : 0);
        int32_t found = -1;
        for (uint32_t pass = 0; pass < 2 && found < 0; ++pass) {
            uint32_t wanted = pass == 0 ? remembered : shownCode;
            if (pass == 0 && UiCtlDistrictDecode(wanted).kind == UI_DISTRICT_ENTRY_NONE)
                continue;
            for (uint32_t i = 0; i < m_codes.size() && found < 0; ++i)
                if (SameEntry(m_codes[i], wanted))
                    found = (int32_t)i;
        }
        if (found < 0) {
            // The shown district is always listed; a shown district without a map falls back to the best.
            LogWrite(LOG_TYPE_ERROR, "District list without the shown district's entry");
            found = 0;
        }
        FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, (uintptr_t)found, 0);
    }

    void OnListOpened() {
        uint32_t list = List();
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLOSE, 0, 0);
        uint32_t kind = Kind();
        if (UiDistrictCountsGetStatus(m_current.mission, kind) != UI_DISTRICT_STATUS_FRESH) {
            UiDistrictCountsRequest(m_current.mission, kind);
            SetWait(UI_CTL_DISTRICT_WAIT_COUNTS, true);
            return;
        }
        Fill(true);
        CtlDropListOpen(list);
    }

    void OnCounts(const UiDistrictCountsMsg& msg) {
        if (!(m_wait & UI_CTL_DISTRICT_WAIT_COUNTS) || msg.map != m_current.mission || msg.kind != Kind())
            return;
        SetWait(UI_CTL_DISTRICT_WAIT_COUNTS, false);
        Fill(true);
        CtlDropListOpen(List());
    }

    void OnChosen() {
        int32_t index = CtlDropListGetSelection(List());
        if (index < 0 || (uint32_t)index >= m_codes.size())
            return;
        uint32_t code = m_codes[(uint32_t)index];
        UiDistrictEntryFields f = UiCtlDistrictDecode(code);
        UiDistrict choice = {m_current.mission, f.territory, f.language, 0};
        if (f.kind == UI_DISTRICT_ENTRY_NUMBER)
            choice.instance = f.number;
        if (f.kind == UI_DISTRICT_ENTRY_DIALOG) {
            choice = m_current;
            choice.instance = 0;
        }
        if (f.kind == UI_DISTRICT_ENTRY_DIALOG || f.kind == UI_DISTRICT_ENTRY_BEST_AND_DIALOG) {
            Show(choice);
            OpenDialog(choice);
            return;
        }
        if (choice == m_shown)
            return;
        Show(choice);
        Choose(choice);
    }

    void OpenDialog(const UiDistrict& choice) {
        uint32_t frame = ThisFrame();
        ASSERT_MSG(!FrameGetChild(frame, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG),
                   "!FrameGetChild(m_frameId, CHILD_SELECTION_DIALOG)");
        bool travel = FrameTestStyles(frame, UI_CTL_DISTRICT_STYLE_TRAVEL) != 0;
        uint32_t dialog = FrameCreate(frame, travel ? 0x1010 : 0x10, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG,
                                      UiCtlDistrictDialogProc, 0, nullptr);
        FrameSendMessage(dialog, UI_DISTRICT_DIALOG_MSG_PRESET, (uintptr_t)&choice, 0);
        SetWait(UI_CTL_DISTRICT_WAIT_DIALOG, true);
    }

    // A choice made in the list or the dialog: told, or (travel mode) asked about and travelled to.
    void Choose(const UiDistrict& choice) {
        if (!FrameTestStyles(ThisFrame(), UI_CTL_DISTRICT_STYLE_TRAVEL)) {
            UiDistrict told = Adjusted(choice);
            FrameNotify(ThisFrame(), FRAME_NOTIFY_EX, (uintptr_t)&told, 0);
            return;
        }
        UiDistrict here = {MissionCliGetMapId(), (int32_t)NetGameClientGetRegion(),
                           (int32_t)MissionCliGetDistrictLanguage(), MissionCliGetDistrictNumber()};
        if (Adjusted(choice) == here)
            return;
        uint32_t box = FrameCreate(ThisFrame(), STYLE_CONFIRM, UI_CTL_DISTRICT_CHILD_CONFIRM, UiDlgMsgProc,
                                   (uintptr_t)TextBuildCoded(TEXT_CONFIRM), nullptr);
        DlgMsgSetButtonText(box, DLG_MSG_CTL_BTN6, TextBuildCoded(TEXT_YES));
        DlgMsgSetButtonText(box, DLG_MSG_CTL_BTN4, TextBuildCoded(TEXT_NO));
        SetWait(UI_CTL_DISTRICT_WAIT_CONFIRM, true);
    }

    UiDistrict Adjusted(const UiDistrict& choice) {
        uint32_t kind = Kind();
        bool known = UiDistrictCountsGetStatus(choice.mission, kind) != UI_DISTRICT_STATUS_NONE;
        uint32_t count = known && choice.language >= 0 && choice.language < (int32_t)UI_DISTRICT_LANGUAGES
                             ? UiDistrictCountsGet(choice.mission, kind, (unsigned)choice.language)
                             : 0;
        return UiCtlDistrictAdjust(choice, known, count);
    }

    void Travel(const UiDistrict& district) {
        UiDistrict request = Adjusted(district);
        FrameBroadcastMessage(UI_MSG_TRAVEL_REQUEST, (uintptr_t)&request, 0);
        SetWait(UI_CTL_DISTRICT_WAIT_TRAVEL, true);
    }

    void SetWait(uint32_t bit, bool on) {
        uint32_t before = m_wait;
        m_wait = on ? (m_wait | bit) : (m_wait & ~bit);
        if (m_wait != before)
            UpdateEnabled();
    }

    void UpdateEnabled() { FrameEnable(List(), FrameIsEnabled(ThisFrame()) && !m_wait); }

    UiDistrict m_current = UI_DISTRICT_NONE;
    UiDistrict m_shown = UI_DISTRICT_NONE;
    uint32_t m_wait = 0;
    std::vector<uint32_t> m_codes;

};

}  // namespace

uint32_t UiCtlDistrictProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CDistrictCtl>(hdr, wparam, lparam);
}

// The selection dialog.

namespace {

constexpr uint32_t STYLE_OK = 0x44300;
constexpr uint32_t STYLE_CANCEL = 0x42300;
constexpr uint32_t TEXT_OK = 35;
constexpr uint32_t TEXT_OK_TRAVEL = 687;
constexpr uint32_t TEXT_CANCEL = 24;
constexpr uint32_t TEXT_NONE = 3;

class CDistrictDialog : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.style |= 0x20;  // a pop-up
        *create.baseProc = UiCtlDlgProc;
    }
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CDistrictDialog* dialog = static_cast<CDistrictDialog*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
            case UI_DISTRICT_DIALOG_MSG_PRESET: dialog->Preset(*(const UiDistrict*)wparam); return true;
            case UI_MSG_DISTRICT_COUNTS: dialog->OnCounts(*(const UiDistrictCountsMsg*)wparam); return true;
            default: return false;
        }
    }

    void OnFrameCreate(uintptr_t) override {
        uint32_t frame = ThisFrame();
        bool travel = FrameTestStyles(frame, UI_DISTRICT_DIALOG_STYLE_TRAVEL) != 0;
        uint32_t ok = FrameCreate(frame, STYLE_OK, UI_DISTRICT_DIALOG_CHILD_OK, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(ok, TextBuildCoded(travel ? TEXT_OK_TRAVEL : TEXT_OK));
        FrameSetClassFlags(ok, UiCtlBtnProc, 2, 0);
        uint32_t cancel = FrameCreate(frame, STYLE_CANCEL, UI_DISTRICT_DIALOG_CHILD_CANCEL, UiCtlBtnProc, 0, nullptr);
        CtlBtnSetCodedText(cancel, TextBuildCoded(TEXT_CANCEL));
        FrameSetClassFlags(cancel, UiCtlBtnProc, 2, 0);
        for (uint32_t child : {UI_DISTRICT_DIALOG_CHILD_NUMBER, UI_DISTRICT_DIALOG_CHILD_LANGUAGE,
                               UI_DISTRICT_DIALOG_CHILD_REGION})
            FrameCreate(frame, STYLE_LIST, child, UiCtlDropListProc, 0, nullptr);
        CtlDropListSetMaxHeight(List(UI_DISTRICT_DIALOG_CHILD_NUMBER), LIST_MAX_HEIGHT);
        FrameRegisterMessage(frame, UI_MSG_DISTRICT_COUNTS);
    }

    // Buttons along the bottom, OK right of Cancel; above them the number list and the language
    // list from the right, each in a column that only grows, the region list in the rest.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        const uint32_t buttonFlags = FrameMargins::BOTTOM | FrameMargins::RIGHT | FrameMargins::CONSUME_H;
        float tallest = 0;
        for (uint32_t child : {UI_DISTRICT_DIALOG_CHILD_OK, UI_DISTRICT_DIALOG_CHILD_CANCEL}) {
            FrameMarginsParams params = {0, 0, 0, {}, {}};
            FrameSetMargins(List(child), buttonFlags, &margins, &params);
            tallest = std::max(tallest, params.outSize.y);
        }
        margins = {0, 0, msg.clientWidth, msg.clientHeight};
        FrameMarginsApplyEdge(tallest, FrameMargins::BOTTOM, &margins);
        const uint32_t columnFlags = FrameMargins::RIGHT | FrameMargins::TOP | FrameMargins::CONSUME_H;
        for (uint32_t column = 0; column < 2; ++column) {
            uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_NUMBER + column);
            if (!FrameIsShown(list))
                continue;
            FrameMarginsParams params = {FrameMarginsParams::INPUT_WIDTH_MAX, m_columns[column], 0, {}, {}};
            FrameSetMargins(list, columnFlags, &margins, &params);
        }
        FrameSetMargins(List(UI_DISTRICT_DIALOG_CHILD_REGION), FrameMargins::TOP | FrameMargins::FILL_H, &margins,
                        nullptr);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        const Vec2 available = {msg.width, msg.height};
        Vec2 buttons = {0, 0};
        for (uint32_t child : {UI_DISTRICT_DIALOG_CHILD_OK, UI_DISTRICT_DIALOG_CHILD_CANCEL}) {
            Vec2 size = FrameMeasure(List(child), available);
            buttons.x += size.x;
            buttons.y = std::max(buttons.y, size.y);
        }
        float tallest = 0;
        float columns = 0;
        for (uint32_t column = 0; column < UI_DISTRICT_DIALOG_COLUMNS; ++column) {
            // A hidden language list still widens its column, so the dialog keeps its size.
            Vec2 size = FrameMeasure(List(UI_DISTRICT_DIALOG_CHILD_NUMBER + column), available);
            m_columns[column] = std::max(m_columns[column], size.x);
            columns += m_columns[column];
            tallest = std::max(tallest, size.y);
        }
        *msg.size = {std::max(buttons.x, columns), buttons.y + tallest};
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        switch (n.childCode) {
            case UI_DISTRICT_DIALOG_CHILD_OK:
                if (n.code == FRAME_NOTIFY_EX)
                    Answer(true);
                break;
            case UI_DISTRICT_DIALOG_CHILD_CANCEL:
                if (n.code == FRAME_NOTIFY_EX)
                    Answer(false);
                break;
            case UI_DISTRICT_DIALOG_CHILD_REGION:
                if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                    FillLanguages();
                    FillNumbers(0);
                    Changed();
                }
                break;
            case UI_DISTRICT_DIALOG_CHILD_LANGUAGE:
                if (n.code == CTL_DROP_LIST_NOTIFY_SELECT) {
                    FillNumbers(0);
                    Changed();
                }
                break;
            case UI_DISTRICT_DIALOG_CHILD_NUMBER:
                if (n.code == CTL_DROP_LIST_NOTIFY_SELECT)
                    Changed();
                else if (n.code == CTL_DROP_LIST_NOTIFY_OPENED)
                    OnNumbersOpened();
                break;
            default: break;
        }
    }

private:
    uint32_t List(uint32_t child) { return FrameGetChild(ThisFrame(), child); }
    static int32_t Selected(uint32_t list, int32_t none) {
        int32_t index = CtlDropListGetSelection(list);
        return index < 0 ? none : CtlDropListGetItemData(list, (uint32_t)index);
    }
    static void SelectData(uint32_t list, int32_t data, bool fallbackFirst) {
        for (uint32_t i = 0; i < CtlDropListGetCount(list); ++i) {
            if (CtlDropListGetItemData(list, i) == data) {
                FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, i, 0);
                return;
            }
        }
        if (fallbackFirst && CtlDropListGetCount(list))
            FrameSendMessage(list, CTL_DROP_LIST_MSG_SELECT, 0, 0);
    }

    void Preset(const UiDistrict& district) {
        m_map = district.mission;
        FillRegions(UiCtlDistrictRegionOf(district.territory));
        FillLanguages();
        SelectData(List(UI_DISTRICT_DIALOG_CHILD_LANGUAGE),
                   UiCtlDistrictFixedLanguage(district.territory, district.language), true);
        FillNumbers(district.instance > 0 ? district.instance : 0);
        UpdateEnabled();
    }

    void FillRegions(int32_t wanted) {
        uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_REGION);
        int32_t previous = Selected(list, UI_DISTRICT_REGIONS);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        for (int32_t region : UiCtlDistrictDialogRegions((int32_t)NetGameClientGetHomeRegion()))
            CtlDropListAddItem(list, TextBuildCoded(UiCtlDistrictRegionTextId(region)), region);
        int32_t session = UiCtlDistrictRegionOf((int32_t)NetGameClientGetRegion());
        int32_t choice = wanted != UI_DISTRICT_REGIONS ? wanted : previous != UI_DISTRICT_REGIONS ? previous : session;
        SelectData(list, choice, true);
    }

    void FillLanguages() {
        uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_LANGUAGE);
        int32_t previous = Selected(list, UI_DISTRICT_LANGUAGE_NONE);
        int32_t region = Selected(List(UI_DISTRICT_DIALOG_CHILD_REGION), UI_DISTRICT_REGIONS);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        if (region == UI_DISTRICT_REGION_INTERNATIONAL) {
            CtlDropListAddItem(list, TextBuildCoded(TEXT_NONE), 0);
        } else if (region != UI_DISTRICT_REGIONS) {
            for (int32_t language : UiCtlDistrictDialogLanguages(region, (int32_t)NetGameClientGetHomeRegion()))
                CtlDropListAddItem(list, TextBuildCoded(LangGetNameId((uint32_t)language)), language);
        }
        SelectData(list, previous, true);
        FrameShow(list, region != UI_DISTRICT_REGION_INTERNATIONAL);
        UpdateEnabled();
    }

    UiDistrictListInput CountsInput() {
        UiDistrictListInput input = {};
        uint32_t kind = UiDistrictCountsTravelKind(m_map);
        input.countsKnown = UiDistrictCountsGetStatus(m_map, kind) != UI_DISTRICT_STATUS_NONE;
        for (uint32_t language = 0; language < UI_DISTRICT_LANGUAGES; ++language)
            input.counts[language] = input.countsKnown ? UiDistrictCountsGet(m_map, kind, language) : 0;
        return input;
    }

    void FillNumbers(int32_t asked) {
        uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_NUMBER);
        int32_t previous = Selected(list, -1);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLEAR, 0, 0);
        CtlDropListAddItem(list, TextBuildCoded(TEXT_BEST), 0);
        int32_t language = Selected(List(UI_DISTRICT_DIALOG_CHILD_LANGUAGE), 0);
        int32_t count = (int32_t)UiCtlDistrictNumberCount(CountsInput(), language);
        for (int32_t n = 1; n <= count; ++n)
            CtlDropListAddItem(list, TextBuildCodedArgs(TEXT_NUMBER, {{TEXT_PARAM_NUM1, n}}), n);
        if (asked > count && asked <= UI_DISTRICT_NUMBER_MAX)
            CtlDropListAddItem(list, TextBuildCodedArgs(TEXT_NUMBER, {{TEXT_PARAM_NUM1, asked}}), asked);
        SelectData(list, asked > 0 ? asked : previous, true);
        UpdateEnabled();
    }

    void OnNumbersOpened() {
        ASSERT_MSG(!m_waitingForDistrictCountUpdate, "!m_waitingForDistrictCountUpdate");
        uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_NUMBER);
        FrameSendMessage(list, CTL_DROP_LIST_MSG_CLOSE, 0, 0);
        uint32_t kind = UiDistrictCountsTravelKind(m_map);
        if (UiDistrictCountsGetStatus(m_map, kind) != UI_DISTRICT_STATUS_FRESH) {
            UiDistrictCountsRequest(m_map, kind);
            m_waitingForDistrictCountUpdate = true;
            UpdateEnabled();
            return;
        }
        FillNumbers(Selected(list, 0));
        CtlDropListOpen(list);
    }

    void OnCounts(const UiDistrictCountsMsg& msg) {
        if (!m_waitingForDistrictCountUpdate || msg.map != m_map)
            return;
        m_waitingForDistrictCountUpdate = false;
        uint32_t list = List(UI_DISTRICT_DIALOG_CHILD_NUMBER);
        FillNumbers(Selected(list, 0));
        CtlDropListOpen(list);
    }

    void UpdateEnabled() {
        for (uint32_t child : {UI_DISTRICT_DIALOG_CHILD_NUMBER, UI_DISTRICT_DIALOG_CHILD_LANGUAGE,
                               UI_DISTRICT_DIALOG_CHILD_REGION}) {
            uint32_t list = List(child);
            FrameEnable(list, CtlDropListGetCount(list) >= 2 && !m_waitingForDistrictCountUpdate);
        }
    }

    UiDistrict Read() {
        int32_t region = Selected(List(UI_DISTRICT_DIALOG_CHILD_REGION), UI_DISTRICT_REGIONS);
        int32_t language = Selected(List(UI_DISTRICT_DIALOG_CHILD_LANGUAGE), UI_DISTRICT_LANGUAGE_NONE);
        UiDistrict district = {m_map, UI_DISTRICT_TERRITORY_NONE, UI_DISTRICT_LANGUAGE_NONE,
                               Selected(List(UI_DISTRICT_DIALOG_CHILD_NUMBER), -1)};
        if (region != UI_DISTRICT_REGIONS && language != UI_DISTRICT_LANGUAGE_NONE) {
            district.territory = UiCtlDistrictTerritoryOf(region, language);
            district.language = ValidLanguage(district.territory, language);
        }
        return district;
    }

    void Changed() {
        UiDistrict district = Read();
        FrameNotify(ThisFrame(), UI_DISTRICT_DIALOG_NOTIFY_CHANGED, (uintptr_t)&district, 0);
    }

    void Answer(bool ok) {
        uint32_t frame = ThisFrame();
        if (ok) {
            UiDistrict district = Read();
            ASSERT_MSG(UI_DISTRICT_MISSION_NONE != district.mission, "MISSIONS != district.mission");
            ASSERT_MSG(UI_DISTRICT_TERRITORY_NONE != district.territory, "TERRITORIES != district.territory");
            ASSERT_MSG(UI_DISTRICT_LANGUAGE_NONE != district.language, "LANGUAGES != district.language");
            ASSERT_MSG(-1 != district.instance, "(unsigned)-1 != district.instance");
            FrameNotify(frame, UI_DISTRICT_DIALOG_NOTIFY_OK, (uintptr_t)&district, 0);
        } else {
            FrameNotify(frame, UI_DISTRICT_DIALOG_NOTIFY_CANCEL, 0, 0);
        }
        FrameDestroy(frame);
    }

    uint32_t m_map = UI_DISTRICT_MISSION_NONE;
    bool m_waitingForDistrictCountUpdate = false;
    float m_columns[UI_DISTRICT_DIALOG_COLUMNS] = {};  // number, language, region
};

}  // namespace

uint32_t UiCtlDistrictDialogProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CDistrictDialog>(hdr, wparam, lparam);
}
