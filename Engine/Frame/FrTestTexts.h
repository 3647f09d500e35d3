#pragma once
// Window-text tests: a property context and a log queue around the frame system, and one
// language file of 16 strings ("text A" to "text P") that stays absent, so decodes stay
// pending, until Arrive lets it come.
//
// Mix into a frame fixture: OpenContext before the frame system starts, LoadTexts after it;
// CloseContext after the frame system is shut down.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCache.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestTextFiles.h"

#include <stdint.h>
#include <string>
#include <vector>

class TestFrameTexts {
protected:
    static constexpr uint32_t STRINGS_PER_FILE = 16;

    void OpenContext() {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_log = LogQueueCreate(0);
    }
    void LoadTexts() {
        TextSetDownloadFunc([](uint32_t) {}, STRINGS_PER_FILE);
        TextSetFileLoader(&m_loader);
        m_path = TestArchivePath(1000);
        const char16_t* paths[] = {m_path.c_str()};
        TextSetLanguageFiles(0, 1, paths);
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
            writer.AddUtf16(u"text " + std::u16string(1, (char16_t)(u'A' + id)));
        m_loader.AddFile(m_path, writer.Bytes()).present = false;
        TextSetLanguage(0);
    }
    void CloseContext() {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        LogQueueDestroy(m_log);
    }

    void Arrive() {
        m_loader.FindFile(m_path)->present = true;
        for (unsigned i = 0; i < 4; ++i)
            TextCacheTick(200);
    }
    std::vector<std::u16string> LogLines() {
        std::vector<std::u16string> lines;
        int severity;
        while (const char16_t* line = LogQueueRead(m_log, &severity))
            lines.push_back(line);
        return lines;
    }

    PropContext* m_context = nullptr;
    LogQueue* m_log = nullptr;
    CTestTextFileLoader m_loader;
    std::u16string m_path;
};
