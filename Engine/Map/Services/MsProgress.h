#pragma once
// The progress of a long map load or conversion: nested, weighted steps folded into one
// fraction from 0 to 1, reported to an optional callback as each step ends.

#include "Base/Rtl/Array.h"

typedef void (*MsProgressProc)(void* zero, void* userData, float value);

struct MsProgressRange {
    float start;
    float end;
};

class MsProgress {
public:
    MsProgress(MsProgressProc callback, void* userData);
    // A nested step taking the fraction cost (0 to 1) of the step in progress.
    void Push(float cost);
    // Ends the step in progress and reports.
    void Pop();
    // Reports a position inside the step in progress.
    void Set(float fraction);
    float Value() const { return m_value; }

private:
    MsProgressProc m_callback;
    void* m_userData;
    float m_value = 0;
    float m_base = 0;
    float m_reported = 0;
    TArray<MsProgressRange> m_tasks{32};
};

inline void MsProgressPush(MsProgress* progress, float cost) {
    progress->Push(cost);
}
inline void MsProgressPop(MsProgress* progress) {
    progress->Pop();
}
inline void MsProgressSet(MsProgress* progress, float fraction) {
    progress->Set(fraction);
}
