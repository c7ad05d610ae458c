// The Windows file system under the settings and state files, on a real disk: files replaced
// whole, folders made with their parents, kinds of paths, UTF-8 names, the user's folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "standalone/file_replacement.h"
#include "standalone/settings_file.h"
#include "standalone/win32/system_error_text.h"
#include "standalone/win32/windows_file_system.h"
#include "win32/utf16.h"

namespace korvane::testing {
namespace {

using standalone::PathKind;
using standalone::win32::WindowsFileSystem;

// Runs the file system against a scratch folder of its own for each test, under the user's
// temporary folder. SetUp only works out the path and clears it, so root does not exist until a
// test creates it, and TearDown deletes whatever is left. The write and read helpers go through
// replaceFileContent and openForReading, so the contents compared have passed through the code
// under test in both directions. Cleanup uses std::filesystem instead and does not depend on that
// code.
class WindowsFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // Process id and test name keep parallel runs and neighbouring tests apart: process 1234
        // would get korvane-fs-test-1234-TheSettingsFileOnDisk.
        root = fs.joinPath(win32::toUtf8(temp),
                           "korvane-fs-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Wine hands out process ids again, so an earlier run's folder may be there.
        removeRoot();
    }
    void TearDown() override { removeRoot(); }
    void removeRoot() const {
        std::error_code ignored;
        // The error_code overload does not throw on a file system error, so a folder that is
        // absent or cannot be deleted does not fail the test here.
        std::filesystem::remove_all(std::filesystem::path(win32::toUtf16(root)), ignored);
    }

    std::string read(const std::string& path) {
        const std::unique_ptr<standalone::ReadableFile> file = fs.openForReading(path);
        std::string text;
        // Deliberately tiny, so longer texts need several reads: the 14 bytes of "second, longer"
        // take at least three, and a count of 0 ends the loop.
        char buffer[5];
        while (const std::size_t count = file->read(buffer, sizeof buffer)) text.append(buffer, count);
        return text;
    }

    void write(const std::string& path, const std::string& text) {
        standalone::replaceFileContent(fs, path, [&](standalone::WritableFile& file) {
            file.write(text.data(), text.size());
        });
    }

    WindowsFileSystem fs;
    std::string root;
};

TEST_F(WindowsFileSystemTest, FilesAreReplacedWholeInFoldersMadeWithTheirParents) {
    // Neither root nor the two folders below it exist yet, so one createDirectories call has to
    // make three levels, one with a name outside ASCII.
    const std::string folder = fs.joinPath(fs.joinPath(root, "Klänge ✓"), "co.tessaline.korvane");
    EXPECT_EQ(fs.pathKind(folder), PathKind::Missing);
    fs.createDirectories(folder);
    fs.createDirectories(folder);  // already there
    EXPECT_EQ(fs.pathKind(folder), PathKind::Directory);
    const std::string path = fs.joinPath(folder, "settings.rigwell");
    write(path, "first");
    write(path, "second, longer");
    EXPECT_EQ(fs.pathKind(path), PathKind::File);
    EXPECT_EQ(read(path), "second, longer");
    // The temporary file must be gone after a successful replacement, as it must after the failed
    // one below.
    EXPECT_EQ(fs.pathKind(standalone::temporaryPathFor(path)), PathKind::Missing);

    // A write that fails part-way leaves the file.
    EXPECT_THROW(standalone::replaceFileContent(fs, path,
                                                [](standalone::WritableFile& file) {
                                                    // Three bytes are written before the exception, so
                                                    // there is a partial file to discard. The error must
                                                    // still reach the caller, with the old content
                                                    // intact.
                                                    file.write("par", 3);
                                                    throw standalone::FileSystemError("the disk is full");
                                                }),
                 standalone::FileSystemError);
    EXPECT_EQ(read(path), "second, longer");
    EXPECT_EQ(fs.pathKind(standalone::temporaryPathFor(path)), PathKind::Missing);
}

TEST_F(WindowsFileSystemTest, FailuresSayWhatAndWhere) {
    const std::string missing = fs.joinPath(root, "missing.rigwell");
    // Caught by hand and not with EXPECT_THROW, because the message itself is checked for the
    // path.
    try {
        fs.openForReading(missing);
        FAIL() << "opened a missing file";
    } catch (const standalone::FileSystemError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    fs.createDirectories(root);
    const std::string file = fs.joinPath(root, "plain");
    write(file, "x");
    // "plain" is a file, so it can neither be a parent folder nor be accepted as an existing
    // directory.
    EXPECT_THROW(fs.createDirectories(fs.joinPath(file, "below")), standalone::FileSystemError);
    EXPECT_THROW(fs.createDirectories(file), standalone::FileSystemError);
    EXPECT_THROW(fs.removeFile(missing), standalone::FileSystemError);
    // The settings layer reports the same kind of failure by returning false, not by throwing.
    EXPECT_FALSE(standalone::writeSettingsFile(fs, fs.joinPath(file, "below"), {}));
}

TEST_F(WindowsFileSystemTest, TheSettingsFileOnDisk) {
    standalone::StandaloneSettings settings;
    settings.outputDeviceName = "Lautsprecher (Realtek® Audio)";
    settings.bufferSize = 128;
    const std::string folder = fs.joinPath(root, "settings");
    ASSERT_TRUE(standalone::writeSettingsFile(fs, folder, settings));
    // Starts from default settings, so equality shows that the name and buffer size came back from
    // the disk.
    standalone::StandaloneSettings read;
    ASSERT_TRUE(standalone::readSettingsFile(fs, folder, read));
    EXPECT_EQ(read, settings);
}

TEST_F(WindowsFileSystemTest, PathSyntaxAndTheUsersFolder) {
    EXPECT_EQ(fs.joinPath("C:\\Users\\ada", "x"), "C:\\Users\\ada\\x");
    // A drive root already ends in a backslash, so no second one is added.
    EXPECT_EQ(fs.joinPath("C:\\", "x"), "C:\\x");
    for (const char* path : {"C:\\Users", "d:/music", "\\\\server\\share\\x"}) EXPECT_TRUE(fs.isAbsolutePath(path)) << path;
    // "C:music" depends on the current folder of drive C and "\music" on the current drive, so
    // neither counts as absolute.
    for (const char* path : {"", "music", "C:music", "\\music"}) EXPECT_FALSE(fs.isAbsolutePath(path)) << path;
    const std::optional<std::string> appData = fs.localAppDataFolder();
    ASSERT_TRUE(appData);
    EXPECT_EQ(fs.pathKind(*appData), PathKind::Directory) << *appData;
}

TEST(SystemErrorText, DescribesACode) {
    // Only the presence of a text is checked, not its wording.
    EXPECT_FALSE(standalone::win32::systemErrorText(ERROR_FILE_NOT_FOUND).empty());
}

}  // namespace
}  // namespace korvane::testing
