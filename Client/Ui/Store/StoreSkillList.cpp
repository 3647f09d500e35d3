#include "Client/Ui/Store/StoreSkillList.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Str.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Char/Cli/CharCliSkillNext.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreFile.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <string.h>

namespace {

constexpr uint32_t TITLE_TEXT = 353, TITLE_COLOR = 0xffffeab8, TITLE_FORMAT_FLAGS = 16, TITLE_TEXT_STYLE = 8;
constexpr uint32_t VIEW_STYLE = 0x20300;
constexpr uint32_t HEADER_TEXT_STYLE = 8;
constexpr uint32_t PROFESSION_TEXTS[STORE_SKILL_PROFESSIONS] = {57818, 2041, 2042, 2043, 2044, 2045,
                                                                2046,  2047, 2048, 31548, 31549};
constexpr float ARROW_SIDE = 16, ICON_SIDE = 32;
constexpr uint32_t ICON_ART_SIDE = 64, ICON_IMAGE_SIDE = 56, ICON_IMAGE_AT = 4;
constexpr uint32_t OVERLAY_PLAIN = 0, OVERLAY_ELITE = 2, OVERLAY_IMAGES = 8;
constexpr uint32_t ICON_LAYER = 1, OVERLAY_LAYER = 2;
constexpr uint32_t ICON_LAYER_BITS = 1u << ICON_LAYER | 1u << OVERLAY_LAYER;

// The rows the skill iterator walks.
const ConstSkillData* Row(uint32_t skillId) {
    return skillId < SKILLS ? ICharCliSkillRow(skillId) : nullptr;
}

// The icon file of a skill of those rows; 0 for none.
uint32_t IconFile(uint32_t skillId) {
    const ConstSkillData* row = Row(skillId);
    return row ? IUiSkillRowIconFileId(*row, true) : 0;
}

bool IsElite(uint32_t skillId) {
    const ConstSkillData* row = Row(skillId);
    return row && (row->flags & SKILLFLAG_ELITE);
}

std::u16string ArtPath(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    return path;
}

// Appends the listed skills of one campaign and profession; the count added.
uint32_t AppendSkills(std::vector<StoreSkillRecord>* records, uint32_t groupCampaign, uint32_t campaign,
                      uint32_t profession) {
    uint32_t cursor = 0, skillId = 0, added = 0;
    while (CharCliSkillNext(campaign, profession, &cursor, &skillId)) {
        const ConstSkillData* row = Row(skillId);
        if (!row || StoreSkillIsExcluded(row->flags))
            continue;
        StoreSkillRecord record = {};
        record.campaign = groupCampaign;
        record.profession = profession;
        record.skillId = skillId;
        records->push_back(record);
        ++added;
    }
    return added;
}

}  // namespace

StoreSkillCounts StoreSkillListBuild(StoreSkillListModel* model, uint32_t rowId,
                                     void (*decode)(void* user, uint32_t key, uint32_t nameTextId), void* user) {
    StoreSkillCounts counts = {0, 0};
    model->itemCount = 0;
    for (unsigned g = 0; g < STORE_SKILL_GROUPS; ++g) {
        model->present[g] = false;
        model->headerShown[g] = false;
        model->records[g].clear();
        model->waiting[g].clear();
    }
    StoreSkillPack pack;
    if (!StoreSkillPackForRow(rowId, &pack))
        return counts;
    const uint32_t c = pack.campaign;
    for (uint32_t p = 0; p < pack.professions; ++p) {
        const unsigned g = c * STORE_SKILL_PROFESSIONS + p;
        ++model->itemCount;  // the header
        model->present[g] = true;
        std::vector<StoreSkillRecord>& records = model->records[g];
        if (pack.withCore) {
            counts.a += AppendSkills(&records, c, 0, p);
            counts.b += AppendSkills(&records, c, c, p);
        } else {
            counts.b += AppendSkills(&records, c, c, p);
        }
        model->itemCount += (uint32_t)(records.size() + 1) / 2;
        model->headerShown[g] = pack.withCore || !records.empty();
        for (const StoreSkillRecord& record : records) {
            model->waiting[g].push_back(record.skillId);
            uint32_t key;
            const bool made = StoreSkillMakeKey(c, p, record.skillId, &key);
            ASSERT_MSG(made, "skillId < 0xFFFF");
            if (decode)
                decode(user, key, Row(record.skillId)->name);
        }
    }
    return counts;
}

bool StoreSkillListNameArrived(StoreSkillListModel* model, uint32_t key, const char16_t* text) {
    uint32_t c, p, skillId;
    StoreSkillSplitKey(key, &c, &p, &skillId);
    if (c >= STORE_SKILL_CAMPAIGNS || p >= STORE_SKILL_PROFESSIONS)
        return false;
    const unsigned g = c * STORE_SKILL_PROFESSIONS + p;
    std::vector<StoreSkillRecord>& records = model->records[g];
    bool found = false;
    for (StoreSkillRecord& record : records) {
        if (record.skillId != skillId)
            continue;
        StrCopy(record.name, text ? text : u"", STORE_SKILL_NAME_CHARS);
        found = true;
    }
    if (!found)
        return false;
    std::vector<uint32_t>& waiting = model->waiting[g];
    waiting.erase(std::remove(waiting.begin(), waiting.end(), skillId), waiting.end());
    if (!waiting.empty())
        return false;
    std::stable_sort(records.begin(), records.end(), [](const StoreSkillRecord& x, const StoreSkillRecord& y) {
        return StrCmp(x.name, y.name) < 0;
    });
    return true;
}

void StoreSkillListWalkLines(const StoreSkillListModel& model,
                             void (*line)(void* user, uint32_t itemCode, const StoreSkillRecord pair[2]), void* user) {
    uint32_t item = 0;
    for (unsigned g = 0; g < STORE_SKILL_GROUPS; ++g) {
        if (!model.present[g])
            continue;
        ++item;
        const std::vector<StoreSkillRecord>& records = model.records[g];
        for (size_t i = 0; i < records.size(); i += 2) {
            StoreSkillRecord pair[2] = {records[i], {}};
            if (i + 1 < records.size())
                pair[1] = records[i + 1];
            line(user, item++, pair);
        }
    }
}

namespace {

void SetColor(uint32_t frame, uint32_t argb) {
    if (frame)
        FrameSendMessage(frame, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&argb, 0);
}

float Half(uint32_t frame) {
    return FrameGetFontHeight(frame) / 2;
}

class CSkillList;
std::vector<CSkillList*> s_lists;

class CSkillList : public CCtlInstance {
public:
    CSkillList() { s_lists.push_back(this); }
    ~CSkillList() { s_lists.erase(std::find(s_lists.begin(), s_lists.end(), this)); }

    uint32_t View() const { return FrameGetChild(ThisFrame(), STORE_SKILL_LIST_CHILD_VIEW); }
    uint32_t List() const { return View() ? CtlViewGetPageId(View()) : 0; }

    void OnCreate(uintptr_t) {
        uint32_t frame = ThisFrame();
        uint32_t title =
            FrameCreate(frame, TITLE_FORMAT_FLAGS, STORE_SKILL_LIST_CHILD_TITLE, CtlTextProc,
                        (uintptr_t)TextBuildCoded(TITLE_TEXT), nullptr);
        FrameSetTextStyle(title, TITLE_TEXT_STYLE);
        SetColor(title, TITLE_COLOR);
        uint32_t view = FrameCreate(frame, VIEW_STYLE, STORE_SKILL_LIST_CHILD_VIEW, UiCtlViewProc, 0, nullptr);
        CtlViewSetPage(view, {0, CtlFrameListProc, 0});
    }

    void OnDestroy() {
        FrameCancelTextDecodes(ThisFrame());
    }

    static void Decode(void* user, uint32_t key, uint32_t nameTextId) {
        FrameDecodeText(((CSkillList*)user)->ThisFrame(), TextBuildCoded(nameTextId), (int32_t)key);
    }

    StoreSkillCounts Fill(uint32_t row) {
        uint32_t list = List();
        // Names still on their way belong to the old list.
        FrameCancelTextDecodes(ThisFrame());
        if (list)
            FrameSendMessage(list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
        StoreSkillCounts counts = StoreSkillListBuild(&m_model, row, Decode, this);
        if (!list)
            return counts;
        uint32_t item = 0;
        for (unsigned g = 0; g < STORE_SKILL_GROUPS; ++g) {
            if (!m_model.present[g])
                continue;
            const uint32_t header = item++;
            CtlFrameListAddItem(list, 0, header, StoreSkillListHeader, g % STORE_SKILL_PROFESSIONS);
            if (!m_model.headerShown[g])
                CtlFrameListShowItem(list, header, false);
            for (size_t i = 0; i < m_model.records[g].size(); i += 2)
                CtlFrameListAddItem(list, 0, item++, StoreSkillLine, 0);
        }
        return counts;
    }

    static void SendLine(void* user, uint32_t itemCode, const StoreSkillRecord pair[2]) {
        if (uint32_t line = CtlFrameListGetItemFrameId(*(uint32_t*)user, itemCode))
            FrameSendMessage(line, STORE_SKILL_LINE_MSG_SET, (uintptr_t)pair, 0);
    }

    void NameArrived(const FrameTextDecoded& decoded) {
        if (!StoreSkillListNameArrived(&m_model, (uint32_t)decoded.index, decoded.text))
            return;
        uint32_t list = List();
        if (list)
            StoreSkillListWalkLines(m_model, SendLine, &list);
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        switch (hdr.msgId) {
        case STORE_SKILL_LIST_MSG_FILL: {
            StoreSkillCounts counts = Fill((uint32_t)wparam);
            if (lparam)
                *(StoreSkillCounts*)lparam = counts;
            *result = 0;
            return true;
        }
        case FRAME_MSG_TEXT_DECODED:
            if (wparam)
                NameArrived(*(const FrameTextDecoded*)wparam);
            *result = 0;
            return true;
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            const float w = box.x1 - box.x0, height = box.y1 - box.y0, h = Half(ThisFrame());
            float titleHeight = 0;
            if (uint32_t title = FrameGetChild(ThisFrame(), STORE_SKILL_LIST_CHILD_TITLE)) {
                titleHeight = FrameMeasure(title, {std::max(0.0f, w - 2 * h), height}).y;
                FrameSetRect(title, {h, std::max(0.0f, height - h - titleHeight)}, {std::max(0.0f, w - 2 * h), titleHeight});
            }
            if (uint32_t view = View())
                FrameSetRect(view, {0, 0}, {w, std::max(0.0f, height - 2 * h - titleHeight)});
            *result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    StoreSkillListModel m_model;
};

class CHeader : public CCtlInstance {
public:
    void OnCreate(uintptr_t createParam) {
        uint32_t profession = (uint32_t)createParam < STORE_SKILL_PROFESSIONS ? (uint32_t)createParam : 0;
        uint32_t text = FrameCreate(ThisFrame(), 0, 0, CtlTextProc,
                                    (uintptr_t)TextBuildCoded(PROFESSION_TEXTS[profession]), nullptr);
        FrameSetTextStyle(text, HEADER_TEXT_STYLE);
        uint32_t arrow = FrameCreate(ThisFrame(), 0, 1, CtlImgProc, 0, nullptr);
        if (HGrMaterial material = StoreCreateArtMaterial(ArtPath(STORE_ART_TILE_ARROW).c_str(), false)) {
            CtlImgSetTexture(arrow, material, {ARROW_SIDE, ARROW_SIDE}, {1, 1}, {0, 0});
            HandleClose(material);
        }
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        const float h = Half(ThisFrame());
        switch (hdr.msgId) {
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float textHeight = 0;
            if (uint32_t text = FrameGetChild(ThisFrame(), 0))
                textHeight = FrameMeasure(text, {std::max(0.0f, msg.width - 3 * h - ARROW_SIDE), msg.height}).y;
            *msg.size = {msg.width, std::max(textHeight, ARROW_SIDE) + 3 * h};
            *result = 0;
            return true;
        }
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            const float w = box.x1 - box.x0, height = box.y1 - box.y0;
            const float textWidth = std::max(0.0f, w - 3 * h - ARROW_SIDE);
            if (uint32_t text = FrameGetChild(ThisFrame(), 0)) {
                float textHeight = FrameMeasure(text, {textWidth, height}).y;
                FrameSetRect(text, {h, std::max(0.0f, height - 2 * h - textHeight)}, {textWidth, textHeight});
            }
            if (uint32_t arrow = FrameGetChild(ThisFrame(), 1))
                FrameSetRect(arrow, {std::max(0.0f, w - h - ARROW_SIDE), std::max(0.0f, height - 2 * h - ARROW_SIDE)},
                             {ARROW_SIDE, ARROW_SIDE});
            *result = 0;
            return true;
        }
        default:
            return false;
        }
    }
};

// The overlays over every skill icon: loaded with the first line, freed with the last.
HFrameImageList s_overlaysSkills;
unsigned s_lineUsers;

class CLine;
std::vector<CLine*> s_lines;

class CLine : public CCtlInstance {
public:
    CLine() {
        if (!s_lineUsers++) {
            ASSERT_MSG(!s_overlaysSkills, "!s_overlaysSkills");
            // Blended: the overlays frame the icon under them.
            s_overlaysSkills = FrameImageListLoad(GR_FORMAT_ARGB_8888, GR_TEXOP_BLEND, 0, {ICON_IMAGE_SIDE, ICON_IMAGE_SIDE},
                                                  {256, 128}, ArtPath(STORE_ART_SKILL_OVERLAYS).c_str(),
                                                  OVERLAY_IMAGES);
        }
        s_lines.push_back(this);
    }
    ~CLine() {
        s_lines.erase(std::find(s_lines.begin(), s_lines.end(), this));
        if (!--s_lineUsers) {
            HandleCloseOptional(s_overlaysSkills);
            s_overlaysSkills = nullptr;
        }
    }

    void OnCreate(uintptr_t) {
        for (uint32_t i = 0; i < 2; ++i)
            FrameCreate(ThisFrame(), 0, i, CtlTextProc, 0, nullptr);
    }

    // Asks for the icons still missing; true when one has come.
    bool PollIcons() {
        bool came = false;
        bool waiting = false;
        for (uint32_t i = 0; i < 2; ++i) {
            if (!m_skill[i] || m_iconReady[i] || !IconFile(m_skill[i]))
                continue;
            m_iconReady[i] = StoreFileIsReady(IconFile(m_skill[i]));
            came = came || m_iconReady[i];
            waiting = waiting || !m_iconReady[i];
        }
        if (waiting != m_polling) {
            m_polling = waiting;
            if (waiting)
                FrameRegisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
            else
                FrameUnregisterMessage(ThisFrame(), FRAME_MSG_FRAME_TIME);
        }
        return came;
    }

    void Set(const StoreSkillRecord pair[2]) {
        for (uint32_t i = 0; i < 2; ++i) {
            m_skill[i] = pair[i].skillId;
            m_iconReady[i] = 0;
            uint32_t name = FrameGetChild(ThisFrame(), i);
            if (!name)
                continue;
            CtlTextSetText(name, m_skill[i] ? pair[i].name : u"");
            SetColor(name, IsElite(m_skill[i]) ? STORE_SKILL_NAME_ELITE : STORE_SKILL_NAME_PLAIN);
        }
        PollIcons();
        FrameInvalidate(ThisFrame());
    }

    void IconRect(uint32_t i, float width, float height, float h, float rect[4]) const {
        const float x = i * width / 2;
        rect[0] = x;
        rect[1] = std::max(0.0f, height - h - ICON_SIDE);
        rect[2] = x + ICON_SIDE;
        rect[3] = rect[1] + ICON_SIDE;
    }

    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        const float h = Half(ThisFrame());
        switch (hdr.msgId) {
        case STORE_SKILL_LINE_MSG_SET:
            if (wparam)
                Set((const StoreSkillRecord*)wparam);
            *result = 0;
            return true;
        case FRAME_MSG_FRAME_TIME:
            if (PollIcons())
                FrameInvalidateLayers(ThisFrame(), ICON_LAYER_BITS);
            return false;
        case FRAME_MSG_BUILD_CONTENT: {
            const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
            for (uint32_t i = 0; i < 2; ++i) {
                if (!m_skill[i] || !m_iconReady[i])
                    continue;
                float rect[4];
                IconRect(i, msg.width, msg.height, h, rect);
                // The icon's picture area, then the frame overlay over it (the elite one too).
                if (msg.layers & (1u << ICON_LAYER))
                    FrameSetContentArt(ThisFrame(), rect, ArtPath(IconFile(m_skill[i])).c_str(),
                                       {ICON_ART_SIDE, ICON_ART_SIDE}, {ICON_IMAGE_AT, ICON_IMAGE_AT},
                                       {ICON_IMAGE_SIDE, ICON_IMAGE_SIDE}, GR_TEXOP_BLEND, 0, ICON_LAYER, nullptr);
                if ((msg.layers & (1u << OVERLAY_LAYER)) && s_overlaysSkills) {
                    FrameSetContentImage(ThisFrame(), rect, s_overlaysSkills, OVERLAY_PLAIN, OVERLAY_LAYER, nullptr);
                    if (IsElite(m_skill[i]))
                        FrameSetContentImage(ThisFrame(), rect, s_overlaysSkills, OVERLAY_ELITE, OVERLAY_LAYER,
                                             nullptr);
                }
            }
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
            float tallest = 0;
            for (uint32_t i = 0; i < 2; ++i)
                if (uint32_t name = FrameGetChild(ThisFrame(), i); name && m_skill[i])
                    tallest = std::max(tallest, FrameMeasure(name, {NameWidth(msg.width, h), msg.height}).y);
            *msg.size = {msg.width, std::max(ICON_SIDE + h, tallest)};
            *result = 0;
            return true;
        }
        case FRAME_MSG_LAYOUT: {
            FrameBox box = FrameGetClientRect(ThisFrame());
            const float w = box.x1 - box.x0, height = box.y1 - box.y0;
            for (uint32_t i = 0; i < 2; ++i) {
                uint32_t name = FrameGetChild(ThisFrame(), i);
                if (!name)
                    continue;
                const float nameWidth = NameWidth(w, h);
                const float nameHeight = m_skill[i] ? FrameMeasure(name, {nameWidth, height}).y : 0;
                FrameSetRect(name, {i * w / 2 + ICON_SIDE + h, std::max(0.0f, height - h - nameHeight)},
                             {nameWidth, nameHeight});
            }
            *result = 0;
            return true;
        }
        default:
            return false;
        }
    }

    static float NameWidth(float width, float h) { return std::max(0.0f, width / 2 - ICON_SIDE - h); }

    uint32_t m_skill[2] = {};
    uint32_t m_iconReady[2] = {};
    bool m_polling = false;
};

}  // namespace

uint32_t StoreSkillList(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CSkillList>(hdr, wparam, lparam);
}

uint32_t StoreSkillListHeader(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CHeader>(hdr, wparam, lparam);
}

uint32_t StoreSkillLine(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstanceProc<CLine>(hdr, wparam, lparam);
}

uint32_t IStoreSkillListGetList(uint32_t listFrame) {
    for (CSkillList* list : s_lists)
        if (list->ThisFrame() == listFrame)
            return list->List();
    return 0;
}

const StoreSkillListModel* IStoreSkillListGetModel(uint32_t listFrame) {
    for (CSkillList* list : s_lists)
        if (list->ThisFrame() == listFrame)
            return &list->m_model;
    return nullptr;
}

bool IStoreSkillLineGet(uint32_t lineFrame, uint32_t skillIds[2]) {
    for (CLine* line : s_lines)
        if (line->ThisFrame() == lineFrame) {
            skillIds[0] = line->m_skill[0];
            skillIds[1] = line->m_skill[1];
            return true;
        }
    return false;
}

HandleRec* IStoreSkillLineGetOverlays() {
    return s_overlaysSkills;
}
