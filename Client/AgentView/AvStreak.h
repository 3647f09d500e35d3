#pragma once
// Weapon and effect streaks: a fading ribbon behind a moving model. Every frame two points of
// the model are sampled; ribbon segments are added between the last pair and the new one at
// the rate the streak class sets, and every segment's opacity fades over the class's segment
// lifetime. One dynamic vertex set and one material draw a streak.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/RefObject.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
typedef struct HandleRec* HGrDynaset;
typedef struct HandleRec* HModel;
typedef struct HandleRec* HStreak;
struct ConstStreakClass;

constexpr uint32_t AV_STREAK_ACCESS_KEY = 0x7374726b;  // "strk"
// The attachment points a model is streaked between.
constexpr uint32_t AV_STREAK_POINT_KEY = 0x5D820664;
// Vertices of a segment: the trailing edge (0, 1, 3), the leading edge (2, 5, 4).
constexpr unsigned AV_STREAK_SEGMENT_VERTICES = 6;
// The longest streak a caller may ask for.
constexpr float AV_STREAK_MAX_SECONDS = 60;

struct AvStreakVertex {
    Vec3 position;
    uint32_t colour;  // only the alpha byte is used
    float u, v;
};
static_assert(sizeof(AvStreakVertex) == 24, "vertex format 265");

class CStreak : public CRefObject {
public:
    CStreak() = default;
    ~CStreak() override;
    // One frame: fades the segments, adds the ones due; true when the streak is done.
    bool Update(float dt);

    float m_age = 0;
    const ConstStreakClass* m_class = nullptr;
    uint8_t m_startAlpha = 0;
    float m_createRate = 0;  // segments a second
    HGrDynaset m_dynaset = nullptr;
    float m_fadeRate = 0;  // alpha a second
    float m_lifetime = 0;
    HGrModel m_grModel = nullptr;
    Vec3 m_previous[2] = {};
    Vec3 m_current[2] = {};
    int32_t m_last = -1;
    Vec3 m_boundsMax = {};
    Vec3 m_boundsMin = {};
    TArray<AvStreakVertex> m_vertices;  // the segment slots, six vertices each
    HModel m_followed = nullptr;
    uint32_t m_created = 0;
    TLink m_link;

private:
    void BuildSegment(uint32_t slot, float t, const Vec3 sampled[2]);
    void Grow(const Vec3& p);
};

// A streak of the class on the model for the seconds. Null for no model, a duration that is not
// positive, or a model whose points are missing (without fallback to its position) or
// unplaced. A class the table does not hold gives no streak (logged); a duration of 60 s or more
// is clamped just below. Without noHandle an "HStreak" handle is returned that keeps the streak
// until it is closed.
HStreak AvStreakCreate(uint32_t streakClass, HModel model, float seconds, bool noHandle, bool allowFallback);
CStreak* AvStreakGet(HStreak handle);
// Updates every streak; the live ones' models are appended as new handles the caller closes
// after drawing. True when any was.
bool AvStreakUpdateAll(float dt, TArray<HGrModel>* models);
unsigned AvStreakCount();
void AvStreakShutdown();
