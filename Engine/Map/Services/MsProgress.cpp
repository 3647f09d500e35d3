#include "Engine/Map/Services/MsProgress.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

MsProgress::MsProgress(MsProgressProc callback, void* userData) : m_callback(callback), m_userData(userData) {
    m_tasks.SetCapacity(4);
    m_tasks.Add({0.f, 1.f});
}

void MsProgress::Push(float cost) {
    ASSERT(cost <= 1.0f);
    ASSERT(m_tasks.Count());
    const MsProgressRange top = m_tasks.Top();
    m_tasks.Add({m_base, m_base + cost * (top.end - top.start)});
}

void MsProgress::Pop() {
    ASSERT(m_tasks.Count() > 1);
    m_value = m_base = m_tasks.Pop().end;
    if (m_callback) {
        m_reported = m_value;
        m_callback(nullptr, m_userData, m_value);
    }
}

void MsProgress::Set(float fraction) {
    const MsProgressRange& top = m_tasks.Top();
    m_value = top.start + (top.end - top.start) * fraction;
    if (m_callback) {
        m_reported = m_value;
        m_callback(nullptr, m_userData, m_value);
    }
}
