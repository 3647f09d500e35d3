// The chat filter's file and matching: an arbitrary "ChatFilter.ini" (the input's first part,
// little-endian 16-bit units) read into the two match lists, then the rest of the input as
// texts filtered in censor and suppress mode. The lists stay in their stored form, a text
// never grows, and censoring only ever puts dashes in place of units.
// Input: a 16-bit count of file units, the file's units, then the texts separated by zeros.

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Client/Chat/ChatFilter.h"

#include <fstream>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

// Phrases each with a kind unit and a terminator, then one zero.
static void CheckList(const TArray<char16_t>& list) {
    Check(list.Count() >= 1 && list[list.Count() - 1] == 0);
    unsigned at = 0;
    while (list[at]) {
        Check(list[at] == CHAT_FILTER_WHOLE_WORD || list[at] == CHAT_FILTER_ANYWHERE);
        ++at;
        while (at < list.Count() && list[at])
            ++at;
        Check(at < list.Count());
        ++at;
        Check(at < list.Count());
    }
}

static const std::string& FilePath() {
    static const std::string path = "/tmp/FuzzChatFilter-" + std::to_string(getpid()) + ".ini";
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t fileUnits = (size_t)(data[0] | data[1] << 8);
    size_t fileBytes = std::min(fileUnits * 2, size - 2);
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write((const char*)data + 2, (std::streamsize)fileBytes);
    }
    char16_t path[MAX_PATH];
    if (!OsPathFromSystem(path, MAX_PATH, FilePath().c_str()))
        return 0;
    ChatFilterLists lists;
    ChatFilterLoadFile(path, &lists);
    CheckList(lists.censor);
    CheckList(lists.suppress);
    std::vector<char16_t> texts((size - 2 - fileBytes) / 2 + 1, 0);
    memcpy(texts.data(), data + 2 + fileBytes, (texts.size() - 1) * 2);
    for (size_t at = 0; at < texts.size(); at += std::char_traits<char16_t>::length(texts.data() + at) + 1) {
        std::u16string before(texts.data() + at);
        std::vector<char16_t> text(before.begin(), before.end());
        text.push_back(0);
        ChatFilterMatch(text.data(), lists.censor.Ptr(), false);
        Check(std::char_traits<char16_t>::length(text.data()) == before.size());
        for (size_t i = 0; i < before.size(); ++i)
            Check(text[i] == before[i] || text[i] == u'-');
        bool suppressed = ChatFilterMatch(text.data(), lists.suppress.Ptr(), true);
        Check(!suppressed || text[0] == 0);
    }
    return 0;
}
