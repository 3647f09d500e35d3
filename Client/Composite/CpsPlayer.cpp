#include "Client/Composite/CpsPlayer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsData.h"
#include "Engine/Model/ModelTime.h"

constexpr unsigned PLAYER_RACES = 3;
constexpr unsigned PLAYER_SEXES = 2;
constexpr uint32_t PLAYER_MODEL_FLAGS = 0x100;
constexpr uint32_t PLAYER_MODEL_FLAG_EXTRA = 0x10;

// Appearance fields.
enum : unsigned {
    FIELD_PROFESSION = 3,
    FIELD_RACE = 4,
    FIELD_HEIGHT = 5,
    FIELD_SEX = 6,
};

float CompositePlayerGetScale(unsigned profession, unsigned sex, int height) {
    static const float s_scaleBase[COMPOSITE_PROFESSIONS] = {1.0f, 1.05f, 1.0f, 0.95f, 1.03f, 1.05f,
                                                            1.05f, 1.0f,  1.03f, 1.0f, 1.0f};
    ASSERT(profession < COMPOSITE_PROFESSIONS);
    float lo = s_scaleBase[profession] - 0.08f, hi = s_scaleBase[profession] + 0.08f;
    if (sex == 1) {
        lo -= 0.06f;
        hi -= 0.06f;
    }
    return lo + (hi - lo) / 15 * (float)(height + 8);
}

// The skeleton file of the combination, 0 when the data have none.
static uint32_t FindSkeleton(uint32_t flags, unsigned race, unsigned sex, unsigned profession) {
    unsigned count = 0;
    unsigned type = flags & COMPOSITE_PLAYER_SKELETON_SET_2 ? 2 : 1;
    const uint16_t* ids = CompositeDataGetIds(type, race, profession, &count);
    unsigned records = 0;
    CompositeDataGetRecords(&records);
    if (!count || !ids[0] || ids[0] >= records)
        return 0;
    uint32_t fileId = CompositeDataGetRecord(ids[0])->fileIds[sex ? 5 : 0];
    return fileId & FILE_ID_RESERVED_BIT ? 0 : fileId;
}

// The appearance field, logged and taken as 0 when beyond what the lists are indexed by.
static unsigned Field(uint32_t appearance, unsigned field, unsigned limit, const char* name) {
    unsigned value = CharDataAppearanceGet(field, appearance);
    if (value < limit)
        return value;
    LogWrite(LOG_TYPE_ERROR, "Composite: appearance %#x has %s %u: taken as 0", appearance, name, value);
    return 0;
}

CICompositePlayer::CICompositePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance)
    : m_appearance(appearance), m_flags(flags), m_resolution(resolution) {
    m_profession = Field(appearance, FIELD_PROFESSION, COMPOSITE_PROFESSIONS, "profession");
    m_race = Field(appearance, FIELD_RACE, PLAYER_RACES, "race");
    m_sex = Field(appearance, FIELD_SEX, PLAYER_SEXES, "sex");
}

bool CICompositePlayer::IsLinkModelReady(HModel linkModel) {
    return !(m_flags & COMPOSITE_PLAYER_LINK_WHEN_BUILT) || ModelIsBuilt(linkModel);
}

HCompositePlayer CompositeCreatePlayer(uint32_t flags, uint32_t resolution, uint32_t appearance, const Vec3& position,
                                       HModel* model, float* scale) {
    CICompositePlayer* composite = new CICompositePlayer(flags, resolution, appearance);
    // The first combination with a skeleton, race fastest, then sex, then profession.
    unsigned race = composite->m_race, sex = composite->m_sex, profession = composite->m_profession;
    uint32_t skeleton = 0;
    for (unsigned tries = 0; tries < PLAYER_RACES * PLAYER_SEXES * COMPOSITE_PROFESSIONS; ++tries) {
        skeleton = FindSkeleton(flags, race, sex, profession);
        if (skeleton)
            break;
        if (!tries)
            LogWrite(LOG_TYPE_PERF, "Composite: %s [race %u, sex %u, profession %u]", "Missing skeleton", race, sex,
                     profession);
        race = (race + 1) % PLAYER_RACES;
        if (race == composite->m_race) {
            sex ^= 1;
            if (sex == composite->m_sex)
                profession = (profession + 1) % COMPOSITE_PROFESSIONS;
        }
    }
    if (skeleton && (race != composite->m_race || sex != composite->m_sex || profession != composite->m_profession))
        LogWrite(LOG_TYPE_PERF, "Composite: %s [race %u, sex %u, profession %u]", "Substituting", race, sex,
                 profession);
    composite->m_race = race;
    composite->m_sex = sex;
    composite->m_profession = profession;
    uint32_t modelFlags = PLAYER_MODEL_FLAGS | (flags & COMPOSITE_PLAYER_MODEL_FLAG ? PLAYER_MODEL_FLAG_EXTRA : 0);
    if (skeleton) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, skeleton);
        composite->m_model = ModelCreateSkeletonOnly(path, position, modelFlags, nullptr);
    } else {
        // The data file is downloaded: without any skeleton the character is not shown.
        LogWrite(LOG_TYPE_ERROR, "Failed to find any composite assets");
        composite->m_model = ModelCreate(u"", position, modelFlags, nullptr);
    }
    ASSERT(composite->m_model);
    int height = (int)(CharDataAppearanceGet(FIELD_HEIGHT, appearance) & 0xF);
    if (height >= 8)
        height -= 16;
    float given = CompositePlayerGetScale(composite->m_profession, composite->m_sex, height);
    ModelSetScale(composite->m_model, given);
    if (model)
        *model = HandleDuplicate(composite->m_model);
    if (scale)
        *scale = given;
    composite->MarkDirty();
    return ICompositeCreateHandle(composite, "HCompositePlayer");
}
