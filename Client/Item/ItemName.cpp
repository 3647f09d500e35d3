#include "Client/Item/ItemName.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemNameTable.h"
#include "Engine/Text/Text.h"

#include <iterator>

using namespace ItemNameTable;

namespace {

constexpr uint32_t NO_TEXT = CONST_TEXT_NONE;
constexpr uint32_t ATTRIB_NONE = CHAR_ATTRIBS;
constexpr uint32_t DAMAGE_NONE = CHAR_DAMAGE_TYPES;
constexpr uint32_t WORD_LINE_END = 0x80000;
constexpr uint32_t WORD_HIDDEN = 0x40000;
constexpr unsigned TEMP_BUFFERS = 12;

enum : uint32_t {
    TEXT_LINE_BREAK = 2,
    TEXT_CONDITION_JOIN = 2475,
    TEXT_CONDITION = 2472,
};

// Colour texts by line colour; colour 2 is the stat colour, resolved by the item's flags.
constexpr uint32_t COLOR_STAT = 2;
const uint32_t s_colorText[] = {2366, 2363, NO_TEXT, 2364, 2370, 2368, 2371, 65820, 71727};

enum Affix : uint8_t { AFFIX_NONE, AFFIX_PREFIX, AFFIX_SUFFIX };

}  // namespace

class CItemName {
public:
    void Compose(const ItemNameInput& input, ItemNameTexts* out);
    uint32_t Flags() const { return m_flags; }
    TArray<char16_t>* Extra() { return &m_extra; }

private:
    // Lookups of the server's arguments; false (the word is skipped, logged) when the
    // argument names nothing.
    bool Skip(const char* what, uint32_t value);
    bool AttribText(uint32_t attribute, uint32_t* text);
    bool DamageText(uint32_t damage, uint32_t* text);
    bool ConditionText(uint32_t condition, uint32_t* text);
    bool Skill(uint32_t skill, const ConstSkillData** data);
    bool TypeWord(uint32_t value, uint32_t* text);
    bool ResolveText(uint32_t kind, uint32_t word, uint32_t* text);

    // A text id as a coded argument, in a buffer of the ring.
    const char16_t* Id(uint32_t textId, TextArgs args = {});
    TArray<char16_t>* Temp();

    void Line(uint32_t textId, TextArgs args, uint32_t section = 1, uint32_t color = COLOR_STAT);
    void Cond(uint32_t textId, TextArgs args = {});
    void SignedLine(uint32_t wide, uint32_t stat, int32_t value, uint32_t section = 1, uint32_t color = COLOR_STAT);
    void Emit();
    void DamageLine(uint32_t a, uint32_t b);
    void StatLines(uint32_t templ, const char16_t* stat, uint32_t n);
    void SkillLine(uint32_t skill, uint32_t rank);
    void RequiredCondition(uint32_t attribText);
    void Suffix(uint32_t textId, TextArgs args = {});

    bool LaterWord(unsigned index, uint32_t modifier) const;
    void Word(unsigned index);
    bool TableWord(const Row& row, uint32_t word, unsigned index);
    bool CodeWord(const Row& row, uint32_t word, unsigned index);
    void AffixWord(uint32_t word);

    void NameForm(TArray<char16_t>* out, uint32_t count);

    const ItemNameInput* m_in = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_requiredValue = 0;
    uint32_t m_attribRestrict = ATTRIB_NONE;
    uint32_t m_colorCurr = 1;
    uint32_t m_damageType = DAMAGE_NONE;
    uint32_t m_specialName = NO_TEXT;
    uint32_t m_pairValue = 0;
    uint32_t m_pairAttrib = 0;
    uint32_t m_pendingSkill = 0;
    bool m_kindSeen = false;
    uint32_t m_section = 2;
    Affix m_afterAffix = AFFIX_NONE;
    uint32_t m_modifier = 0;
    bool m_logged = false;
    unsigned m_skipNext = 0;
    TArray<char16_t> m_line;
    TArray<char16_t> m_cond;
    TArray<char16_t> m_prefix;
    TArray<char16_t> m_suffix;
    TArray<char16_t> m_sections[3];
    TArray<char16_t> m_name;
    TArray<char16_t> m_singular;
    TArray<char16_t> m_description;
    TArray<char16_t> m_form;
    TArray<char16_t> m_extra;
    TArray<char16_t> m_temp[TEMP_BUFFERS];
    unsigned m_tempNext = 0;
};

// Lookups

bool CItemName::Skip(const char* what, uint32_t value) {
    if (!m_logged) {
        m_logged = true;
        LogWrite(LOG_TYPE_ERROR, "ItemName (item %u): modifier %u, %s = %u: word skipped", m_in->itemId, m_modifier,
                 what, value);
    }
    return false;
}

bool CItemName::AttribText(uint32_t attribute, uint32_t* text) {
    if (attribute >= CHAR_ATTRIBS)
        return Skip("attribute", attribute);
    *text = ConstAttribGetTextId(attribute);
    return true;
}

bool CItemName::DamageText(uint32_t damage, uint32_t* text) {
    if (damage >= CHAR_DAMAGE_TYPES)
        return Skip("damage type", damage);
    *text = ConstCharGetDamageTextId(damage);
    return true;
}

bool CItemName::ConditionText(uint32_t condition, uint32_t* text) {
    if (condition >= CHAR_CONDITIONS)
        return Skip("condition", condition);
    *text = ConstCharGetConditionTextId(condition);
    return true;
}

bool CItemName::Skill(uint32_t skill, const ConstSkillData** data) {
    if (skill >= SKILLS)
        return Skip("skill", skill);
    *data = ConstSkillGetData(skill);
    return true;
}

bool CItemName::TypeWord(uint32_t value, uint32_t* text) {
    *text = value < TYPE_WORDS ? s_typeWord[value] : 0;
    return *text != 0;
}

// The texts the table names by kind rather than by id.
bool CItemName::ResolveText(uint32_t kind, uint32_t word, uint32_t* text) {
    uint32_t a1 = ItemCodeGetArg1(word), a2 = ItemCodeGetArg2(word);
    switch (kind) {
        case T_ATTRIB_A1:
            return AttribText(a1, text);
        case T_ATTRIB_A2:
            return AttribText(a2, text);
        case T_ATTRIB_REQUIRED:
            return AttribText(m_attribRestrict, text);
        case T_ATTRIB_REQUIRED_OR_ANY:
            if (m_attribRestrict == ATTRIB_NONE) {
                *text = 56454;
                return true;
            }
            return AttribText(m_attribRestrict, text);
        case T_ATTRIB_PAIR:
            return AttribText(m_pairAttrib, text);
        case T_DAMAGE_A1:
            return DamageText(a1, text);
        case T_DAMAGE_A1_OR_3:
            *text = a1 >= CHAR_DAMAGE_TYPES ? 3 : ConstCharGetDamageTextId(a1);
            return true;
        case T_KIND_A1:
            if (a1 >= CHAR_KINDS)
                return Skip("kind", a1);
            *text = ConstCharGetKindTextId(a1);
            return true;
        case T_SKILL_V: {
            const ConstSkillData* skill;
            if (!Skill(ItemCodeGetValue(word), &skill))
                return false;
            *text = skill->name;
            return true;
        }
        case T_TYPE_WORD_A1:
            return TypeWord(a1, text);
        default:
            *text = kind;
            return true;
    }
}

TArray<char16_t>* CItemName::Temp() {
    TArray<char16_t>* buffer = &m_temp[m_tempNext];
    m_tempNext = (m_tempNext + 1) % TEMP_BUFFERS;
    buffer->SetCount(0);
    return buffer;
}

const char16_t* CItemName::Id(uint32_t textId, TextArgs args) {
    TArray<char16_t>* buffer = Temp();
    TextEncodeString(buffer, textId, args);
    return buffer->Ptr();
}

// Lines and conditions

void CItemName::Line(uint32_t textId, TextArgs args, uint32_t section, uint32_t color) {
    TextEncodeString(&m_line, textId, args);
    m_section = section;
    m_colorCurr = color;
}

void CItemName::Cond(uint32_t textId, TextArgs args) {
    if (m_cond.Count())
        TextEncodeString(&m_cond, TEXT_CONDITION_JOIN);
    TextEncodeString(&m_cond, textId, args);
}

// 10-bit arguments (and the 18-bit value of modifier 649) carry their sign in their top bit;
// a negative one takes the minus template with its magnitude.
void CItemName::SignedLine(uint32_t wide, uint32_t stat, int32_t value, uint32_t section, uint32_t color) {
    uint32_t plus = wide ? 2437 : 2436, minus = wide ? 2431 : 2430;
    if (value < 0)
        Line(minus, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_NUM1, (uint32_t)-value}}, section, color);
    else
        Line(plus, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_NUM1, (uint32_t)value}}, section, color);
}

static int32_t Signed10(uint32_t arg) {
    return (arg & 0x200) ? (int32_t)arg - 0x400 : (int32_t)arg;
}

static int32_t Signed18(uint32_t value) {
    return (value & 0x20000) ? (int32_t)value - 0x40000 : (int32_t)value;
}

void CItemName::Emit() {
    if (!m_line.Count())
        return;
    TArray<char16_t>* section = &m_sections[m_section];
    if (section->Count())
        TextEncodeString(section, TEXT_LINE_BREAK);
    uint32_t flags = m_in->itemFlags;
    if (m_colorCurr == COLOR_STAT) {
        m_flags |= ITEM_NAME_FLAG_STAT_LINE;
        if ((flags & 0x10) && (flags & 0x10000000))
            m_colorCurr = 7;
        else if (flags & 0x10)
            m_colorCurr = 6;
        else if (flags & 0x400000)
            m_colorCurr = 4;
        else if (flags & 0x20000)
            m_colorCurr = 5;
        else
            m_colorCurr = 3;
    }
    ASSERT_MSG(m_colorCurr < std::size(s_colorText), "m_colorCurr < arrsize(s_colorText)");
    ASSERT_MSG(s_colorText[m_colorCurr] != NO_TEXT, "s_colorText[m_colorCurr] != TEXTSTRS");
    if (m_flags & ITEM_NAME_FLAG_COLOR)
        TextEncodeString(section, s_colorText[m_colorCurr], {{TEXT_PARAM_CODED1, m_line.Ptr()}});
    else
        TextEncodeConcat(section, m_line.Ptr());
    if (m_cond.Count()) {
        const char16_t* cond = Id(TEXT_CONDITION, {{TEXT_PARAM_CODED1, m_cond.Ptr()}});
        if (m_flags & ITEM_NAME_FLAG_COLOR) {
            bool both = (m_flags & ITEM_NAME_FLAG_CONDITION_COLOR) && (m_flags & ITEM_NAME_FLAG_CONDITION);
            TextEncodeString(section, both ? 2369 : 2366, {{TEXT_PARAM_CODED1, cond}});
        } else {
            TextEncodeConcat(section, cond);
        }
    }
    m_flags &= ~ITEM_NAME_FLAG_CONDITION;
    m_cond.SetCount(0);
    m_line.SetCount(0);
}

void CItemName::DamageLine(uint32_t a, uint32_t b) {
    if (m_damageType == DAMAGE_NONE) {
        Line(2440, {{TEXT_PARAM_CODED1, Id(2382)}, {TEXT_PARAM_NUM1, a}, {TEXT_PARAM_NUM2, b}}, 0, 1);
        return;
    }
    uint32_t color = (m_flags & ITEM_NAME_FLAG_DAMAGE_PREFIX) ? COLOR_STAT : 1;
    Line(2441,
         {{TEXT_PARAM_CODED1, Id(2382)},
          {TEXT_PARAM_CODED2, Id(ConstCharGetDamageTextId(m_damageType))},
          {TEXT_PARAM_NUM1, a},
          {TEXT_PARAM_NUM2, b}},
         0, color);
}

// One line for the item types that carry the stat once; three (each emitted) for the rest.
void CItemName::StatLines(uint32_t templ, const char16_t* stat, uint32_t n) {
    uint32_t type = m_in->type;
    if (type == 4 || type == 13 || type == 16 || type == 7 || type == 19) {
        uint32_t times = type == 7 ? 3 : type == 19 ? 2 : 1;
        Line(templ, {{TEXT_PARAM_CODED1, stat}, {TEXT_PARAM_NUM1, times * n}});
        return;
    }
    static const uint32_t CONDS[] = {51815, 51816, 51817};
    for (uint32_t i = 0; i < 3; ++i) {
        Line(templ, {{TEXT_PARAM_CODED1, stat}, {TEXT_PARAM_NUM1, (3 - i) * n}});
        Cond(CONDS[i]);
        Emit();
    }
}

void CItemName::Suffix(uint32_t textId, TextArgs args) {
    m_suffix.SetCount(0);
    TextEncodeString(&m_suffix, textId, args);
}

static uint32_t RankText(uint32_t rank) {
    return rank >= 1 && rank <= 3 ? 2393 + rank : 0;
}

void CItemName::SkillLine(uint32_t skill, uint32_t rank) {
    const ConstSkillData* data;
    if (!Skill(skill, &data))
        return;
    if (m_afterAffix == AFFIX_SUFFIX) {
        if (uint32_t rankText = RankText(rank))
            Suffix(2443, {{TEXT_PARAM_CODED1, Id(data->name)}, {TEXT_PARAM_CODED2, Id(rankText)}});
        else
            Suffix(data->name);
    }
    if (data->flags & 0x10000)
        Cond(2481);
    if (data->flags & 0x20000)
        Cond(2482);
    int32_t level = rank ? (int32_t)(rank * 15 - 14) / 2 : 0;
    Line(data->description, {{TEXT_PARAM_NUM1, ConstSkillScale(level, data->scaleAt0, data->scaleAt15)},
                             {TEXT_PARAM_NUM2, ConstSkillScale(level, data->bonusAt0, data->bonusAt15)},
                             {TEXT_PARAM_NUM3, ConstSkillScale(level, data->durationAt0, data->durationAt15)}});
    Emit();
}

void CItemName::RequiredCondition(uint32_t attribText) {
    Cond(2473, {{TEXT_PARAM_CODED1, Id(attribText)}, {TEXT_PARAM_NUM1, m_requiredValue}});
    m_flags |= ITEM_NAME_FLAG_CONDITION;
}

// Words

bool CItemName::LaterWord(unsigned index, uint32_t modifier) const {
    for (unsigned i = index + 1; i < m_in->codeCount && !ItemCodeIsTerminator(m_in->code[i]); ++i) {
        if (ItemCodeGetModifier(m_in->code[i]) == modifier)
            return true;
    }
    return false;
}

// A prefix, suffix or special name: the text of an item attribute, and the next word may
// give the text instead.
void CItemName::AffixWord(uint32_t word) {
    uint32_t index = (word >> 1) & 0xFFFF;
    if (index >= ITEM_ATTRIBUTES) {
        Skip("item attribute", index);
        return;
    }
    uint32_t text = ConstItemGetAttributeTextId(index);
    uint32_t flags = m_in->itemFlags;
    if (word & 0x20000) {
        if (m_flags & ITEM_NAME_FLAG_SPECIAL_NAME)
            return;
        m_flags |= ITEM_NAME_FLAG_SPECIAL_NAME;
        m_specialName = text;
        if (m_in->type != ITEM_TYPE_COMPONENT && text != NO_TEXT)
            Line(56261, {{TEXT_PARAM_CODED1, Id(text)}});
        return;
    }
    // A unique item without the PvP flag keeps its name bare.
    if ((flags & 0x10) && !(flags & 0x10000000))
        return;
    bool suffix = word & 1;
    uint32_t taken = suffix ? ITEM_NAME_FLAG_SUFFIX : ITEM_NAME_FLAG_PREFIX;
    if (m_flags & taken)
        return;
    m_flags |= taken;
    if (text != NO_TEXT) {
        TArray<char16_t>* buffer = suffix ? &m_suffix : &m_prefix;
        buffer->SetCount(0);
        TextEncodeString(buffer, text);
    }
    m_afterAffix = suffix ? AFFIX_SUFFIX : AFFIX_PREFIX;
}

bool CItemName::TableWord(const Row& row, uint32_t word, unsigned index) {
    if ((row.flags & R_LAST_ONLY) && LaterWord(index, row.modifier))
        return true;
    uint32_t a1 = ItemCodeGetArg1(word), a2 = ItemCodeGetArg2(word), v = ItemCodeGetValue(word);
    // Every lookup first, so that a skipped word leaves nothing behind.
    uint32_t condArg = 0, stat = 0, stat2 = 0, suffix = 0;
    if (row.condArg && !ResolveText(row.condArg, word, &condArg))
        return false;
    if (row.stat && !ResolveText(row.stat, word, &stat))
        return false;
    if (row.stat2 && !ResolveText(row.stat2, word, &stat2))
        return false;
    bool afterSuffix = m_afterAffix == AFFIX_SUFFIX;
    if (afterSuffix && row.suffix == S_EVALUATION) {
        unsigned cls = 0;
        while (cls < EVALUATION_CLASSES && s_evaluation[cls].attribute != a1)
            ++cls;
        if (cls == EVALUATION_CLASSES)
            return Skip("evaluated attribute", a1);
        suffix = s_evaluation[cls].text;
    }
    uint32_t required = 0;
    if (row.condArgs == A_REQUIRED && !AttribText(m_attribRestrict, &required))
        return false;

    if (row.cond) {
        switch (row.condArgs) {
            case A_NONE:
                Cond(row.cond);
                break;
            case A_TEXT_A1:
                Cond(row.cond, {{TEXT_PARAM_CODED1, Id(condArg)}, {TEXT_PARAM_NUM1, a1}});
                break;
            case A_TEXT_A2:
                Cond(row.cond, {{TEXT_PARAM_CODED1, Id(condArg)}, {TEXT_PARAM_NUM1, a2}});
                break;
            case A_TEXT:
                Cond(row.cond, {{TEXT_PARAM_CODED1, Id(condArg)}});
                break;
            case A_NUMBER_A1:
                Cond(row.cond, {{TEXT_PARAM_NUM1, a1}});
                break;
            case A_NUMBER_A2:
                Cond(row.cond, {{TEXT_PARAM_NUM1, a2}});
                break;
            case A_REQUIRED:
                RequiredCondition(required);
                break;
        }
        if (row.flags & R_CONDITION_FLAG)
            m_flags |= ITEM_NAME_FLAG_CONDITION;
    }

    if (row.line) {
        uint32_t section = row.section >= 0 ? (uint32_t)row.section : 1;
        uint32_t color = row.color >= 0 ? (uint32_t)row.color : COLOR_STAT;
        uint32_t number = 0;
        switch (row.number) {
            case N_A1:
                number = a1;
                break;
            case N_A2:
                number = a2;
                break;
            case N_V:
                number = v;
                break;
            case N_100_MINUS_A1:
                number = a1 < 100 ? 100 - a1 : 0;
                break;
            case N_ONE:
                number = 1;
                break;
            case N_PAIR:
                number = m_pairValue;
                break;
        }
        if (row.flags & (R_SIGNED | R_SIGNED_WIDE)) {
            int32_t value = row.number == N_V ? Signed18(v) : Signed10(a1);
            SignedLine(row.flags & R_SIGNED_WIDE, stat, value, section, color);
        } else if (stat && stat2) {
            Line(row.line, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_CODED2, Id(stat2)}}, section, color);
        } else if (stat && row.number) {
            Line(row.line, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_NUM1, number}}, section, color);
        } else if (stat) {
            Line(row.line, {{TEXT_PARAM_CODED1, Id(stat)}}, section, color);
        } else if (row.number) {
            Line(row.line, {{TEXT_PARAM_NUM1, number}}, section, color);
        } else {
            Line(row.line, {}, section, color);
        }
    }

    if (afterSuffix) {
        switch (row.suffix) {
            case S_STAT:
                if (uint32_t rankText = (row.flags & R_SUFFIX_RANK) ? RankText(a2) : 0)
                    Suffix(2443, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_CODED2, Id(rankText)}});
                else
                    Suffix(stat);
                break;
            case S_COND:
                Suffix(condArg);
                break;
            case S_KIND:
                if (m_kindSeen && m_pairValue < CHAR_KINDS)
                    Suffix(ConstCharGetKindSlayingTextId(m_pairValue));
                break;
            case S_EVALUATION:
                Suffix(suffix);
                break;
        }
    }
    return true;
}

bool CItemName::CodeWord(const Row& row, uint32_t word, unsigned index) {
    uint32_t a1 = ItemCodeGetArg1(word), a2 = ItemCodeGetArg2(word), v = ItemCodeGetValue(word);
    uint32_t text = 0;
    switch (row.op) {
        case OP_AFFIX:
            AffixWord(word);
            return true;
        case OP_CLASS_VALUE:
            // Modifier 6: a condition for words of class 2, a line for the rest.
            if ((word >> 30) == 2)
                Cond(2473, {{TEXT_PARAM_CODED1, Id(2390)}, {TEXT_PARAM_NUM1, a1}});
            else
                Line(2474, {{TEXT_PARAM_CODED1, Id(2389)}, {TEXT_PARAM_NUM1, a1}}, 2, 0);
            return true;
        case OP_KIND:
            if (!ResolveText(T_KIND_A1, word, &text))
                return false;
            Cond(2479, {{TEXT_PARAM_CODED1, Id(text)}});
            m_pairValue = a1;
            m_kindSeen = true;
            return true;
        case OP_RANGE:
            Cond(51163);
            if (m_in->level)
                Line(2438,
                     {{TEXT_PARAM_CODED1, Id(2372)},
                      {TEXT_PARAM_NUM1, (uint32_t)((int32_t)a2 + (int32_t)m_in->level * ((int32_t)a1 - (int32_t)a2) / 20)}},
                     0, 1);
            else
                Line(2440, {{TEXT_PARAM_CODED1, Id(2372)}, {TEXT_PARAM_NUM1, a2}, {TEXT_PARAM_NUM2, a1}}, 0, 1);
            return true;
        case OP_PAIR:
            m_pairValue = a2;
            m_pairAttrib = a1;
            return true;
        case OP_DAMAGE:
            if (LaterWord(index, row.modifier))
                return true;
            DamageLine(a2, a1);
            m_flags &= ~ITEM_NAME_FLAG_DAMAGE_PREFIX;
            return true;
        case OP_ABOVE_100:
            if (a1 >= 101)
                Line(2437, {{TEXT_PARAM_CODED1, Id(2380)}, {TEXT_PARAM_NUM1, a1 - 100}}, 1, 1);
            return true;
        case OP_DAMAGE_TYPE:
            if (!DamageText(a1, &text))
                return false;
            m_damageType = a1;
            if (m_afterAffix == AFFIX_PREFIX) {
                m_prefix.SetCount(0);
                TextEncodeString(&m_prefix, ConstCharGetDamagePrefixTextId(a1));
                m_flags |= ITEM_NAME_FLAG_DAMAGE_PREFIX;
            }
            if (m_in->type == ITEM_TYPE_COMPONENT)
                Line(2443, {{TEXT_PARAM_CODED1, Id(2380)}, {TEXT_PARAM_CODED2, Id(text)}});
            return true;
        case OP_DYE:
            if (a1 >= ITEM_COLORS)
                return Skip("colour", a1);
            if (!a1)
                return true;
            text = ConstItemGetColor(a1);
            Suffix(text);
            if (a1 == 1)
                Line(2442, {{TEXT_PARAM_CODED1, Id(2378)}, {TEXT_PARAM_CODED2, Id(text)}}, 0, 1);
            m_flags |= ITEM_NAME_FLAG_DYE;
            return true;
        case OP_SKILL:
            if (row.modifier == 600) {
                if (LaterWord(index, 601))
                    m_pendingSkill = v;
                else
                    SkillLine(v, 1);
            } else if (row.modifier == 601) {
                SkillLine(m_pendingSkill, v + 1);
            } else {
                SkillLine(v & 0xFFFF, ((v >> 16) & 3) + 1);
            }
            return true;
        case OP_TYPE_NAME: {
            text = a1 < ITEM_TYPES ? ItemCliTypeGetInfo(a1).nameTextId : NO_TEXT;
            if (text == NO_TEXT)
                return true;
            const char16_t* name = Id(text);
            if (m_in->type == ITEM_TYPE_COMPONENT && (m_in->itemFlags & 0x4000000))
                name = Id(56363, {{TEXT_PARAM_CODED1, name}});
            Line(37404, {{TEXT_PARAM_CODED1, name}}, 2, 0);
            return true;
        }
        case OP_CATEGORY:
            if ((m_flags & ITEM_NAME_FLAG_FOOTER) && a1 < CATEGORIES && s_category[a1])
                Line(s_category[a1], {}, 2, 0);
            return true;
        case OP_WEAPON_KIND:
            if (m_in->type != 5)
                return true;
            if (a1 >= WEAPON_KINDS)
                return Skip("kind", a1);
            Line(69415, {{TEXT_PARAM_CODED1, Id(69416 + a1)}}, 2, 0);
            return true;
        case OP_NOTE:
            if (a1 == 1)
                Line(2444, {}, 2, 0);
            return true;
        case OP_STAT:
            if (row.modifier == 620) {
                StatLines(2436, Id(2383), a2);
            } else if (row.modifier == 621) {
                StatLines(2436, Id(2386), a1);
            } else {
                if (!DamageText(a2, &text))
                    return false;
                StatLines(53729, Id(text), a1);
            }
            return true;
        case OP_COUNTS: {
            static const uint32_t ODD[] = {1, 3, 5}, LOW[] = {1, 2, 3};
            const uint32_t* numbers = row.modifier == 623 ? LOW : ODD;
            uint32_t cond = row.modifier == 622 ? 27726 : row.modifier == 623 ? 31874 : 52063;
            for (unsigned i = 0; i < 3; ++i) {
                Line(2436, {{TEXT_PARAM_CODED1, Id(2372)}, {TEXT_PARAM_NUM1, a1}});
                Cond(cond, {{TEXT_PARAM_NUM1, numbers[i]}});
                Emit();
            }
            return true;
        }
        case OP_ATTRIBUTES: {
            static const uint32_t TEXTS[] = {2094, 2096, 2100, 2102};
            for (uint32_t t : TEXTS) {
                Line(2436, {{TEXT_PARAM_CODED1, Id(2372)}, {TEXT_PARAM_NUM1, a1}});
                Cond(2473, {{TEXT_PARAM_CODED1, Id(t)}, {TEXT_PARAM_NUM1, a2}});
                Emit();
            }
            return true;
        }
        case OP_TYPE_COUNTS:
            if (!TypeWord(a2, &text))
                return true;
            for (uint32_t n = 1; n <= 4; ++n) {
                Line(2436, {{TEXT_PARAM_CODED1, Id(2372)}, {TEXT_PARAM_NUM1, a1}});
                Cond(52126, {{TEXT_PARAM_CODED1, Id(text)}, {TEXT_PARAM_NUM1, n}});
                Emit();
            }
            return true;
        case OP_HEALTH_STEPS: {
            static const uint32_t STEPS[] = {80, 60, 40, 20};
            for (uint32_t n : STEPS) {
                Line(2436, {{TEXT_PARAM_CODED1, Id(2372)}, {TEXT_PARAM_NUM1, a1}});
                Cond(2491, {{TEXT_PARAM_CODED1, Id(2386)}, {TEXT_PARAM_NUM1, n}});
                Emit();
            }
            return true;
        }
        case OP_CONDITIONS: {
            if (a1 == 9 || a2 == 9)
                return true;
            uint32_t first, second;
            if (!ConditionText(a2, &first) || !ConditionText(a1, &second))
                return false;
            Cond(2482);
            Line(2471, {{TEXT_PARAM_CODED1, Id(first)}});
            Emit();
            Cond(2482);
            Line(2471, {{TEXT_PARAM_CODED1, Id(second)}});
            return true;
        }
        case OP_CONDITION:
            if (a1 == 9)
                return true;
            if (!ConditionText(a1, &text))
                return false;
            Cond(2481);
            Line(2471, {{TEXT_PARAM_CODED1, Id(text)}});
            return true;
        case OP_DESCRIPTION:
            if (v >= ITEM_DESCRIPTIONS)
                return Skip("description", v);
            Line(ConstItemGetDescriptionTextId(v), {}, 2, 0);
            return true;
        case OP_ATTRIBUTE_LINES: {
            const uint32_t* list;
            unsigned count;
            uint32_t own;
            if (m_attribRestrict >= 45 && m_attribRestrict <= 50) {
                list = s_attributeLines[m_attribRestrict - 45].texts;
                count = s_attributeLines[m_attribRestrict - 45].count;
            } else {
                if (!AttribText(m_attribRestrict, &own))
                    return false;
                list = &own;
                count = 1;
            }
            for (unsigned i = 0; i < count; ++i) {
                DamageLine(a2, a1);
                RequiredCondition(list[i]);
                Emit();
            }
            m_flags &= ~ITEM_NAME_FLAG_DAMAGE_PREFIX;
            return true;
        }
        case OP_ATTRIBUTE_BONUS:
            if (row.modifier == 636 && m_attribRestrict == 45) {
                const auto& lines = s_attributeLines[0];
                for (unsigned i = 0; i < lines.count; ++i) {
                    SignedLine(0, 2071, Signed10(a1), 0, 1);
                    Cond(2473, {{TEXT_PARAM_CODED1, Id(lines.texts[i])}, {TEXT_PARAM_NUM1, m_requiredValue}});
                    Emit();
                }
                return true;
            }
            if (!AttribText(m_attribRestrict, &text))
                return false;
            RequiredCondition(text);
            SignedLine(0, row.modifier == 636 ? 2071 : 2069, Signed10(a1), 0, 1);
            return true;
        case OP_REQUIRED_ATTRIBUTE: {
            uint32_t stat = row.modifier == 640 ? 2375 : 2392;
            if (m_attribRestrict != ATTRIB_NONE && !AttribText(m_attribRestrict, &text))
                return false;
            Cond(2439, {{TEXT_PARAM_CODED1, Id(2376)}, {TEXT_PARAM_NUM1, a1}});
            if (m_attribRestrict == ATTRIB_NONE)
                Line(56260, {{TEXT_PARAM_CODED1, Id(stat)}});
            else
                Line(2433, {{TEXT_PARAM_CODED1, Id(stat)}, {TEXT_PARAM_CODED2, Id(text)}});
            return true;
        }
        case OP_LATER_ATTRIBUTE: {
            text = 56454;
            for (unsigned i = index + 1; i < m_in->codeCount && !ItemCodeIsTerminator(m_in->code[i]); ++i) {
                if (ItemCodeGetModifier(m_in->code[i]) == 542) {
                    if (!AttribText(ItemCodeGetArg1(m_in->code[i]), &text))
                        return false;
                    break;
                }
            }
            Cond(2481);
            Line(2436, {{TEXT_PARAM_CODED1, Id(text)}, {TEXT_PARAM_NUM1, a2}});
            return true;
        }
        case OP_HEALTH_BONUS:
            Cond(2439, {{TEXT_PARAM_CODED1, Id(2376)}, {TEXT_PARAM_NUM1, a1}});
            Line(2432, {{TEXT_PARAM_CODED1, Id(2392)}}, a2 == 1 ? 0 : 1, a2 == 1 ? 1 : COLOR_STAT);
            return true;
        default:
            return true;
    }
}

void CItemName::Word(unsigned index) {
    uint32_t word = m_in->code[index];
    Affix after = m_afterAffix;
    m_afterAffix = AFFIX_NONE;
    if ((word & WORD_HIDDEN) || (word >> 30) == 3)
        return;
    m_modifier = ItemCodeGetModifier(word);
    const Row* row = ItemNameFindRow(m_modifier);
    if (!row)
        return;
    if (row->op == OP_AFFIX && (m_flags & ITEM_NAME_FLAG_NO_AFFIX)) {
        m_skipNext = 1;
        return;
    }
    m_afterAffix = row->op == OP_AFFIX ? AFFIX_NONE : after;
    if (row->op == OP_TABLE)
        TableWord(*row, word, index);
    else
        CodeWord(*row, word, index);
    if (row->op != OP_AFFIX)
        m_afterAffix = AFFIX_NONE;
}

// Names

void CItemName::NameForm(TArray<char16_t>* out, uint32_t count) {
    out->SetCount(0);
    const char16_t* base = m_in->baseName;
    ASSERT_MSG(base && *base, "m_baseName");
    uint32_t flags = m_flags;
    if (m_in->type == ITEM_TYPE_COMPONENT && m_specialName != NO_TEXT) {
        TextEncodeString(out, 56261, {{TEXT_PARAM_CODED1, Id(m_specialName)}});
        if (flags & ITEM_NAME_FLAG_NAME_VALUE)
            TextEncodeString(out, 71729);
        return;
    }
    bool prefix = m_prefix.Count(), suffix = m_suffix.Count(), dye = flags & ITEM_NAME_FLAG_DYE;
    TArray<char16_t>* form = &m_form;
    form->SetCount(0);
    if (count > 1 || (flags & ITEM_NAME_FLAG_QUANTITY_FORM)) {
        if (prefix && suffix)
            TextEncodeString(form, dye ? 2360 : 2359,
                             {{TEXT_PARAM_NUM1, count},
                              {TEXT_PARAM_CODED1, base},
                              {TEXT_PARAM_CODED2, m_prefix.Ptr()},
                              {TEXT_PARAM_CODED3, m_suffix.Ptr()}});
        else if (prefix)
            TextEncodeString(form, 2358,
                             {{TEXT_PARAM_NUM1, count}, {TEXT_PARAM_CODED1, base}, {TEXT_PARAM_CODED2, m_prefix.Ptr()}});
        else if (suffix)
            TextEncodeString(form, dye ? 2362 : 2361,
                             {{TEXT_PARAM_NUM1, count}, {TEXT_PARAM_CODED1, base}, {TEXT_PARAM_CODED2, m_suffix.Ptr()}});
        else
            TextEncodeString(form, 2357, {{TEXT_PARAM_NUM1, count}, {TEXT_PARAM_CODED1, base}});
    } else if (prefix && suffix) {
        TextEncodeString(form, dye ? 2354 : 2353,
                         {{TEXT_PARAM_CODED1, base}, {TEXT_PARAM_CODED2, m_prefix.Ptr()}, {TEXT_PARAM_CODED3, m_suffix.Ptr()}});
    } else if (prefix) {
        TextEncodeString(form, 2352, {{TEXT_PARAM_CODED1, base}, {TEXT_PARAM_CODED2, m_prefix.Ptr()}});
    } else if (suffix) {
        TextEncodeString(form, dye ? 2356 : 2355, {{TEXT_PARAM_CODED1, base}, {TEXT_PARAM_CODED2, m_suffix.Ptr()}});
    } else {
        TextEncodeConcat(form, base);
    }
    if (flags & ITEM_NAME_FLAG_COLOR) {
        uint32_t item = m_in->itemFlags, color;
        if ((item & 0x10) && (item & 0x10000000))
            color = 65820;
        else if (item & 0x10)
            color = 2371;
        else if (item & 0x20000)
            color = 2368;
        else if (item & 0x400000)
            color = 2370;
        else if (flags & ITEM_NAME_FLAG_STAT_LINE)
            color = 2367;
        else
            color = 2365;
        TextEncodeString(out, color, {{TEXT_PARAM_CODED1, form->Ptr()}});
    } else {
        TextEncodeConcat(out, form->Ptr());
    }
    if (flags & ITEM_NAME_FLAG_NAME_VALUE)
        TextEncodeString(out, 71729);
}

// Composing

void CItemName::Compose(const ItemNameInput& input, ItemNameTexts* out) {
    m_in = &input;
    const uint32_t mask = input.mask, flags = input.itemFlags, type = input.type;
    m_flags = 0;
    m_pairValue = m_pairAttrib = m_pendingSkill = 0;
    m_kindSeen = false;
    m_attribRestrict = ATTRIB_NONE;
    m_requiredValue = 0;
    m_colorCurr = 1;
    m_damageType = DAMAGE_NONE;
    m_specialName = NO_TEXT;
    m_section = 2;
    m_afterAffix = AFFIX_NONE;
    m_modifier = 0;
    m_logged = false;
    m_skipNext = 0;
    for (TArray<char16_t>* buffer : {&m_line, &m_cond, &m_prefix, &m_suffix, &m_sections[0], &m_sections[1],
                                     &m_sections[2], &m_name, &m_singular, &m_description})
        buffer->SetCount(0);

    if (mask & ITEM_NAME_MASK_COLOR)
        m_flags |= ITEM_NAME_FLAG_COLOR;
    if (mask & ITEM_NAME_MASK_CONDITION_COLOR)
        m_flags |= ITEM_NAME_FLAG_CONDITION_COLOR;
    if (mask & ITEM_NAME_MASK_ALWAYS_QUANTITY)
        m_flags |= ITEM_NAME_FLAG_QUANTITY_FORM;
    if (mask & ITEM_NAME_MASK_NO_AFFIX)
        m_flags |= ITEM_NAME_FLAG_NO_AFFIX;
    if ((mask & ITEM_NAME_MASK_NAME_VALUE) && input.nameValue)
        m_flags |= ITEM_NAME_FLAG_NAME_VALUE;
    if (mask & ITEM_NAME_MASK_FOOTER)
        m_flags |= ITEM_NAME_FLAG_FOOTER;

    // Header lines.
    if (flags & 0x800000) {
        Line(2453, {}, 1, COLOR_STAT);
        Emit();
    }
    if (((flags >> 26) & 3) == 2) {
        Line(55327, {}, 2, COLOR_STAT);
        Emit();
    }
    if ((flags & 0x2) && (flags & 0x4000) && type) {
        Line(70534, {}, 2, 1);
        Emit();
    }
    if (mask & ITEM_NAME_MASK_HEADER) {
        if (type == 0 || type == 17)
            Line(2461, {}, 0, 1);
        else if (type == 8)
            Line(2454, {}, 0, 1);
        else if (type == 21)
            Line(2460, {}, 0, 1);
        else if (type == 11 && !(flags & (0x20000 | 0x100)))
            Line((flags & 0x20) ? 2458 : 2457, {}, 0, 1);
    }
    if (type == 17)
        m_flags |= ITEM_NAME_FLAG_NO_CODE;
    Emit();
    if ((flags & 0x200000) && type != 5) {
        Line(type == 32 ? 2451 : 2452, {}, 2, 0);
        Emit();
    }

    // The attribute requirement, wherever it stands; the last one counts.
    unsigned count = 0;
    while (count < input.codeCount && !ItemCodeIsTerminator(input.code[count]))
        ++count;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t word = input.code[i];
        if (ItemCodeGetModifier(word) != 633)
            continue;
        m_modifier = 633;
        if (ItemCodeGetArg1(word) >= CHAR_ATTRIBS) {
            Skip("attribute", ItemCodeGetArg1(word));
            continue;
        }
        m_attribRestrict = ItemCodeGetArg1(word);
        m_requiredValue = ItemCodeGetArg2(word);
    }

    // The code in runs, a line each; a word with the line-end bit closes its run.
    if (!(m_flags & ITEM_NAME_FLAG_NO_CODE)) {
        for (unsigned i = 0; i < count; ++i) {
            if (m_skipNext) {
                m_skipNext = 0;
                m_afterAffix = AFFIX_NONE;
            } else {
                Word(i);
            }
            if (input.code[i] & WORD_LINE_END)
                Emit();
        }
        Emit();
    }

    // Footer lines.
    if ((mask & ITEM_NAME_MASK_VALUE) && input.unitValue && type != 3 && type != 20 && (flags & 0x1)) {
        uint64_t amount = (uint64_t)input.quantity * input.unitValue;
        TArray<char16_t>* money = Temp();
        IItemCliEncodeMoney(money, amount > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)amount, true);
        Line(2442, {{TEXT_PARAM_CODED1, Id(2393)}, {TEXT_PARAM_CODED2, money->Ptr()}}, 2, 0);
        Emit();
    }
    if (m_flags & ITEM_NAME_FLAG_NAME_VALUE) {
        TArray<char16_t>* money = Temp();
        IItemCliEncodeMoney(money, input.nameValue, true);
        Line(2442, {{TEXT_PARAM_CODED1, Id(71728)}, {TEXT_PARAM_CODED2, money->Ptr()}}, 2, 8);
        Emit();
    }
    if (m_flags & ITEM_NAME_FLAG_FOOTER) {
        uint32_t text = 0;
        switch (type) {
            case 0:
            case 17:
                text = 2462;
                break;
            case 8:
                text = 2455;
                break;
            case 10:
                text = 2456;
                break;
            case 14:
                text = 2459;
                break;
            case 31:
                text = 2463;
                break;
            case 33:
                text = 771;
                break;
            case 34:
                text = 770;
                break;
        }
        if (text)
            Line(text, {}, 2, 0);
    }
    Emit();

    NameForm(&m_name, type == ITEM_TYPE_UNIT_VALUE ? input.unitValue : input.quantity);
    NameForm(&m_singular, 1);
    for (TArray<char16_t>& section : m_sections) {
        if (!section.Count())
            continue;
        if (m_description.Count())
            TextEncodeString(&m_description, TEXT_LINE_BREAK);
        TextEncodeConcat(&m_description, section.Ptr());
    }
    out->name = m_name.Ptr();
    out->singularName = m_singular.Ptr();
    out->description = m_description.Count() ? m_description.Ptr() : nullptr;
}

CItemName* ItemNameCreate() {
    return new CItemName;
}

void ItemNameDestroy(CItemName* composer) {
    delete composer;
}

void ItemNameComposeTexts(CItemName* composer, const ItemNameInput& input, ItemNameTexts* out) {
    composer->Compose(input, out);
}

uint32_t ItemNameGetFlags(const CItemName* composer) {
    return composer->Flags();
}

TArray<char16_t>* ItemNameGetExtraBuffer(CItemName* composer) {
    return composer->Extra();
}
