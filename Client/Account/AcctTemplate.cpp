#include "Client/Account/AcctTemplate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Services/BitIo.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"

#include <string.h>

static constexpr char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned TEMPLATE_CODE_GROWTH = 256;
constexpr uint32_t TEMPLATE_ATTRIB_VALUE_MAX = 12;
// The skill row's type byte of a skill a bar may hold.
constexpr uint32_t TEMPLATE_SKILL_TYPE_BAR = 1;
// A first nibble of 1 is read as an equipment body by the combined reader.
constexpr uint32_t TEMPLATE_CODE_TYPE_BARE_EQUIP = 1;

struct AlphabetIndex {
    int8_t value[256];
    constexpr AlphabetIndex() : value() {
        for (unsigned c = 0; c < 256; ++c)
            value[c] = -1;
        for (unsigned k = 0; k < 64; ++k)
            value[(uint8_t)s_alphabet[k]] = (int8_t)k;
    }
};

static constexpr AlphabetIndex s_alphabetIndex;

static int AlphabetValue(uint8_t c) {
    return s_alphabetIndex.value[c];
}

// Significant bits of v; a value below 1 counts as 1.
static unsigned Bits(uint32_t v) {
    unsigned n = 1;
    while (n < 32 && (v >> n))
        ++n;
    return n;
}

// Both directions work in groups of four characters to three bytes: the same bits as writing
// six at a time least significant first and flushing, without a call a character.
static unsigned AlphabetPrefix(const char* text, unsigned length) {
    unsigned n = 0;
    while (n < length && AlphabetValue((uint8_t)text[n]) >= 0)
        ++n;
    return n;
}

static void PackCharacters(const uint8_t* values, unsigned count, TArray<uint8_t>* bytes) {
    unsigned at = bytes->Count();
    bytes->SetCount(at + (6 * count + 7) / 8);
    uint8_t* out = bytes->Ptr() + at;
    unsigned i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t v = values[i] | values[i + 1] << 6 | values[i + 2] << 12 | (uint32_t)values[i + 3] << 18;
        *out++ = (uint8_t)v;
        *out++ = (uint8_t)(v >> 8);
        *out++ = (uint8_t)(v >> 16);
    }
    uint32_t v = 0;
    for (unsigned k = 0; i + k < count; ++k)
        v |= (uint32_t)values[i + k] << (6 * k);
    for (unsigned k = 0; k < (6 * (count - i) + 7) / 8; ++k)
        *out++ = (uint8_t)(v >> (8 * k));
}

void TemplateCodeTextToBits(const char* text, unsigned length, TArray<uint8_t>* bytes) {
    unsigned count = AlphabetPrefix(text, length);
    uint8_t values[256];
    for (unsigned done = 0; done < count;) {
        // Whole groups per chunk, so the bytes of one chunk never share a byte with the next.
        unsigned take = count - done < sizeof(values) ? count - done : sizeof(values);
        for (unsigned i = 0; i < take; ++i)
            values[i] = (uint8_t)AlphabetValue((uint8_t)text[done + i]);
        PackCharacters(values, take, bytes);
        done += take;
    }
}

void TemplateCodeBitsToText(const uint8_t* bytes, unsigned count, TArray<char>* text) {
    unsigned at = text->Count();
    text->SetCount(at + (8 * count + 5) / 6);
    char* out = text->Ptr() + at;
    unsigned i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = bytes[i] | bytes[i + 1] << 8 | (uint32_t)bytes[i + 2] << 16;
        *out++ = s_alphabet[v & 63];
        *out++ = s_alphabet[(v >> 6) & 63];
        *out++ = s_alphabet[(v >> 12) & 63];
        *out++ = s_alphabet[v >> 18];
    }
    uint32_t v = 0;
    for (unsigned k = 0; i + k < count; ++k)
        v |= (uint32_t)bytes[i + k] << (8 * k);
    for (unsigned k = 0; k < (8 * (count - i) + 5) / 6; ++k)
        *out++ = s_alphabet[(v >> (6 * k)) & 63];
}

// Skill codes

void AcctTemplateSkillWriteBits(const AccountTemplateDataSkill& data, BitWriter* writer) {
    ASSERT_MSG(data.profPrimary < CHAR_PROFESSIONS, "data.profPrimary < CHAR_PROFESSIONS");
    ASSERT_MSG(data.profSecondary < CHAR_PROFESSIONS, "data.profSecondary < CHAR_PROFESSIONS");
    ASSERT_MSG(data.attribCount < ACCOUNT_TEMPLATE_ATTRIBS, "data.attribCount < arrsize(data.attrib)");
    ASSERT_MSG(data.attribCount < 16, "data.attribCount < 16");
    uint32_t maxAttrib = 0;
    for (unsigned i = 0; i < data.attribCount; ++i) {
        ASSERT_MSG(data.attrib[i] < CHAR_ATTRIBS, "data.attrib[index] < CHAR_ATTRIBS");
        ASSERT_MSG(data.attribValue[i] <= TEMPLATE_ATTRIB_VALUE_MAX, "data.attribValue[index] <= 12");
        if (data.attrib[i] > maxAttrib)
            maxAttrib = data.attrib[i];
    }
    uint32_t maxSkill = 0;
    for (unsigned i = 0; i < ACCOUNT_TEMPLATE_SKILLS; ++i) {
        ASSERT_MSG(data.skill[i] < SKILLS, "data.skill[index] < SKILLS");
        if (data.skill[i] > maxSkill)
            maxSkill = data.skill[i];
    }

    unsigned n = Bits(data.profPrimary > data.profSecondary ? data.profPrimary : data.profSecondary);
    unsigned profCode = n < 5 ? 0 : (n - 3) / 2;
    ASSERT_MSG(profCode < 4, "bitCountEncoding < 4");
    n = Bits(maxAttrib);
    unsigned attribCode = n >= 5 ? n - 4 : 0;
    ASSERT_MSG(attribCode < 16, "bitCountEncoding < 16");
    n = Bits(maxSkill);
    unsigned skillCode = n >= 9 ? n - 8 : 0;
    ASSERT_MSG(skillCode < 16, "bitCountEncoding < 16");

    writer->Write(4, TEMPLATE_CODE_TYPE_SKILL);
    writer->Write(4, TEMPLATE_CODE_VERSION);
    writer->Write(2, profCode);
    writer->Write(2 * profCode + 4, data.profPrimary);
    writer->Write(2 * profCode + 4, data.profSecondary);
    writer->Write(4, data.attribCount);
    writer->Write(4, attribCode);
    for (unsigned i = 0; i < data.attribCount; ++i) {
        writer->Write(attribCode + 4, data.attrib[i]);
        writer->Write(4, data.attribValue[i]);
    }
    writer->Write(4, skillCode);
    for (unsigned i = 0; i < ACCOUNT_TEMPLATE_SKILLS; ++i)
        writer->Write(skillCode + 8, data.skill[i]);
}

static bool AttribFits(const AccountTemplateDataSkill& data, uint32_t attrib) {
    uint32_t profession = ConstAttribGetProfession(attrib);
    if (profession == CONST_ATTRIB_NO_PROFESSION)
        return false;
    if (profession != data.profPrimary && profession != data.profSecondary)
        return false;
    return ConstAttribGetFlags(attrib) != CONST_ATTRIB_FLAG_PRIMARY || profession == data.profPrimary;
}

static uint32_t SkillReadBody(BitReader* reader, AccountTemplateDataSkill* data) {
    memset(data, 0, sizeof(*data));
    unsigned profCode = BitReaderRead(reader, 2);
    data->profPrimary = BitReaderRead(reader, 2 * profCode + 4);
    data->profSecondary = BitReaderRead(reader, 2 * profCode + 4);
    data->attribCount = BitReaderRead(reader, 4);
    unsigned attribWidth = BitReaderRead(reader, 4) + 4;
    bool valid = data->profPrimary != 0 && data->profPrimary < CHAR_PROFESSIONS &&
                 data->profSecondary < CHAR_PROFESSIONS && data->attribCount < ACCOUNT_TEMPLATE_ATTRIBS;
    unsigned pairs = data->attribCount < ACCOUNT_TEMPLATE_ATTRIBS ? data->attribCount : ACCOUNT_TEMPLATE_ATTRIBS;
    for (unsigned i = 0; i < pairs; ++i) {
        data->attrib[i] = BitReaderRead(reader, attribWidth);
        data->attribValue[i] = BitReaderRead(reader, 4);
        if (!valid)
            continue;
        valid = data->attribValue[i] <= TEMPLATE_ATTRIB_VALUE_MAX && data->attrib[i] < CHAR_ATTRIBS &&
                AttribFits(*data, data->attrib[i]);
    }
    unsigned skillWidth = BitReaderRead(reader, 4) + 8;
    for (unsigned i = 0; i < ACCOUNT_TEMPLATE_SKILLS; ++i) {
        uint32_t skill = BitReaderRead(reader, skillWidth);
        data->skill[i] = skill;
        if (!valid || !skill)
            continue;
        const ConstSkillData* row = ConstSkillFindData(skill);
        valid = row && row->type == TEMPLATE_SKILL_TYPE_BAR &&
                (row->profession == 0 || row->profession == data->profPrimary ||
                 row->profession == data->profSecondary);
    }
    return valid && !BitReaderHasError(reader);
}

// Equipment codes

void AcctTemplateEquipWriteBits(const AccountTemplateDataEquip& data, BitWriter* writer) {
    unsigned itemWidth = Bits(ITEM_PVP_ITEM_COUNT + 1);
    unsigned unlockWidth = Bits(ITEM_PVP_UNLOCK_COUNT + 1);
    ASSERT_MSG(itemWidth < 16, "bitCountPvpItemIndex < 16");
    ASSERT_MSG(unlockWidth < 16, "bitCountUnlockId < 16");
    ASSERT(data.itemCount <= ACCOUNT_TEMPLATE_EQUIP_ITEMS);
    writer->Write(4, TEMPLATE_CODE_TYPE_EQUIP);
    writer->Write(4, TEMPLATE_CODE_VERSION);
    writer->Write(4, itemWidth);
    writer->Write(4, unlockWidth);
    writer->Write(3, data.itemCount);
    for (unsigned i = 0; i < data.itemCount; ++i) {
        const AccountTemplateDataEquip::Item& item = data.item[i];
        ASSERT(item.unlockCount <= ITEM_UPGRADE_SLOTS);
        writer->Write(3, item.equipSlot);
        writer->Write(itemWidth, item.pvpItemIndex);
        writer->Write(2, item.unlockCount);
        writer->Write(4, item.color);
        for (unsigned u = 0; u < item.unlockCount; ++u)
            writer->Write(unlockWidth, item.unlockId[u]);
    }
}

static uint32_t EquipReadBody(BitReader* reader, AccountTemplateDataEquip* data) {
    memset(data, 0, sizeof(*data));
    unsigned itemWidth = BitReaderRead(reader, 4);
    unsigned unlockWidth = BitReaderRead(reader, 4);
    data->itemCount = BitReaderRead(reader, 3);
    bool valid = true;
    for (unsigned i = 0; i < data->itemCount; ++i) {
        AccountTemplateDataEquip::Item& item = data->item[i];
        item.equipSlot = BitReaderRead(reader, 3);
        item.pvpItemIndex = BitReaderRead(reader, itemWidth);
        item.unlockCount = BitReaderRead(reader, 2);
        item.color = BitReaderRead(reader, 4);
        valid = valid && item.pvpItemIndex < ITEM_PVP_ITEM_COUNT && item.equipSlot < ITEM_EQUIP_SLOTS &&
                item.unlockCount <= ITEM_UPGRADE_SLOTS && item.color < ITEM_COLORS && item.color != 1;
        // Two bits never exceed the three slots, so the unlock ids always fit the record.
        for (unsigned u = 0; u < item.unlockCount; ++u) {
            item.unlockId[u] = BitReaderRead(reader, unlockWidth);
            valid = valid && item.unlockId[u] < ITEM_PVP_UNLOCK_COUNT;
        }
    }
    return valid && !BitReaderHasError(reader);
}

// Readers by first nibble

uint32_t AcctTemplateSkillReadBits(BitReader* reader, AccountTemplateDataSkill* data) {
    uint32_t type = BitReaderRead(reader, 4);
    if (type == TEMPLATE_CODE_TYPE_EQUIP) {
        memset(data, 0, sizeof(*data));
        return 0;
    }
    if (type == TEMPLATE_CODE_TYPE_SKILL && BitReaderRead(reader, 4) != TEMPLATE_CODE_VERSION) {
        memset(data, 0, sizeof(*data));
        return 0;
    }
    if (SkillReadBody(reader, data))
        return 1;
    memset(data, 0, sizeof(*data));
    return 0;
}

uint32_t AcctTemplateEquipReadBits(BitReader* reader, AccountTemplateDataEquip* data) {
    uint32_t type = BitReaderRead(reader, 4);
    if (type == TEMPLATE_CODE_TYPE_SKILL) {
        memset(data, 0, sizeof(*data));
        return 0;
    }
    if (type == TEMPLATE_CODE_TYPE_EQUIP && BitReaderRead(reader, 4) != TEMPLATE_CODE_VERSION) {
        memset(data, 0, sizeof(*data));
        return 0;
    }
    if (EquipReadBody(reader, data))
        return 1;
    memset(data, 0, sizeof(*data));
    return 0;
}

uint32_t AcctTemplateReadAny(BitReader* reader, AccountTemplateDataSkill* skill, AccountTemplateDataEquip* equip) {
    memset(skill, 0, sizeof(*skill));
    memset(equip, 0, sizeof(*equip));
    uint32_t type = BitReaderRead(reader, 4);
    if ((type == TEMPLATE_CODE_TYPE_SKILL || type == TEMPLATE_CODE_TYPE_EQUIP) &&
        BitReaderRead(reader, 4) != TEMPLATE_CODE_VERSION)
        return 2;
    if (type == TEMPLATE_CODE_TYPE_EQUIP || type == TEMPLATE_CODE_TYPE_BARE_EQUIP) {
        if (EquipReadBody(reader, equip))
            return ACCOUNT_TEMPLATE_TYPE_EQUIP;
        memset(equip, 0, sizeof(*equip));
        return 2;
    }
    if (SkillReadBody(reader, skill))
        return ACCOUNT_TEMPLATE_TYPE_SKILL;
    memset(skill, 0, sizeof(*skill));
    return 2;
}

// Text entry points

// The calling thread's scratch arrays, kept between codes so that a code costs no allocation
// once they have grown.
struct CodeScratch {
    TArray<uint8_t> bytes{TEMPLATE_CODE_GROWTH};
    TArray<char> text{TEMPLATE_CODE_GROWTH};
};

static CodeScratch& Scratch() {
    static thread_local CodeScratch s_scratch;
    s_scratch.bytes.Trim(0);
    s_scratch.text.Trim(0);
    return s_scratch;
}

static void BytesToWide(const TArray<uint8_t>& bytes, TArray<char>* text, TArray<char16_t>* code) {
    TemplateCodeBitsToText(bytes.Ptr(), bytes.Count(), text);
    code->SetCount(text->Count() + 1);
    for (unsigned i = 0; i < text->Count(); ++i)
        (*code)[i] = (char16_t)(uint8_t)(*text)[i];
    (*code)[text->Count()] = 0;
}

void AcctTemplateSkillEncode(const AccountTemplateDataSkill& data, TArray<char16_t>* code) {
    ASSERT_MSG(code, "code");
    CodeScratch& scratch = Scratch();
    BitWriter writer;
    BitWriterInitArray(&writer, &scratch.bytes);
    AcctTemplateSkillWriteBits(data, &writer);
    writer.Flush();
    BytesToWide(scratch.bytes, &scratch.text, code);
}

void AcctTemplateEquipEncode(const AccountTemplateDataEquip& data, TArray<char16_t>* code) {
    ASSERT_MSG(code, "code");
    CodeScratch& scratch = Scratch();
    BitWriter writer;
    BitWriterInitArray(&writer, &scratch.bytes);
    AcctTemplateEquipWriteBits(data, &writer);
    writer.Flush();
    BytesToWide(scratch.bytes, &scratch.text, code);
}

void TemplateCodeWideToBits(const char16_t* code, TArray<uint8_t>* bytes) {
    uint8_t values[256];
    unsigned count = 0;
    for (const char16_t* c = code;; ++c) {
        int value = *c < 0x80 ? AlphabetValue((uint8_t)*c) : -1;
        // A full chunk is whole groups of four, so packing it alone keeps the stream's bits.
        if (value < 0 || count == sizeof(values)) {
            PackCharacters(values, count, bytes);
            count = 0;
            if (value < 0)
                break;
        }
        values[count++] = (uint8_t)value;
    }
}

uint32_t AcctTemplateSkillDecode(const char16_t* code, AccountTemplateDataSkill* skillData, uint32_t* error) {
    ASSERT_MSG(code, "code");
    ASSERT_MSG(skillData, "skillData");
    ASSERT_MSG(error, "error");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    CodeScratch& scratch = Scratch();
    TemplateCodeWideToBits(code, &scratch.bytes);
    BitReader reader;
    BitReaderInitArray(&reader, &scratch.bytes);
    if (AcctTemplateSkillReadBits(&reader, skillData))
        return 1;
    *error = ACCOUNT_TEMPLATE_ERROR_INVALID;
    return 0;
}

uint32_t AcctTemplateEquipDecode(const char16_t* code, AccountTemplateDataEquip* equipData, uint32_t* error) {
    ASSERT_MSG(code, "code");
    ASSERT_MSG(equipData, "equipData");
    ASSERT_MSG(error, "error");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    CodeScratch& scratch = Scratch();
    TemplateCodeWideToBits(code, &scratch.bytes);
    BitReader reader;
    BitReaderInitArray(&reader, &scratch.bytes);
    if (AcctTemplateEquipReadBits(&reader, equipData))
        return 1;
    *error = ACCOUNT_TEMPLATE_ERROR_INVALID;
    return 0;
}

// Secondary profession

uint32_t AcctTemplateUsesSecondary(const AccountTemplateDataSkill& data) {
    if (!data.profSecondary)
        return 0;
    unsigned count = data.attribCount < ACCOUNT_TEMPLATE_ATTRIBS ? data.attribCount : ACCOUNT_TEMPLATE_ATTRIBS;
    for (unsigned i = 0; i < count; ++i)
        if (data.attrib[i] < CHAR_ATTRIBS && ConstAttribGetProfession(data.attrib[i]) == data.profSecondary)
            return 1;
    for (unsigned i = 0; i < ACCOUNT_TEMPLATE_SKILLS; ++i) {
        const ConstSkillData* row = data.skill[i] ? ConstSkillFindData(data.skill[i]) : nullptr;
        if (row && row->profession == data.profSecondary)
            return 1;
    }
    return 0;
}

void AcctTemplateClearUnusedSecondary(AccountTemplateDataSkill* data) {
    ASSERT_MSG(data, "data");
    if (!AcctTemplateUsesSecondary(*data))
        data->profSecondary = 0;
}
