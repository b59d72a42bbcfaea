/*
 * Checks the file functions that read either plain files or archive entries, depending on whether
 * an archive layer is registered. The tests write small files and archives into a scratch folder,
 * open them by names that differ in case and separators, and compare what comes back. A
 * PakInterface created within a test switches later opens to its archives, while a record opened
 * earlier stays with its plain file.
 */
#include "engine/pak/PakFile.h"

#include "engine/pak/PakInterface.h"
#include "tests/engine/pak/PakTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace Kesto;

namespace {

TEST(PakFile, WithoutAnArchiveLayerPlainFilesAreRead)
{
    ScratchFolder folder;
    // A layer already registered would make the reads below say nothing about plain files.
    ASSERT_EQ(GetPakInterface(), nullptr);
    // The given length covers 10 + 9 + 3 bytes; the carriage return must come through
    // untranslated.
    const std::string content = std::string("line one\r\nline two\n\x01\x02\x03", 22);
    WritePlainFile(folder.Path() / "Cfg" / "Ui.Xml", content);

    EXPECT_EQ(PakOpen("cfg\\missing.xml", "rb"), nullptr);

    // Separators and case as the data names them; the reads match fread on the same file.
    PakFile* file = PakOpen("CFG\\UI.XML", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->entry, nullptr);
    std::FILE* reference = std::fopen("Cfg/Ui.Xml", "rb");
    ASSERT_NE(reference, nullptr);
    // The first three reads take 15 of the 22 bytes, so the request for 100 gets the last 7 and
    // runs into the end.
    for (size_t chunk : {3u, 7u, 5u, 100u}) {
        std::vector<char> ours(chunk), theirs(chunk);
        size_t got = PakRead(ours.data(), 1, chunk, file);
        EXPECT_EQ(got, std::fread(theirs.data(), 1, chunk, reference));
        EXPECT_EQ(std::string(ours.data(), got), std::string(theirs.data(), got));
        EXPECT_EQ(PakTell(file), std::ftell(reference));
    }
    EXPECT_NE(PakAtEnd(file), 0);
    std::fclose(reference);

    EXPECT_EQ(PakSeek(file, 1, SEEK_SET), 0);
    EXPECT_EQ(PakGetWideChar(file), u'\x6E69'); // "in" little-endian
    EXPECT_EQ(PakSeek(file, -1, SEEK_END), 0);
    EXPECT_EQ(PakGetWideChar(file), u'\xFFFF'); // a lone byte is no unit
    EXPECT_EQ(PakClose(file), 0);
}

TEST(PakFile, ForwardsToTheLayerRegisteredAfterTheFirstLookup)
{
    ScratchFolder folder;
    WritePlainFile(folder.Path() / "cfg" / "ui.xml", "plain");
    // The explicit length keeps the zero bytes: two little-endian 16-bit units, A and B.
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", std::string("A\0B\0", 4))});

    // A record opened before the layer exists stays a plain record and closes correctly after.
    PakFile* early = PakOpen("cfg/ui.xml", "rb");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(ReadThroughPak("cfg/ui.xml"), "plain");

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    // The plain file still exists, so this shows that the archive's entry wins over it.
    EXPECT_EQ(ReadThroughPak("cfg/ui.xml"), std::string("A\0B\0", 4));

    PakFile* file = PakOpen("CFG/UI.XML", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->entry, nullptr);
    EXPECT_EQ(PakGetWideChar(file), u'A');
    EXPECT_EQ(PakSeek(file, 0, SEEK_END), 0);
    EXPECT_EQ(PakTell(file), 4);
    // Set by the seek alone, with no read past the end first.
    EXPECT_NE(PakAtEnd(file), 0);
    EXPECT_EQ(PakGetWideChar(file), u'\xFFFF');
    EXPECT_EQ(PakClose(file), 0);

    EXPECT_EQ(ReadRest(early), "plain");
    EXPECT_EQ(PakClose(early), 0);
}

// The observer sees every open as asked, found or not, in or outside an archive, and nothing
// once it is cleared.
TEST(PakFile, ObserverSeesEveryOpenUntilCleared)
{
    ScratchFolder folder;
    WritePlainFile(folder.Path() / "plain.txt", "plain");
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", "archived")});
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    std::vector<std::string> seen;
    SetPakOpenObserver(
        [&seen](const std::string& path, const std::string& mode) { seen.push_back(path + " " + mode); });
    EXPECT_EQ(ReadThroughPak("CFG/UI.XML"), "archived");
    EXPECT_EQ(ReadThroughPak("plain.txt"), "plain");
    EXPECT_EQ(PakOpen("missing.png", "rb"), nullptr);
    // Cleared while the list it captured by reference still exists; the read that follows must add
    // nothing.
    SetPakOpenObserver(nullptr);
    EXPECT_EQ(ReadThroughPak("plain.txt"), "plain");
    EXPECT_EQ(seen, (std::vector<std::string>{"CFG/UI.XML rb", "plain.txt rb", "missing.png rb"}));
}

TEST(PakFile, ThreadsReadTheirOwnRecordsAtTheSameTime)
{
    ScratchFolder folder;
    std::vector<PakWriterEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back(Entry(std::string("f").append(std::to_string(i)),
                                std::string(4096 + i, static_cast<char>('a' + i))));
    // Entries differ in length (4096 to 4103 bytes) and in letter, so data from another thread's
    // record would not compare equal.
    WriteArchive("data.pak", entries);
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("data.pak"));

    std::vector<int> good(8, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &good] {
            for (int round = 0; round < 50; ++round) {
                std::string got = ReadThroughPak(std::string("F").append(std::to_string(i)));
                // Each thread writes its own element, so no lock is needed; the joins come before
                // the results are read.
                good[i] += got == std::string(4096 + i, static_cast<char>('a' + i));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good, std::vector<int>(8, 50));
}

} // namespace
