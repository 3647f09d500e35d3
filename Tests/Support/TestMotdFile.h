#pragma once
// Writers of the log-in screen's data files for tests: the message-of-the-day file (a profile
// text of sections with exact, partial, header and text keys) and a licence agreement text,
// UTF-16 beginning with U+FEFF as the archive holds them.

#include <stdint.h>
#include <string>
#include <vector>

struct TestMotdSection {
    std::u16string name;
    std::u16string exact;
    std::u16string partial;
    std::u16string header;
    std::u16string text;
};

// The file's text: one section per entry, keys left out when empty.
inline std::u16string TestMotdFileText(const std::vector<TestMotdSection>& sections) {
    std::u16string text(1, (char16_t)0xFEFF);
    for (const TestMotdSection& section : sections) {
        text += u"[" + section.name + u"]\r\n";
        const std::u16string* values[] = {&section.exact, &section.partial, &section.header, &section.text};
        const char16_t* keys[] = {u"exact", u"partial", u"header", u"text"};
        for (unsigned i = 0; i < 4; ++i)
            if (!values[i]->empty())
                text += std::u16string(keys[i]) + u" = " + *values[i] + u"\r\n";
    }
    return text;
}

// A licence agreement file's bytes: UTF-16LE after U+FEFF, or without the mark UTF-8 (the
// reader takes text without a mark as 8-bit text). ASCII texts only in the 8-bit form.
inline std::vector<uint8_t> TestEulaFileBytes(const std::u16string& text, bool byteOrderMark = true) {
    std::vector<uint8_t> bytes;
    if (!byteOrderMark) {
        for (char16_t unit : text)
            bytes.push_back((uint8_t)unit);
        return bytes;
    }
    std::u16string all = std::u16string(1, (char16_t)0xFEFF) + text;
    for (char16_t unit : all) {
        bytes.push_back((uint8_t)(unit & 0xFF));
        bytes.push_back((uint8_t)(unit >> 8));
    }
    return bytes;
}
