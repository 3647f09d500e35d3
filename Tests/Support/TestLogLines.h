#pragma once
// The log lines written while a test runs, read from a log queue of its own.

#include "Base/Rtl/Log.h"

#include <string>
#include <vector>

class TestLogLines {
public:
    TestLogLines() : m_reader(LogQueueCreate(0)) {}
    ~TestLogLines() { LogQueueDestroy(m_reader); }
    TestLogLines(const TestLogLines&) = delete;
    TestLogLines& operator=(const TestLogLines&) = delete;

    // Every line since the last read, as "severity:text".
    std::vector<std::string> Read() { return ReadLines(-1); }
    // The error lines since the last read, as their text alone.
    std::vector<std::string> ReadErrors() { return ReadLines(LOG_TYPE_ERROR); }

private:
    std::vector<std::string> ReadLines(int only) {
        std::vector<std::string> lines;
        int severity = 0;
        while (const char16_t* text = LogQueueRead(m_reader, &severity)) {
            if (only >= 0 && severity != only)
                continue;
            std::string line = only >= 0 ? std::string() : std::to_string(severity) + ":";
            for (const char16_t* c = text; *c; ++c)
                line.push_back(*c < 0x80 ? (char)*c : '?');
            lines.push_back(line);
        }
        return lines;
    }

    LogQueue* m_reader;
};
