// The settings file on a file system: read and written whole, the folder made when missing,
// and a write that fails at any point leaves the previous file as it was.

#include <gtest/gtest.h>

#include "fakes/fake_file_system.h"
#include "standalone/file_replacement.h"
#include "standalone/settings_file.h"
#include "standalone/settings_text.h"

namespace korvane::testing {
namespace {

using standalone::StandaloneSettings;

constexpr const char* kFolder = "/users/ada/AppData/Local/rigwell-standalone/co.tessaline.korvane";
const std::string kPath = std::string(kFolder) + "/standalone-settings.conf";

StandaloneSettings sample(std::int32_t bufferSize) {
    StandaloneSettings settings;
    settings.bufferSize = bufferSize;
    settings.outputDeviceName = "Speakers";
    return settings;
}

TEST(SettingsFile, WritesIntoAFolderItMakesAndReadsBack) {
    FakeFileSystem fs;
    ASSERT_TRUE(standalone::writeSettingsFile(fs, kFolder, sample(128)));
    EXPECT_EQ(fs.content(kPath), standalone::formatSettingsText(sample(128)));
    StandaloneSettings read;
    ASSERT_TRUE(standalone::readSettingsFile(fs, kFolder, read));
    EXPECT_EQ(read, sample(128));
    // The new content went into a temporary file, was flushed, and only then took the name.
    const std::string temporary = standalone::temporaryPathFor(kPath);
    EXPECT_EQ(fs.log, (std::vector<std::string>{"write " + temporary, "flush " + temporary,
                                                "close " + temporary,
                                                "replace " + temporary + " " + kPath}));
}

TEST(SettingsFile, AMissingUnreadableOrEmptyFileLeavesTheRecord) {
    FakeFileSystem fs;
    StandaloneSettings record = sample(64);
    EXPECT_FALSE(standalone::readSettingsFile(fs, kFolder, record));
    fs.createDirectories(kFolder);
    fs.files[kPath] = "# nothing here\n";
    EXPECT_FALSE(standalone::readSettingsFile(fs, kFolder, record));
    fs.files[kPath] = "bufferSize=32\n";
    fs.unreadable.insert(kPath);
    EXPECT_FALSE(standalone::readSettingsFile(fs, kFolder, record));
    fs.unreadable.clear();
    fs.readBudget = 4;  // the disk fails in the middle of the file
    EXPECT_FALSE(standalone::readSettingsFile(fs, kFolder, record));
    EXPECT_EQ(record, sample(64));
}

TEST(SettingsFile, OfAnEndlessFileOnlyWholeLinesUpToTheLimitAreRead) {
    FakeFileSystem fs;
    fs.createDirectories(kFolder);
    const std::string line = "unknown=" + std::string(1000, 'x') + "\n";
    std::string text = "bufferSize=64\n";
    while (text.size() < standalone::kMaxSettingsFileBytes + 5000) text += line;
    fs.files[kPath] = text;
    StandaloneSettings read;
    ASSERT_TRUE(standalone::readSettingsFile(fs, kFolder, read));
    EXPECT_EQ(read.bufferSize, 64);
    ASSERT_FALSE(read.otherKeys.empty());
    EXPECT_LE(read.otherKeys.size() * line.size(), standalone::kMaxSettingsFileBytes);
    EXPECT_EQ(read.otherKeys.back().second.size(), 1000u) << "no line cut short";
}

// A write that fails anywhere (the disk full after any number of bytes, the flush, the
// rename, the file or the folder that cannot be made) answers false and leaves the old file.
TEST(SettingsFile, AFailedWriteLeavesThePreviousFile) {
    const std::string previous = standalone::formatSettingsText(sample(512));
    const std::size_t newSize = standalone::formatSettingsText(sample(32)).size();
    std::vector<std::function<void(FakeFileSystem&)>> failures;
    for (std::size_t budget = 0; budget < newSize; budget += 7)
        failures.push_back([budget](FakeFileSystem& fs) { fs.writeBudget = budget; });
    failures.push_back([](FakeFileSystem& fs) { fs.failFlush = true; });
    failures.push_back([](FakeFileSystem& fs) { fs.failReplace = true; });
    failures.push_back([](FakeFileSystem& fs) { fs.unwritable.insert(standalone::temporaryPathFor(kPath)); });
    failures.push_back([](FakeFileSystem& fs) { fs.uncreatable.insert(kFolder); });
    for (std::size_t i = 0; i < failures.size(); ++i) {
        FakeFileSystem fs;
        fs.createDirectories(kFolder);
        fs.files[kPath] = previous;
        failures[i](fs);
        EXPECT_FALSE(standalone::writeSettingsFile(fs, kFolder, sample(32))) << "failure " << i;
        EXPECT_EQ(fs.content(kPath), previous) << "failure " << i;
        EXPECT_FALSE(fs.exists(standalone::temporaryPathFor(kPath))) << "failure " << i;
    }
}

}  // namespace
}  // namespace korvane::testing
