#include "Tests/Support/TestCompositeData.h"

#include "Base/Rtl/File.h"


namespace {

void Put(std::string* bytes, uint32_t value, unsigned size) {
    for (unsigned i = 0; i < size; ++i)
        bytes->push_back((char)(value >> (8 * i)));
}

}  // namespace

uint32_t TestCompositeRecord::Header() const {
    uint32_t header = type << 22 | profession << 18 | flags;
    for (const auto& file : files)
        header |= 1u << file.first;
    return header;
}

std::string TestCompositeData::Bytes() const {
    std::string bytes;
    Put(&bytes, races, 1);
    for (unsigned race = 0; race < races; ++race) {
        for (unsigned profession = 0; profession < 11; ++profession) {
            for (unsigned type = 0; type < 20; ++type) {
                auto it = lists.find(std::make_tuple(race, profession, type));
                if (it == lists.end()) {
                    Put(&bytes, 0, 2);
                    continue;
                }
                Put(&bytes, (uint32_t)it->second.size(), 2);
                for (uint16_t id : it->second)
                    Put(&bytes, id, 2);
            }
        }
    }
    Put(&bytes, 0, 4);
    for (const TestCompositeRecord& record : records) {
        Put(&bytes, record.Header(), 4);
        for (const auto& file : record.files)
            Put(&bytes, file.second, 4);
    }
    return bytes + trailing;
}

bool TestCompositeWriteArchive(uint32_t fileId, const std::string& bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool ok = FileWrite(file, bytes.data(), (uint32_t)bytes.size());
    HandleClose(file);
    return ok;
}
