#include "Base/Rtl/Exe/ExeFile.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/IoFile.h"
#include "Base/Os/Linux/Exe/Nt/NtFile.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Exe/ExeTestRead.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Mem.h"
#include "Tests/Support/ArchiveImage.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <errno.h>
#include <fstream>
#include <iterator>
#include <random>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string MakeDir() {
    std::string pattern = ::testing::TempDir() + "ExeFileTest.XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Releases reach the file only when its last operation has completed.
void WaitFilesClosed() {
    for (int i = 0; i < 20000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(IoPerfCounterGet(IOPERF_FILE_OBJECTS), 0u);
}

std::string Bytes(size_t n, unsigned seed, bool compressible) {
    std::mt19937 random(seed);
    std::string out(n, 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = compressible ? (char)("abcdefgh"[(i / 7 + seed) % 8]) : (char)random();
    return out;
}

class ExeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_dir = MakeDir();
        m_path = Wide(m_dir + "/data.dat");
    }
    void TearDown() override {
        WaitFilesClosed();
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    ExeFile* Open(unsigned flags = FILE_OPEN_READ | FILE_OPEN_WRITE) {
        uint32_t error = 99;
        ExeFile* archive = ExeFileArchiveOpen(m_path.c_str(), flags, &error, nullptr);
        EXPECT_TRUE(archive);
        EXPECT_EQ(error, 0u);
        return archive;
    }
    void Close(ExeFile* archive) {
        EXPECT_TRUE(ExeFileArchiveWaitCommitted(archive) || !ExeFileArchiveIsWritable(archive));
        ExeFileArchiveRelease(archive);
        WaitFilesClosed();
    }
    std::string m_dir;
    std::u16string m_path;
};

TEST_F(ExeFileTest, ANewArchiveHasItsHeaderAndFirstMft) {
    Close(Open());
    std::ifstream in(m_dir + "/data.dat", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 1024u);
    EXPECT_EQ(image.substr(0, 4), std::string("3MG\x1A"));
    uint64_t mftOffset;
    uint32_t mftSize, generation, flags;
    memcpy(&mftOffset, &image[16], 8);
    memcpy(&mftSize, &image[24], 4);
    memcpy(&flags, &image[28], 4);
    memcpy(&generation, &image[512 + 4], 4);
    EXPECT_EQ(mftOffset, 512u);
    EXPECT_EQ(mftSize, 16u * 24);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(generation, 1u);
    struct stat info;
    ASSERT_EQ(stat((m_dir + "/data.dat").c_str(), &info), 0);
    EXPECT_FALSE(info.st_mode & S_IWOTH);
}

TEST_F(ExeFileTest, StoresFindsReplacesLinksAndDeletes) {
    ExeFile* archive = Open();
    struct Case {
        uint32_t id;
        unsigned stream;
        std::string data;
    } cases[] = {
        {1, 0, Bytes(100000, 1, true)}, {2, 0, Bytes(5000, 2, false)}, {3, 0, ""},
        {3, 255, Bytes(700, 3, true)},  {0x80000001, 7, "x"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ExeFileArchiveWriteFile(archive, c.id, c.stream, c.data.data(), (uint32_t)c.data.size(), 0, nullptr));
    for (const Case& c : cases)
        EXPECT_EQ(ReadArchiveFile(archive, c.id, c.stream), c.data);
    EXPECT_FALSE(ExeFileArchiveFindFile(archive, 4, 0));

    std::string replaced = Bytes(3000, 9, true);
    EXPECT_TRUE(ExeFileArchiveWriteFile(archive, 1, 0, replaced.data(), (uint32_t)replaced.size(), 0, nullptr));
    EXPECT_TRUE(ExeFileArchiveLink(archive, 10, 2));
    EXPECT_TRUE(ExeFileArchiveLink(archive, 10, 10));
    EXPECT_FALSE(ExeFileArchiveLink(archive, 11, 99));
    uint32_t lowest, highest;
    EXPECT_TRUE(ExeFileArchiveGetIdRange(archive, 10, &lowest, &highest));
    EXPECT_EQ(lowest, 2u);
    EXPECT_EQ(highest, 10u);
    EXPECT_TRUE(ExeFileArchiveDelete(archive, 2));
    EXPECT_FALSE(ExeFileArchiveDelete(archive, 2));
    EXPECT_EQ(ReadArchiveFile(archive, 10), cases[1].data);
    EXPECT_TRUE(ExeFileArchiveDelete(archive, 3));
    Close(archive);

    archive = Open();
    EXPECT_EQ(ReadArchiveFile(archive, 1), replaced);
    EXPECT_EQ(ReadArchiveFile(archive, 10), cases[1].data);
    EXPECT_EQ(ReadArchiveFile(archive, 2), "<missing>");
    EXPECT_EQ(ReadArchiveFile(archive, 3, 255), "<missing>");
    EXPECT_EQ(ReadArchiveFile(archive, 0x80000001, 7), "x");
    Close(archive);
}

TEST_F(ExeFileTest, CompressesOnlyWhatSavesEightBytes) {
    ExeFile* archive = Open();
    std::string packable = Bytes(4096, 1, true);
    std::string random = Bytes(4096, 2, false);
    ExeFileArchiveWriteFile(archive, 1, 0, packable.data(), 4096, 0, nullptr);
    ExeFileArchiveWriteFile(archive, 2, 0, random.data(), 4096, 0, nullptr);
    ExeFileArchiveWriteFile(archive, 3, 0, packable.data(), 4096, FILE_STORE_AS_IS, nullptr);
    ExeArchiveListing* list;
    unsigned count;
    ExeFileArchiveListFiles(archive, &list, &count);
    ASSERT_EQ(count, 3u);
    for (unsigned i = 0; i < count; ++i) {
        if (list[i].lowestId == 1)
            EXPECT_LT(list[i].weight, 1000u);
        else
            EXPECT_EQ(list[i].weight, 4096u);
    }
    MemFree(list);
    EXPECT_EQ(ReadArchiveFile(archive, 1), packable);
    EXPECT_EQ(ReadArchiveFile(archive, 3), packable);
    Close(archive);
}

// A store that the archive refuses leaves what it had, whether or not it was compressed.
TEST_F(ExeFileTest, AReadOnlyArchiveRefusesStores) {
    ExeFile* archive = Open();
    std::string kept = Bytes(3000, 4, true);
    EXPECT_TRUE(ExeFileArchiveWriteFile(archive, 1, 0, kept.data(), (uint32_t)kept.size(), 0, nullptr));
    Close(archive);
    archive = Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY);
    std::string packable = Bytes(100000, 5, true), random = Bytes(5000, 6, false);
    EXPECT_FALSE(ExeFileArchiveWriteFile(archive, 1, 0, packable.data(), (uint32_t)packable.size(), 0, nullptr));
    EXPECT_FALSE(ExeFileArchiveWriteFile(archive, 2, 0, random.data(), (uint32_t)random.size(), 0, nullptr));
    EXPECT_FALSE(
        ExeFileArchiveWriteFile(archive, 3, 0, packable.data(), (uint32_t)packable.size(), FILE_STORE_AS_IS, nullptr));
    EXPECT_EQ(ReadArchiveFile(archive, 1), kept);
    EXPECT_FALSE(ExeFileArchiveFindFile(archive, 2, 0));
    Close(archive);
}

// A stored form packed ahead, on another thread, is stored exactly as the store of the
// bytes themselves would store them: the two archives come out the same byte for byte.
TEST_F(ExeFileTest, AFormPackedAheadIsStoredAsTheBytesWouldBe) {
    struct Case {
        std::string data;
        unsigned flags;
    };
    std::vector<Case> cases;
    for (size_t n : {0, 1, 8, 9, 16, 100})
        cases.push_back({Bytes(n, (unsigned)n + 10, true), 0});
    cases.push_back({Bytes(4096, 20, true), 0});
    cases.push_back({Bytes(4096, 21, false), 0});
    cases.push_back({Bytes(4096, 22, true), FILE_STORE_AS_IS});
    cases.push_back({Bytes(70000, 23, true) + Bytes(30000, 24, false), 0});
    // Just too small to gain eight bytes, and just large enough.
    cases.push_back({std::string(24, 'a'), 0});
    std::vector<std::string> images;
    for (bool ahead : {false, true}) {
        std::u16string path = Wide(m_dir + (ahead ? "/ahead.dat" : "/plain.dat"));
        uint32_t error = 99;
        ExeFile* archive = ExeFileArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(archive);
        ASSERT_TRUE(ExeFileArchiveWaitCommitted(archive));
        ExeFileArchiveSetAutoFlush(archive, false);
        std::vector<ExeFilePacked*> packed(cases.size());
        if (ahead) {
            std::thread packer([&] {
                for (size_t i = 0; i < cases.size(); ++i)
                    packed[i] = ExeFilePack(cases[i].data.data(), (uint32_t)cases[i].data.size(), cases[i].flags);
            });
            packer.join();
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            // Each case twice, the second replacing the first, and once more as a second stream.
            for (unsigned stream : {0u, 0u, 3u}) {
                const Case& c = cases[i];
                bool stored;
                if (ahead) {
                    ExeFilePacked* p = packed[i] ? packed[i]
                                                 : ExeFilePack(c.data.data(), (uint32_t)c.data.size(), c.flags);
                    packed[i] = nullptr;
                    stored = ExeFileArchiveWritePacked(archive, (uint32_t)i + 1, stream, p, nullptr);
                } else {
                    stored = ExeFileArchiveWriteFile(archive, (uint32_t)i + 1, stream, c.data.data(),
                                                     (uint32_t)c.data.size(), c.flags, nullptr);
                }
                EXPECT_TRUE(stored);
            }
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(ReadArchiveFile(archive, (uint32_t)i + 1), cases[i].data) << i;
            EXPECT_EQ(ReadArchiveFile(archive, (uint32_t)i + 1, 3), cases[i].data) << i;
        }
        Close(archive);
        std::ifstream in(m_dir + (ahead ? "/ahead.dat" : "/plain.dat"), std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(images[0].size(), 100000u);
    EXPECT_TRUE(images[0] == images[1]);
}

// A packed form the archive refuses is given back all the same, and one never stored too.
TEST_F(ExeFileTest, APackedFormIsGivenBackWhetherOrNotItIsStored) {
    ExeFile* archive = Open();
    std::string kept = Bytes(3000, 4, true);
    EXPECT_TRUE(ExeFileArchiveWriteFile(archive, 1, 0, kept.data(), (uint32_t)kept.size(), 0, nullptr));
    Close(archive);
    archive = Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY);
    std::string packable = Bytes(100000, 5, true);
    EXPECT_FALSE(ExeFileArchiveWritePacked(archive, 1, 0, ExeFilePack(packable.data(), 100000, 0), nullptr));
    EXPECT_EQ(ReadArchiveFile(archive, 1), kept);
    ExeFilePackedFree(ExeFilePack(packable.data(), 100000, 0));
    ExeFilePackedFree(nullptr);
    Close(archive);
}

// Stores are compressed outside the layer's lock: readers running beside a thread that keeps
// replacing a file see one whole version of it each time, and the other files as stored.
TEST_F(ExeFileTest, ReadersBesideStoresSeeWholeVersions) {
    constexpr uint32_t FILES = 8, REPLACED = 100;
    constexpr unsigned READERS = 3, STORES = 40;
    ExeFile* archive = Open();
    std::vector<std::string> contents;
    for (uint32_t i = 0; i < FILES; ++i) {
        contents.push_back(Bytes(4000 + 31 * i, 20 + i, i % 2 == 0));
        ExeFileArchiveWriteFile(archive, i + 1, 0, contents[i].data(), (uint32_t)contents[i].size(), 0, nullptr);
    }
    const std::string versions[] = {Bytes(200000, 30, true), Bytes(150000, 31, true), Bytes(9000, 32, false)};
    ExeFileArchiveWriteFile(archive, REPLACED, 0, versions[0].data(), (uint32_t)versions[0].size(), 0, nullptr);
    std::atomic<bool> storing{true};
    std::atomic<unsigned> wrong{0}, reads{0};
    std::thread writer([&] {
        for (unsigned i = 1; i <= STORES; ++i) {
            const std::string& v = versions[i % 3];
            if (!ExeFileArchiveWriteFile(archive, REPLACED, 0, v.data(), (uint32_t)v.size(), 0, nullptr))
                wrong.fetch_add(1);
        }
        storing.store(false);
    });
    std::vector<std::thread> readers;
    for (unsigned r = 0; r < READERS; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937 random(r);
            // At least a few reads each, however the threads are scheduled.
            for (unsigned n = 0; n < 20 || storing.load(); ++n) {
                uint32_t id = random() % (FILES + 1) + 1;
                std::string got = ReadArchiveFile(archive, id == FILES + 1 ? REPLACED : id);
                bool good = id == FILES + 1 ? got == versions[0] || got == versions[1] || got == versions[2]
                                            : got == contents[id - 1];
                if (!good)
                    wrong.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_GE(reads.load(), READERS * 20);
    EXPECT_EQ(ReadArchiveFile(archive, REPLACED), versions[STORES % 3]);
    Close(archive);
}

// Damage on disk: the stream is dropped and reported, the rest stays.
TEST_F(ExeFileTest, AStreamWhoseCheckFailsIsDroppedAndReported) {
    ExeFile* archive = Open();
    std::string a = Bytes(2000, 1, false), b = Bytes(2000, 2, false);
    ExeFileArchiveWriteFile(archive, 1, 0, a.data(), 2000, 0, nullptr);
    ExeFileArchiveWriteFile(archive, 2, 0, b.data(), 2000, 0, nullptr);
    ExeArchiveListing* list;
    unsigned count;
    ExeFileArchiveListFiles(archive, &list, &count);
    uint64_t offset = list[0].lowestId == 1 ? list[0].offset : list[1].offset;
    MemFree(list);
    Close(archive);
    {
        std::fstream io(m_dir + "/data.dat", std::ios::binary | std::ios::in | std::ios::out);
        io.seekp((std::streamoff)offset + 100);
        io.put('\xAA');
        io.put('\x55');
    }
    archive = Open();
    EXPECT_EQ(ReadArchiveFile(archive, 1), "");
    EXPECT_EQ(ReadArchiveFile(archive, 2), b);
    Close(archive);
    // The reported damage made the next writable open check every file and drop the bad one.
    archive = Open();
    EXPECT_FALSE(ExeFileArchiveFindFile(archive, 1, 0));
    EXPECT_EQ(ReadArchiveFile(archive, 2), b);
    Close(archive);
}

// Readers on several threads at once, often of the same stream, each see the stored
// contents, and every read of the damaged stream fails its check.
TEST_F(ExeFileTest, ReadersAtOnceSeeTheirContentsAndTheDamage) {
    constexpr uint32_t FILES = 24;
    constexpr unsigned READERS = 6, READS = 400;
    ExeFile* archive = Open();
    std::vector<std::string> contents;
    for (uint32_t i = 0; i < FILES; ++i) {
        contents.push_back(Bytes(3000 + 97 * i, 10 + i, i % 3 == 0));
        ExeFileArchiveWriteFile(archive, i + 1, 0, contents[i].data(), (uint32_t)contents[i].size(),
                                i % 2 ? (unsigned)FILE_STORE_AS_IS : 0u, nullptr);
    }
    ExeArchiveListing* list;
    unsigned count;
    ExeFileArchiveListFiles(archive, &list, &count);
    uint64_t offset = 0;
    for (unsigned i = 0; i < count; ++i)
        if (list[i].lowestId == 6)
            offset = list[i].offset;
    MemFree(list);
    Close(archive);
    {
        std::fstream io(m_dir + "/data.dat", std::ios::binary | std::ios::in | std::ios::out);
        io.seekp((std::streamoff)offset + 10);
        io.put('\xAA');
    }
    archive = Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY);
    std::atomic<unsigned> wrong{0};
    std::vector<std::thread> readers;
    for (unsigned r = 0; r < READERS; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937 random(r);
            for (unsigned i = 0; i < READS; ++i) {
                uint32_t id = random() % FILES + 1;
                std::string expected = id == 6 ? "" : contents[id - 1];
                if (ReadArchiveFile(archive, id) != expected)
                    wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    Close(archive);
}

// Many readers of a writable archive at once, beside a writer that replaces some files and
// adds others: each read gives what a read on its own would give at some moment, untouched
// files always their contents and replaced ones one of their versions, never an older one
// after a newer one.
TEST_F(ExeFileTest, ReadersAndAWriterAtOnceSeeWhatOneReaderWould) {
    constexpr uint32_t FILES = 256, REPLACED = 16, ADDED = 64;
    constexpr unsigned READERS = 8, READS = 2000, VERSIONS = 4;
    ExeFile* archive = Open();
    auto version = [](uint32_t id, unsigned v) {
        return Bytes(id % 3 ? 4096 : 700 + 13 * id, id * 8 + v, id % 5 == 0);
    };
    for (uint32_t id = 1; id <= FILES; ++id) {
        std::string first = version(id, 0);
        unsigned flags = id % 2 ? (unsigned)FILE_STORE_AS_IS : 0u;
        ExeFileArchiveWriteFile(archive, id, 0, first.data(), (uint32_t)first.size(), flags, nullptr);
    }
    ASSERT_TRUE(ExeFileArchiveWaitCommitted(archive));
    std::atomic<bool> writing{true};
    std::atomic<unsigned> wrong{0};
    std::thread writer([&] {
        for (unsigned v = 1; v < VERSIONS; ++v) {
            for (uint32_t id = 1; id <= REPLACED; ++id) {
                std::string next = version(id, v);
                if (!ExeFileArchiveWriteFile(archive, id, 0, next.data(), (uint32_t)next.size(), 0, nullptr))
                    wrong.fetch_add(1);
            }
            for (uint32_t id = FILES + 1 + (v - 1) * ADDED / 3; id <= FILES + v * ADDED / 3; ++id) {
                std::string added = version(id, 0);
                ExeFileArchiveWriteFile(archive, id, 0, added.data(), (uint32_t)added.size(), FILE_STORE_AS_IS,
                                        nullptr);
            }
        }
        writing.store(false);
    });
    std::vector<std::thread> readers;
    for (unsigned r = 0; r < READERS; ++r) {
        readers.emplace_back([&, r] {
            std::mt19937 random(100 + r);
            std::vector<unsigned> seen(REPLACED + 1, 0);
            for (unsigned n = 0; n < READS || writing.load(); ++n) {
                uint32_t id = random() % (FILES + ADDED) + 1;
                std::string got = ReadArchiveFile(archive, id);
                bool good;
                if (id > FILES) {
                    good = got == "<missing>" || got == version(id, 0);
                } else if (id > REPLACED) {
                    good = got == version(id, 0);
                } else {
                    good = false;
                    for (unsigned v = seen[id]; v < VERSIONS && !good; ++v) {
                        if (got == version(id, v)) {
                            seen[id] = v;
                            good = true;
                        }
                    }
                }
                if (!good && wrong.fetch_add(1) < 5)
                    ADD_FAILURE() << "file " << id << ": " << got.size() << " bytes";
            }
        });
    }
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    for (uint32_t id = 1; id <= FILES + ADDED / 3 * (VERSIONS - 1); ++id)
        EXPECT_EQ(ReadArchiveFile(archive, id), version(id, id <= REPLACED ? VERSIONS - 1 : 0)) << id;
    Close(archive);
}

// Readers that open the same few streams at once: the first open reads the stream, the
// others wait for that read, however it ends.
TEST_F(ExeFileTest, ReadersOfOneStreamAtOnceAllGetItsContents) {
    constexpr unsigned READERS = 8, READS = 3000;
    ExeFile* archive = Open();
    const std::string contents[] = {Bytes(4096, 1, false), Bytes(100, 2, false), Bytes(5000, 3, true)};
    for (uint32_t id = 1; id <= 3; ++id)
        ExeFileArchiveWriteFile(archive, id, 0, contents[id - 1].data(), (uint32_t)contents[id - 1].size(), 0,
                                nullptr);
    Close(archive);
    archive = Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY);
    std::atomic<unsigned> wrong{0};
    std::vector<std::thread> readers;
    for (unsigned r = 0; r < READERS; ++r) {
        readers.emplace_back([&, r] {
            for (unsigned i = 0; i < READS; ++i) {
                uint32_t id = (i + r) % 3 + 1;
                if (ReadArchiveFile(archive, id) != contents[id - 1])
                    wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    Close(archive);
}

// Streams still open keep the archive after its owner let it go, whichever thread closes
// the last of them; an open of the path meanwhile finds the same archive, which then stays
// for its new owner. Many rounds, so that the last closes meet.
TEST_F(ExeFileTest, OpenStreamsKeepTheArchiveUntilTheLastCloses) {
    constexpr unsigned READERS = 8, ROUNDS = 40;
    ExeFile* archive = Open();
    std::vector<std::string> contents;
    for (uint32_t id = 1; id <= READERS; ++id) {
        contents.push_back(Bytes(100 * id, id, id % 2 == 0));
        ExeFileArchiveWriteFile(archive, id, 0, contents.back().data(), (uint32_t)contents.back().size(), 0,
                                nullptr);
    }
    Close(archive);
    for (unsigned round = 0; round < ROUNDS; ++round) {
        bool reopen = round % 4 == 3;
        archive = Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY);
        uintptr_t opened[READERS] = {};
        for (uint32_t id = 1; id <= READERS; ++id)
            ASSERT_TRUE(ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened[id - 1]));
        ExeFileArchiveRelease(archive);
        ExeFile* again = reopen ? Open(FILE_OPEN_READ | FILE_OPEN_READ_ONLY) : nullptr;
        EXPECT_EQ(again, reopen ? archive : nullptr);
        std::atomic<unsigned> ready{0}, wrong{0};
        std::vector<std::thread> readers;
        for (uint32_t id = 1; id <= READERS; ++id) {
            readers.emplace_back([&, id] {
                uint32_t bytes = 0;
                void* data = ExeFileArchiveReadStream(opened[id - 1], &bytes);
                if (std::string((const char*)data, bytes) != contents[id - 1])
                    wrong.fetch_add(1);
                ExeFileFreeData(data);
                ready.fetch_add(1);
                while (ready.load() < READERS)
                    std::this_thread::yield();
                ExeFileArchiveCloseFile(archive, id, 0, &opened[id - 1]);
            });
        }
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(wrong.load(), 0u) << round;
        if (again) {
            EXPECT_EQ(ReadArchiveFile(again, 2), contents[1]) << round;
            ExeFileArchiveRelease(again);
        }
        WaitFilesClosed();
    }
}

// Readers at once of streams on both sides of the largest read done on the opening thread,
// empty ones among them, stored as they are and compressed, beside a writer that deletes and
// stores again some of them. Each reader also keeps one stream open across all its reads.
// Every read gives the stream's contents, or nothing for a file deleted about then, and
// every stream object goes with its last reader; the same when every read is queued to the
// workers, as where reads from memory are not available.
TEST_F(ExeFileTest, ReadersAtOnceOfEverySizeBesideDeletes) {
    constexpr unsigned READERS = 8, READS = 1500, ROUNDS = 60;
    static constexpr uint32_t sizes[] = {0, 1, 4096, IO_FILE_CACHED_READ_MAX, IO_FILE_CACHED_READ_MAX + 1, 200000};
    constexpr uint32_t KINDS = 2 * std::size(sizes);
    // Files 1 to KINDS stay; KINDS + 1 onwards are deleted and stored again with the same bytes.
    constexpr uint32_t FILES = 2 * KINDS;
    std::vector<std::string> contents;
    for (uint32_t id = 1; id <= FILES; ++id) {
        uint32_t kind = (id - 1) % KINDS;
        contents.push_back(Bytes(sizes[kind / 2], id, kind % 2 == 1));
    }
    auto store = [&](ExeFile* archive, uint32_t id) {
        unsigned flags = (id - 1) % KINDS % 2 ? 0u : (unsigned)FILE_STORE_AS_IS;
        return ExeFileArchiveWriteFile(archive, id, 0, contents[id - 1].data(), (uint32_t)contents[id - 1].size(),
                                       flags, nullptr);
    };
    static const NtFileSysCalls queuedOnly = {
        [](int fd, void* buffer, size_t bytes, uint64_t offset) -> int64_t {
            return pread(fd, buffer, bytes, (off_t)offset);
        },
        [](int fd, const void* buffer, size_t bytes, uint64_t offset) -> int64_t {
            return pwrite(fd, buffer, bytes, (off_t)offset);
        },
        [](int fd) { return fdatasync(fd); },
        nullptr,
    };
    struct SysCallsGuard {
        explicit SysCallsGuard(const NtFileSysCalls* calls) { NtFileSetSysCalls(calls); }
        ~SysCallsGuard() { NtFileSetSysCalls(nullptr); }
    };
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "reads queued" : "reads from memory");
        SysCallsGuard calls(queued ? &queuedOnly : nullptr);
        ExeFile* archive = Open();
        for (uint32_t id = 1; id <= FILES; ++id)
            ASSERT_TRUE(store(archive, id));
        ASSERT_TRUE(ExeFileArchiveWaitCommitted(archive));
        std::atomic<unsigned> wrong{0};
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (unsigned round = 0; round < ROUNDS; ++round) {
                uint32_t id = KINDS + 1 + round % KINDS;
                if (!ExeFileArchiveDelete(archive, id) || !store(archive, id))
                    wrong.fetch_add(1);
            }
            writing.store(false);
        });
        std::vector<std::thread> readers;
        for (unsigned r = 0; r < READERS; ++r) {
            readers.emplace_back([&, r] {
                uint32_t heldId = r % KINDS + 1;
                uintptr_t held = 0;
                if (!ExeFileArchiveOpenFile(archive, heldId, 0, FILE_OPEN_READ, &held))
                    wrong.fetch_add(1);
                std::mt19937 random(200 + r);
                for (unsigned n = 0; n < READS || writing.load(); ++n) {
                    uint32_t id = random() % FILES + 1;
                    std::string got = ReadArchiveFile(archive, id);
                    // A file deleted between the open and the read may have had its space
                    // reused: the read then fails, and gives nothing.
                    bool good = got == contents[id - 1] || (id > KINDS && (got == "<missing>" || got.empty()));
                    if (!good && wrong.fetch_add(1) < 5)
                        ADD_FAILURE() << "file " << id << ": " << got.size() << " bytes";
                }
                uint32_t bytes = 0;
                void* data = ExeFileArchiveReadStream(held, &bytes);
                if (std::string((const char*)data, bytes) != contents[heldId - 1])
                    wrong.fetch_add(1);
                ExeFileFreeData(data);
                ExeFileArchiveCloseFile(archive, heldId, 0, &held);
            });
        }
        writer.join();
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(wrong.load(), 0u);
        for (uint32_t id = 1; id <= FILES; ++id)
            EXPECT_EQ(ReadArchiveFile(archive, id), contents[id - 1]) << id;
        // Closing checks that no stream object is left.
        Close(archive);
    }
}

TEST_F(ExeFileTest, ADamagedHeaderIsRepairedFromTheNewestMft) {
    ExeFile* archive = Open();
    for (uint32_t id = 1; id <= 20; ++id) {
        std::string data = Bytes(300 * id, id, id % 2);
        ExeFileArchiveWriteFile(archive, id, 0, data.data(), (uint32_t)data.size(), 0, nullptr);
    }
    Close(archive);
    {
        std::fstream io(m_dir + "/data.dat", std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(0);
        io.write("garbage garbage garbage garbage!", 32);
    }
    archive = Open();
    for (uint32_t id = 1; id <= 20; ++id)
        EXPECT_EQ(ReadArchiveFile(archive, id), Bytes(300 * id, id, id % 2));
    Close(archive);
    EXPECT_FALSE(OsFileExists(Wide(m_dir + "/data.dat.bad").c_str()));
}

TEST_F(ExeFileTest, WhatCannotBeRepairedIsKeptAside) {
    {
        std::ofstream out(m_dir + "/data.dat", std::ios::binary);
        out << std::string(31, 'q');
    }
    ExeFile* archive = Open();
    EXPECT_TRUE(OsFileExists(Wide(m_dir + "/data.dat.bad").c_str()));
    Close(archive);
    uint32_t error = 0;
    std::u16string other = Wide(m_dir + "/other.bin");
    {
        std::ofstream out(m_dir + "/other.bin", std::ios::binary);
        out << "not an archive";
    }
    EXPECT_FALSE(ExeFileArchiveOpen(other.c_str(), FILE_OPEN_READ, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_NO_ARCHIVE);
}

TEST_F(ExeFileTest, SpaceOfADeletedFileWaitsForTheCommitThatDropsIt) {
    ExeFile* archive = Open();
    ExeFileArchiveSetAutoFlush(archive, false);
    std::string a = Bytes(5000, 1, false);
    ExeFileArchiveWriteFile(archive, 1, 0, a.data(), 5000, 0, nullptr);
    ExeFileArchiveSetAutoFlush(archive, true);
    ASSERT_TRUE(ExeFileArchiveWaitCommitted(archive));
    ExeFileArchiveSetAutoFlush(archive, false);
    ExeArchiveListing* list;
    unsigned count;
    ExeFileArchiveListFiles(archive, &list, &count);
    uint64_t old = list[0].offset;
    MemFree(list);
    ExeFileArchiveDelete(archive, 1);
    ExeFileArchiveWriteFile(archive, 2, 0, a.data(), 5000, 0, nullptr);
    ExeFileArchiveListFiles(archive, &list, &count);
    EXPECT_NE(list[0].offset, old);
    MemFree(list);
    Close(archive);
}

TEST_F(ExeFileTest, StandAloneFilesAreReadAndReplacedSafely) {
    std::u16string path = Wide(m_dir + "/plain.txt");
    uint32_t error;
    ExeFile* file = ExeFileOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(ExeFileOpen(path.c_str(), FILE_OPEN_READ, &error), file);
    EXPECT_FALSE(ExeFileArchiveOpen(path.c_str(), FILE_OPEN_READ, &error, nullptr));
    EXPECT_EQ(error, FILE_ERROR_OPEN_HERE);
    EXPECT_TRUE(ExeFileIsReadDone(file));
    for (std::string text : {std::string("first version, long"), std::string("short"), std::string(9000, 'z')}) {
        ExeFileWrite(file, text.data(), (uint32_t)text.size(), true);
        uint32_t bytes;
        void* data = ExeFileReadAll(file, &bytes);
        EXPECT_EQ(std::string((const char*)data, bytes), text);
        ExeFileFreeData(data);
    }
    ExeFileClose(file);
    ExeFileClose(file);
    WaitFilesClosed();
    file = ExeFileOpen(path.c_str(), FILE_OPEN_READ, &error);
    uint32_t bytes;
    void* data = ExeFileReadAll(file, &bytes);
    EXPECT_EQ(std::string((const char*)data, bytes), std::string(9000, 'z'));
    ExeFileFreeData(data);
    ExeFileClose(file);
    WaitFilesClosed();
    EXPECT_TRUE(ExeFileDelete(path.c_str(), &error));
    EXPECT_FALSE(ExeFileDelete(path.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_DELETE);
}

// Names that differ only in case are different files here: each open, write and delete
// reaches its own, also while the other is open.
TEST_F(ExeFileTest, PathsDifferingInCaseAreDifferentFiles) {
    std::u16string lower = Wide(m_dir + "/p.bmp"), upper = Wide(m_dir + "/p.Bmp");
    auto contents = [&](const char* name) {
        std::ifstream in(m_dir + "/" + name, std::ios::binary);
        if (!in)
            return std::string("<none>");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    uint32_t error;
    ExeFile* first = ExeFileOpen(lower.c_str(), FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(first);
    std::string big = Bytes(8 << 20, 4, false);
    ExeFileWrite(first, big.data(), (uint32_t)big.size(), false);
    ExeFile* second = ExeFileOpen(upper.c_str(), FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ExeFileWrite(second, "small", 5, false);
    ExeFileClose(second);
    ExeFileClose(first);
    WaitFilesClosed();
    EXPECT_TRUE(contents("p.bmp") == big);  // 8 MiB: not printed
    EXPECT_EQ(contents("p.Bmp"), "small");

    // The open p.bmp keeps neither a delete nor an archive open of another case out.
    first = ExeFileOpen(lower.c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(first);
    EXPECT_TRUE(ExeFileDelete(upper.c_str(), &error));
    EXPECT_EQ(contents("p.Bmp"), "<none>");
    EXPECT_FALSE(ExeFileDelete(lower.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_OPEN_HERE);
    ExeFile* archive = ExeFileArchiveOpen(Wide(m_dir + "/P.BMP").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                          nullptr);
    ASSERT_TRUE(archive);
    EXPECT_EQ(error, 0u);
    ExeFileClose(first);
    Close(archive);
    EXPECT_TRUE(contents("p.bmp") == big);  // 8 MiB: not printed
    EXPECT_EQ(contents("P.BMP").substr(0, 4), "3MG\x1A");
}

TEST_F(ExeFileTest, TextIsMarkedUtf16) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), u"\xFEFF" u"ab"},
        {std::string("\xFE\xFF\0a\0b", 6), u"\xFEFF" u"ab"},
        {"hi", u"\xFEFF" u"hi"},
        {"", std::u16string(u"\xFEFF", 1)},
    };
    std::u16string path = Wide(m_dir + "/text.txt");
    for (const Case& c : cases) {
        uint32_t error;
        HFile file = FileOpenPath(path.c_str(), FILE_OPEN_WRITE | FILE_OPEN_READ, &error);
        ASSERT_TRUE(file);
        FileWrite(file, c.bytes.data(), (uint32_t)c.bytes.size());
        uint32_t bytes;
        char16_t* text = FileReadText(file, &bytes);
        EXPECT_EQ(std::u16string(text, bytes / 2), c.text);
        FileReleaseData(file, text);
        HandleClose(file);
        WaitFilesClosed();
    }
}

std::string Trailer(uint16_t tag, uint32_t value) {
    std::string record(8, '\0');
    uint16_t head[2] = {8, tag};
    memcpy(&record[0], head, 4);
    memcpy(&record[4], &value, 4);
    return record;
}

// Whatever a read gives, two zero bytes follow it, so that a caller reading it as text
// stops there: also when the data failed their check and the length went to 0.
TEST_F(ExeFileTest, EveryBufferEndsInTwoZeros) {
    std::string packed(4096, '\0');
    size_t packedBytes = 0;
    std::string plain = Bytes(3000, 5, true);
    CmpCompress(&packed[0], &packedBytes, plain.data(), plain.size(), nullptr, 0, 0);
    ASSERT_LT(packedBytes + 8, plain.size());
    packed.resize(packedBytes);
    struct Case {
        const char* name;
        std::string stored;
        uint16_t extraBytes;
        bool badCrc;
        std::string contents;
    } cases[] = {
        {"plain", "plain text", 0, false, "plain text"},
        {"compressed", packed + Trailer(ARCHIVE_TAG_UNCOMPRESSED_SIZE, 3000), 8, false, plain},
        {"a record that may be skipped", "payload" + Trailer(0x0005, 0x41414141), 8, false, "payload"},
        {"a failed check", "XXXX damaged on disk", 0, true, ""},
        {"an unknown mandatory record", "XXXX" + Trailer(0x8002, 1), 8, false, ""},
        {"compressed data that do not expand", std::string(16, 'X') + Trailer(ARCHIVE_TAG_UNCOMPRESSED_SIZE, 100), 8,
         false, ""},
        {"a size above the cap", "XXXX" + Trailer(ARCHIVE_TAG_UNCOMPRESSED_SIZE, FILE_MAX_UNCOMPRESSED + 1), 8, false,
         ""},
        {"a record longer than the trailer", "XXXX" + Trailer(0x0005, 1).substr(0, 6), 6, false, ""},
    };
    TestArchiveImage image;
    uint32_t id = 1;
    for (const Case& c : cases) {
        uint32_t index = image.AddStream(0, id++, 0, c.stored, c.extraBytes);
        if (c.badCrc)
            image.entries[index].crc ^= 1;
    }
    image.Commit(1);
    ASSERT_TRUE(image.Save(m_dir + "/data.dat"));
    ExeFile* archive = Open(FILE_OPEN_READ);
    ASSERT_TRUE(archive);
    id = 1;
    for (const Case& c : cases) {
        uintptr_t opened = 0;
        ASSERT_TRUE(ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened)) << c.name;
        // Twice: the second read finds what the first left in the stream.
        for (int pass = 0; pass < 2; ++pass) {
            uint32_t bytes = 99;
            const uint8_t* data = (const uint8_t*)ExeFileArchiveReadFile(archive, id, 0, &bytes);
            EXPECT_EQ(std::string((const char*)data, bytes), c.contents) << c.name;
            EXPECT_EQ(data[bytes], 0) << c.name;
            EXPECT_EQ(data[bytes + 1], 0) << c.name;
            ExeFileFreeData((void*)data);
        }
        ExeFileArchiveCloseFile(archive, id, 0, &opened);
        ++id;
    }
    Close(archive);
}

// A stand-alone read that fails after moving all but its last byte leaves those bytes in
// its buffer; the caller gets 0 bytes, and zeros after them.
int64_t FailingRead(int, void* buffer, size_t bytes, uint64_t) {
    if (bytes > 1) {
        memset(buffer, 'J', bytes);
        return (int64_t)bytes - 1;
    }
    errno = EIO;
    return -1;
}

TEST_F(ExeFileTest, AFailedReadEndsInTwoZeros) {
    std::string path = m_dir + "/plain.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "some text";
    }
    static const NtFileSysCalls failing = {
        FailingRead,
        [](int fd, const void* buffer, size_t bytes, uint64_t offset) -> int64_t {
            return pwrite(fd, buffer, bytes, (off_t)offset);
        },
        [](int fd) { return fdatasync(fd); },
        nullptr,
    };
    NtFileSetSysCalls(&failing);
    uint32_t error;
    ExeFile* file = ExeFileOpen(Wide(path).c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    uint32_t bytes = 99;
    const uint8_t* data = (const uint8_t*)ExeFileReadAll(file, &bytes);
    NtFileSetSysCalls(nullptr);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0);
    ExeFileFreeData((void*)data);
    ExeFileClose(file);
}

// Writes that start failing part way through a commit's many small ones fail that commit:
// the archive turns read-only and keeps what was committed before, in memory and on disk.
std::atomic<int> s_writesUntilFull;
int64_t WriteUntilFull(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    if (s_writesUntilFull.fetch_sub(1) <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return pwrite(fd, buffer, bytes, (off_t)offset);
}

TEST_F(ExeFileTest, WritesFailingPartWayFailTheirCommitAndKeepWhatWasCommitted) {
    ExeFile* archive = Open();
    std::string kept = Bytes(5000, 30, true);
    ASSERT_TRUE(ExeFileArchiveWriteFile(archive, 1, 0, kept.data(), (uint32_t)kept.size(), 0, nullptr));
    ASSERT_TRUE(ExeFileArchiveWaitCommitted(archive));
    static const NtFileSysCalls full = {
        [](int fd, void* buffer, size_t bytes, uint64_t offset) -> int64_t {
            return pread(fd, buffer, bytes, (off_t)offset);
        },
        WriteUntilFull,
        [](int fd) { return fdatasync(fd); },
        nullptr,
    };
    s_writesUntilFull = 300;
    NtFileSetSysCalls(&full);
    ExeFileArchiveSetAutoFlush(archive, false);
    uint8_t small[64] = {7};
    for (uint32_t id = 2; id < 1000; ++id)
        ExeFileArchiveWriteFile(archive, id, 0, small, sizeof(small), FILE_STORE_AS_IS, nullptr);
    ExeFileArchiveSetAutoFlush(archive, true);
    EXPECT_FALSE(ExeFileArchiveWaitCommitted(archive));
    NtFileSetSysCalls(nullptr);
    EXPECT_FALSE(ExeFileArchiveIsWritable(archive));
    EXPECT_EQ(ReadArchiveFile(archive, 1), kept);
    Close(archive);
    archive = Open();
    EXPECT_EQ(ReadArchiveFile(archive, 1), kept);
    EXPECT_FALSE(ExeFileArchiveFindFile(archive, 500, 0));
    Close(archive);
}

TEST_F(ExeFileTest, FileApiReachesArchiveFilesByPath) {
    uint32_t error;
    HArchive archive = FileOpenArchive(m_path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive);
    FileSetDefaultArchive(archive);
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFileStreamPath(path, 65281, 5);
    EXPECT_EQ(path[0], 256);
    EXPECT_EQ(path[1], 257);
    EXPECT_EQ(path[2], 0x105);
    EXPECT_EQ(path[3], 0);
    unsigned stream;
    EXPECT_EQ(ExtractArchiveFileId(path, &stream), 65281u);
    EXPECT_EQ(stream, 5u);
    EXPECT_EQ(ExtractArchiveFileId(u"/tmp/x", nullptr), 0u);
    EXPECT_FALSE(FileOpenPath(path, FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_OPEN_ERROR_NOT_IN_ARCHIVE);
    HFile file = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file);
    std::string text = "preferences";
    EXPECT_TRUE(FileWrite(file, text.data(), (uint32_t)text.size()));
    uint32_t bytes;
    void* data = FileReadAll(file, &bytes);
    EXPECT_EQ(std::string((const char*)data, bytes), text);
    FileReleaseData(file, data);
    HandleClose(file);
    EXPECT_TRUE(FileArchiveHasPath(path));
    EXPECT_TRUE(FileArchiveWaitCommitted(nullptr));
    EXPECT_TRUE(FileDelete(path, &error));
    EXPECT_FALSE(FileArchiveHasPath(path));
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

struct StoredFile {
    std::vector<uint32_t> ids;  // the first is the one written, the others link to it
    unsigned stream;
    std::string data;
    unsigned storeFlags;
};

// Streams of one file are written apart, so that a copy in offset order meets other files
// between them.
std::vector<StoredFile> CopySource() {
    return {
        {{1}, 0, Bytes(100000, 1, true), 0},
        {{2, 10}, 0, Bytes(5000, 2, false), 0},
        {{3}, 0, "", 0},
        {{2}, 255, Bytes(7000, 3, true), 0},
        {{4}, 0, Bytes(4096, 4, true), FILE_STORE_AS_IS},
        {{0x80000001}, 7, "x", 0},
        {{2}, 9, Bytes(300, 5, false), 0},
    };
}

void Store(ExeFile* archive, const std::vector<StoredFile>& files) {
    for (const StoredFile& f : files) {
        ASSERT_TRUE(ExeFileArchiveWriteFile(archive, f.ids[0], f.stream, f.data.data(), (uint32_t)f.data.size(),
                                            f.storeFlags, nullptr));
        for (size_t i = 1; i < f.ids.size(); ++i)
            ASSERT_TRUE(ExeFileArchiveLink(archive, f.ids[i], f.ids[0]));
    }
}

// Every file of the archive as {lowest, highest, stream, weight}, in that order; without
// reserved ids unless asked.
std::vector<std::vector<uint64_t>> Contents(ExeFile* archive, bool reserved = false) {
    ExeArchiveListing* list;
    unsigned count;
    ExeFileArchiveListFiles(archive, &list, &count);
    std::vector<std::vector<uint64_t>> out;
    for (unsigned i = 0; i < count; ++i)
        if (reserved || !(list[i].highestId & FILE_ID_RESERVED_BIT))
            out.push_back({list[i].lowestId, list[i].highestId, list[i].stream, list[i].weight});
    MemFree(list);
    std::sort(out.begin(), out.end());
    return out;
}

struct CopyRun {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    size_t cancelAt = 0;  // the call that returns 0, counted from 1; 0 = never
};

int RecordProgress(void* param, uint64_t done, uint64_t total) {
    CopyRun* run = (CopyRun*)param;
    run->calls.push_back({done, total});
    return run->calls.size() != run->cancelAt;
}

class ExeFileCopyTest : public ExeFileTest {
protected:
    void SetUp() override {
        ExeFileTest::SetUp();
        m_destPath = Wide(m_dir + "/dest.dat");
    }
    ExeFile* OpenDest() {
        uint32_t error = 99;
        ExeFile* archive = ExeFileArchiveOpen(m_destPath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(archive);
        return archive;
    }
    bool Copy(ExeFile* source, ExeFile* dest, CopyRun* run) {
        ExeArchiveListing* list;
        unsigned count;
        ExeFileArchiveListFiles(source, &list, &count);
        bool canceled = true;
        ExeFileArchiveCopyFiles(source, dest, list, count, RecordProgress, run, &canceled);
        MemFree(list);
        return canceled;
    }
    // Each file of the source is in the destination entirely, under all its ids, or not at
    // all; copies in progress are only under reserved ids.
    void ExpectWholeOrAbsent(ExeFile* dest, const std::vector<StoredFile>& files, bool all) {
        for (const StoredFile& f : files) {
            if (f.ids[0] & FILE_ID_RESERVED_BIT)
                continue;
            bool present = ExeFileArchiveFindFile(dest, f.ids[0], 0) || ExeFileArchiveFindFile(dest, f.ids[0], f.stream);
            if (all) {
                EXPECT_TRUE(present) << f.ids[0];
            }
            if (!present) {
                for (const StoredFile& g : files) {
                    if (g.ids[0] != f.ids[0])
                        continue;
                    for (uint32_t id : g.ids)
                        EXPECT_FALSE(ExeFileArchiveFindFile(dest, id, g.stream)) << id;
                }
                continue;
            }
            for (uint32_t id : f.ids)
                EXPECT_EQ(ReadArchiveFile(dest, id, f.stream), f.data) << id << ":" << f.stream;
        }
    }
    // Close waits for every file to close; this one leaves others open.
    void Release(ExeFile* archive) {
        EXPECT_TRUE(ExeFileArchiveWaitCommitted(archive));
        ExeFileArchiveRelease(archive);
    }
    std::u16string m_destPath;
};

TEST_F(ExeFileCopyTest, CopiesEveryFileIntoAnEmptyArchiveAsStored) {
    std::vector<StoredFile> files = CopySource();
    ExeFile* source = Open();
    Store(source, files);
    ExeFile* dest = OpenDest();
    CopyRun run;
    EXPECT_FALSE(Copy(source, dest, &run));
    std::vector<std::vector<uint64_t>> expected = Contents(source);
    uint64_t total = 0;
    for (const auto& record : expected)
        total += record[3];
    ASSERT_EQ(run.calls.size(), expected.size());
    for (size_t i = 0; i < run.calls.size(); ++i) {
        EXPECT_EQ(run.calls[i].second, total);
        EXPECT_GE(run.calls[i].first, i ? run.calls[i - 1].first : 0);
    }
    EXPECT_EQ(run.calls.back().first, total);
    Release(dest);
    Close(source);

    // The same stored sizes, and no temporary names left: nothing was packed again, and the
    // as-is file stayed as it was. The source's bookkeeping stays behind.
    dest = OpenDest();
    EXPECT_EQ(Contents(dest, true), expected);
    ExpectWholeOrAbsent(dest, files, true);
    uint32_t lowest, highest;
    EXPECT_TRUE(ExeFileArchiveGetIdRange(dest, 10, &lowest, &highest));
    EXPECT_EQ(lowest, 2u);
    EXPECT_EQ(highest, 10u);
    Close(dest);
}

TEST_F(ExeFileCopyTest, SkipsWhatTheDestinationHasAndAddsMissingStreams) {
    std::vector<StoredFile> files = CopySource();
    ExeFile* source = Open();
    Store(source, files);
    ExeFile* dest = OpenDest();
    // File 2 is there in part, under one more id; file 1 whole; file 50 only here.
    std::string mine = Bytes(900, 50, false);
    Store(dest, {{{1}, 0, files[0].data, 0}, {{2, 10, 11}, 0, files[1].data, 0}, {{50}, 0, mine, 0}});
    std::vector<std::vector<uint64_t>> before = Contents(dest);
    CopyRun run;
    EXPECT_FALSE(Copy(source, dest, &run));
    uint64_t total = 0;
    for (const auto& record : Contents(source))
        if (!((record[0] == 1 && record[2] == 0) || (record[0] == 2 && record[2] == 0)))
            total += record[3];
    ASSERT_FALSE(run.calls.empty());
    EXPECT_EQ(run.calls.back(), std::make_pair(total, total));
    Release(dest);
    Close(source);

    dest = OpenDest();
    ExpectWholeOrAbsent(dest, files, true);
    EXPECT_EQ(ReadArchiveFile(dest, 11, 0), files[1].data);
    EXPECT_EQ(ReadArchiveFile(dest, 11, 255), files[3].data);
    EXPECT_EQ(ReadArchiveFile(dest, 50), mine);
    EXPECT_FALSE(ExeFileArchiveFindFile(dest, 0x80000001, 7));
    for (const auto& record : Contents(dest, true))
        EXPECT_LT(record[0], FILE_ID_RESERVED_BIT);
    // A second copy finds nothing to do.
    source = Open();
    std::vector<std::vector<uint64_t>> after = Contents(dest);
    CopyRun again;
    EXPECT_FALSE(Copy(source, dest, &again));
    EXPECT_TRUE(again.calls.empty());
    EXPECT_EQ(Contents(dest), after);
    Release(source);
    Close(dest);
}

// Canceled after each step in turn: what was copied is whole, the rest absent, and a second
// copy completes it.
TEST_F(ExeFileCopyTest, ACanceledCopyLeavesWholeFilesAndResumes) {
    std::vector<StoredFile> files = CopySource();
    ExeFile* source = Open();
    Store(source, files);
    std::vector<std::vector<uint64_t>> expected = Contents(source);
    for (size_t cancelAt = 1; cancelAt <= expected.size(); ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        ExeFile* dest = OpenDest();
        CopyRun run;
        run.cancelAt = cancelAt;
        EXPECT_TRUE(Copy(source, dest, &run));
        ASSERT_EQ(run.calls.size(), cancelAt);
        // The copy gave the archive its auto flush back, and so commits this at once.
        ExeFileArchiveWriteFile(dest, 99, 0, "z", 1, 0, nullptr);
        Release(dest);

        dest = OpenDest();
        ExpectWholeOrAbsent(dest, files, false);
        EXPECT_EQ(ReadArchiveFile(dest, 99), "z");
        ExeFileArchiveDelete(dest, 99);
        CopyRun rest;
        EXPECT_FALSE(Copy(source, dest, &rest));
        Release(dest);
        dest = OpenDest();
        EXPECT_EQ(Contents(dest, true), expected);
        ExpectWholeOrAbsent(dest, files, true);
        Release(dest);
        // The destination goes with its last write, which may still run: the next open of
        // its path would find it again, with everything copied.
        for (int i = 0; i < 20000 && IoPerfCounterGet(IOPERF_FILE_OBJECTS) > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(IoPerfCounterGet(IOPERF_FILE_OBJECTS), 1u);
        ASSERT_EQ(unlink((m_dir + "/dest.dat").c_str()), 0);
    }
    Close(source);
}

TEST_F(ExeFileCopyTest, AnEmptyListingIsAnError) {
    ExeFile* source = Open();
    ExeArchiveListing record = {};
    bool canceled;
    EXPECT_ASSERT(ExeFileArchiveCopyFiles(source, source, &record, 0, RecordProgress, nullptr, &canceled), "count");
    Close(source);
}

TEST(ExeFileDeathTest, BuffersMustBeReleasedBeforeClosing) {
    TestSupportUseSafeDeathTests();
    std::string dir = MakeDir();
    std::string path = dir + "/locked.bin";
    std::ofstream(path) << "abc";
    EXPECT_ASSERT(
        {
            HFile file = FileOpenPath(Wide(path).c_str(), FILE_OPEN_READ, nullptr);
            uint32_t bytes;
            FileReadAll(file, &bytes);
            HandleClose(file);
        },
        "!m_lockCount");
}


// What a thread still holds open as it ends: closed by a thread-local owner made before the
// layer's first use on the thread, so that its destructor runs after the layer's own
// thread-local objects have gone.
struct ClosedAtThreadEnd {
    ExeFile* archive = nullptr;
    uint32_t fileId = 0;
    uintptr_t opened = 0;
    ~ClosedAtThreadEnd() {
        if (opened)
            ExeFileArchiveCloseFile(archive, fileId, 0, &opened);
        if (archive)
            ExeFileArchiveRelease(archive);
    }
};

// A small stream read and closed leaves its buffer's block kept for the thread's next read;
// the thread then ends with a larger stream and the archive, which it stored to, still open.
// Their closes after the thread's end must neither reuse nor free again the kept block that
// the end gave back to the heap (the C library stops the process at such a double free).
void CloseStreamAndArchiveAsTheThreadEnds(const std::u16string& path) {
    std::thread([&path] {
        static thread_local ClosedAtThreadEnd late;
        uint32_t error = 99;
        late.archive = ExeFileArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        if (!late.archive)
            exit(2);
        const std::string small = "picture", large = Bytes(3000, 7, false);
        ExeFileArchiveWriteFile(late.archive, 1, 0, small.data(), (uint32_t)small.size(), 0, nullptr);
        ExeFileArchiveWriteFile(late.archive, 2, 0, large.data(), (uint32_t)large.size(), 0, nullptr);
        if (!ExeFileArchiveWaitCommitted(late.archive))
            exit(3);
        // Left for the commit at the close.
        ExeFileArchiveSetAutoFlush(late.archive, false);
        ExeFileArchiveWriteFile(late.archive, 3, 0, small.data(), (uint32_t)small.size(), 0, nullptr);
        late.fileId = 2;
        if (!ExeFileArchiveOpenFile(late.archive, 2, 0, FILE_OPEN_READ, &late.opened))
            exit(4);
        uint32_t bytes = 0;
        void* data = ExeFileArchiveReadStream(late.opened, &bytes);
        if (std::string((const char*)data, bytes) != large)
            exit(5);
        ExeFileFreeData(data);
        // Its buffer's block is the one kept as the thread ends.
        if (ReadArchiveFile(late.archive, 1) != small)
            exit(6);
    }).join();
}

TEST(ExeFileDeathTest, StreamsAndArchivesClosedAsTheirThreadEndsLeaveTheHeapWhole) {
    TestSupportUseSafeDeathTests();
    std::string dir = MakeDir();
    std::u16string path = Wide(dir + "/late.dat");
    EXPECT_EXIT(
        {
            IoInit();
            CloseStreamAndArchiveAsTheThreadEnds(path);
            WaitFilesClosed();
            // The archive holds what the thread stored, the last store too.
            uint32_t error = 99;
            ExeFile* archive = ExeFileArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, &error, nullptr);
            bool whole = archive && ReadArchiveFile(archive, 3) == "picture" &&
                         ReadArchiveFile(archive, 2) == Bytes(3000, 7, false);
            if (archive)
                ExeFileArchiveRelease(archive);
            exit(whole ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
