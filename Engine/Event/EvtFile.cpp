#include "Engine/Event/EvtFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtRec.h"

class CEvtFile : public CEvtSource {
public:
    explicit CEvtFile(const char16_t* file) { StrCopy(m_name, file, MAX_PATH); }
    ~CEvtFile() override;
    void Attach(EventContext* context) override;
    bool Supply(unsigned pendingBytes) override;

private:
    EventContext* m_context = nullptr;
    const uint8_t* m_curr = nullptr;
    uint8_t* m_data = nullptr;
    HFile m_file = nullptr;
    char16_t m_name[MAX_PATH];
    const uint8_t* m_term = nullptr;
};

CEvtFile::~CEvtFile() {
    if (!m_file)
        return;
    if (m_data)
        FileReleaseData(m_file, m_data);
    HandleClose(m_file);
}

void CEvtFile::Attach(EventContext* context) {
    ASSERT(!m_context);
    ASSERT(!m_file);
    m_context = context;
    uint32_t error;
    m_file = FileOpenPath(m_name, FILE_OPEN_READ, &error);
    uint32_t bytes = 0;
    if (m_file)
        m_data = (uint8_t*)FileReadAll(m_file, &bytes);
    if (!m_data)
        IoFatal("Failed to open playback file '%S'", m_name);
    m_term = m_data + bytes;

    uint32_t buildId = 0;
    switch (EvtRecCheckHeader(m_data, m_term, &buildId)) {
        case EVT_REC_HEADER_OK:
            break;
        case EVT_REC_HEADER_OTHER_BUILD:
            IoFatal("Incorrect build id for playback file '%S': found %u, expected %u", m_name, buildId,
                    RtlGetBuildId());
        default:
            IoFatal("Invalid playback file '%S'", m_name);
    }
    m_curr = m_data + EVT_REC_HEADER_BYTES;
    IEventContextSetFlags(context, EVENT_CONTEXT_FLAG_NO_PACING);
}

bool CEvtFile::Supply(unsigned pendingBytes) {
    (void)pendingBytes;
    unsigned bytes = (unsigned)(m_term - m_curr);
    bool valid = EventPostStream(m_context, m_curr, &bytes);
    m_curr += bytes;
    ASSERT(m_curr <= m_term);
    // What came before an invalid record is queued; nothing after it is read (and it is
    // logged once).
    return valid && bytes != 0;
}

CEvtSource* EvtFileCreate(const char16_t* file) {
    ASSERT(file);
    return new CEvtFile(file);
}
