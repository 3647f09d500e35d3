#pragma once
// The error messages that the image file tests expect: a reader refuses a file with a logged
// error, and the test looks for it.

#include "Base/Rtl/Log.h"

#include <string>
#include <vector>

class ImgTestLog {
public:
    ImgTestLog() : m_queue(LogQueueCreate(0)) {}
    ~ImgTestLog() { LogQueueDestroy(m_queue); }
    ImgTestLog(const ImgTestLog&) = delete;
    ImgTestLog& operator=(const ImgTestLog&) = delete;

    // The error messages logged since the last call, as narrow text.
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        int severity;
        while (const char16_t* text = LogQueueRead(m_queue, &severity)) {
            if (severity != LOG_TYPE_ERROR)
                continue;
            std::string narrow;
            for (; *text; ++text)
                narrow += *text < 128 ? (char)*text : '?';
            errors.push_back(narrow);
        }
        return errors;
    }

private:
    LogQueue* m_queue;
};
