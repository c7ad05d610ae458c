// Korvane.exe as a user starts it, under Wine with its real audio endpoints and a display:
// its device listing to a file, to a pipe, into the console the program was started from,
// and with no console at all; a whole run that shows its window, plays through WASAPI, keeps
// its state files and ends with status 0 when its window is closed; and a run with state
// persistence off that leaves the last session's file alone.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standalone/win32/wasapi_backend.h"
#include "standalone/win32/winmm_midi_backend.h"
#include "win32/utf16.h"

namespace korvane::standalone {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts the built program as a child process and judges it from outside: by its exit status, its
// output, its windows and the files it leaves. The listing tests compute the expected text by
// running the same backends in this process, so they hold on whatever devices the machine has. The
// run tests find the program's windows by process id and title, post messages to them and then
// read the state files. These tests share the user's settings folder, and those that depend on its
// contents delete it first, so they must not run at the same time.
std::wstring korvanePath() { return fs::u8path(KORVANE_EXE).make_preferred().wstring(); }

// Formats into a fixed buffer, so a result longer than 4095 characters is cut off there without an
// error.
std::string format(const char* pattern, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// The separator goes in only once there is text before it: "a" and "b" give "a, b", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Channels are numbered from 1. Two inputs give "inputs: 2 - Input 1, Input 2" after the indent,
// while a count of 0 gives just "inputs: 0" with no dash.
std::string channelLine(const char* direction, const char* label, std::uint32_t count) {
    std::vector<std::string> labels;
    for (std::uint32_t i = 1; i <= count; ++i) labels.push_back(label + std::to_string(i));
    return format("    %s: %u%s%s\n", direction, count, count ? " - " : "", joined(labels).c_str());
}

// Standard output is a text stream: each line ends in a carriage return and a line feed.
std::string textStream(const std::string& lines) {
    std::string text;
    for (const char c : lines) text += c == '\n' ? "\r\n" : std::string(1, c);
    return text;
}

// The listing of what this process finds, in the listing's own words.
std::string expectedListing() {
    // The comparison is exact, so the wording, the indents and the order of the lines here must
    // change together with the program's listing.
    std::string text = "audio api wasapi (WASAPI), the default\n";
    win32::WasapiBackend audio;
    const std::string defaultInput = audio.defaultInputId();
    const std::string defaultOutput = audio.defaultOutputId();
    for (const AudioDeviceInfo& device : audio.devices()) {
        text += format("  \"%s\"\n    id: %s\n    legacy name: %s\n", device.name.c_str(),
                       device.id.c_str(), device.legacyName.c_str());
        text += channelLine("inputs", "Input ", device.inputChannels);
        text += channelLine("outputs", "Output ", device.outputChannels);
        std::vector<std::string> rates;
        for (const std::uint32_t rate : device.sampleRates) rates.push_back(std::to_string(rate));
        text += format("    rates: %s (now %u)\n", joined(rates).c_str(), device.currentRate);
        text += format("    buffer: %u to %u frames\n", device.minBufferFrames,
                       device.maxBufferFrames);
        text += format("    clock domain: %u\n", device.clockDomain);
        std::vector<std::string> tags;
        if (device.id == defaultInput) tags.push_back("default input");
        if (device.id == defaultOutput) tags.push_back("default output");
        if (device.isMicrophone) tags.push_back("microphone");
        if (device.isBluetooth) tags.push_back("bluetooth");
        // A device with no tags gets no tag line at all, not an empty one.
        if (!tags.empty()) text += format("    %s\n", joined(tags).c_str());
    }
    text += "midi api winmm\n";
    win32::WinMmMidiBackend midi;
    // Both pairs deduce to const char* and a port vector, which lets them share one initializer
    // list; inputs are listed before outputs.
    for (const auto& [direction, ports] :
         {std::pair{"input", midi.inputPorts()}, std::pair{"output", midi.outputPorts()}})
        for (const MidiPortInfo& port : ports)
            text += format("  %s \"%s\"\n    id: %s\n    legacy name: %s\n", direction,
                           port.name.c_str(), port.id.c_str(), port.legacyName.c_str());
    return text;
}

struct Finished {
    // Stays at 0xFFFFFFFF when the wait times out, so a test expecting status 0 fails on a hung
    // program too.
    DWORD status = DWORD(-1);
    std::string output;  // what arrived on the pipe, when there was one
};

enum class Output { File, Pipe, None };

// Owns one child process, the read end of its pipe and the thread that drains it. The thread uses
// this object's members, so it is joined before the pipe is closed and before the object goes
// away. A child that was not seen to finish is killed by the destructor, so a failed assertion or
// a timeout leaves no program running.
class Process {
public:
    // Starts the program with its standard output on `file` or a pipe, or on nothing at all
    // (null standard handles: as when started from a console without redirection).
    Process(const std::wstring& program, const std::wstring& arguments, Output output,
            HANDLE file = nullptr, DWORD flags = 0) {
        // Handle inheritance takes two things: the pipe's handles are created inheritable here,
        // and CreateProcessW is told to inherit. A file passed in by the caller must have been
        // opened as inheritable as well.
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE pipeWrite = nullptr;
        if (output == Output::Pipe) CreatePipe(&pipeRead_, &pipeWrite, &inheritable, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // For Output::None the pipe was never created, so this is null; the input and error
        // handles stay null in every mode.
        startup.hStdOutput = output == Output::File ? file : pipeWrite;
        // The path is quoted because it may contain spaces. CreateProcessW may write to the
        // command line it is given, so it needs a mutable buffer and not a literal.
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                  nullptr, nullptr, &startup, &info_);
        // The child has its own copy of the write end by now. If this one stayed open, the pipe
        // would never report its end and the reader thread would never finish.
        if (pipeWrite != nullptr) CloseHandle(pipeWrite);
        // Draining on a separate thread keeps a child with much output from blocking on a full
        // pipe while wait() is waiting for it to exit.
        if (pipeRead_ != nullptr) reader_ = std::thread([this] { readPipe(); });
    }
    ~Process() {
        // Must come before the join: the reader only stops once the child's write end is closed,
        // and killing the child is what closes it.
        if (started_ && !finished_) TerminateProcess(info_.hProcess, 99);
        if (reader_.joinable()) reader_.join();
        if (pipeRead_ != nullptr) CloseHandle(pipeRead_);
        if (started_) {
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
    }

    bool started() const { return started_; }
    DWORD id() const { return info_.dwProcessId; }

    // On a timeout this returns the default result with no output and leaves the child and the
    // reader running for the destructor to end.
    Finished wait(std::chrono::milliseconds limit) {
        Finished run;
        if (WaitForSingleObject(info_.hProcess, DWORD(limit.count())) != WAIT_OBJECT_0)
            return run;
        finished_ = true;
        GetExitCodeProcess(info_.hProcess, &run.status);
        // The reader may still be appending the last bytes after the process has ended; joining it
        // makes output_ complete and free to read from this thread.
        if (reader_.joinable()) reader_.join();
        run.output = output_;
        return run;
    }

private:
    void readPipe() {
        char buffer[4096];
        DWORD got = 0;
        // ReadFile fails once the last write handle is closed and the pipe is empty, which is the
        // normal end of this loop.
        while (ReadFile(pipeRead_, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output_.append(buffer, got);
    }

    PROCESS_INFORMATION info_{};
    bool started_ = false;
    bool finished_ = false;
    HANDLE pipeRead_ = nullptr;
    std::thread reader_;
    std::string output_;
};

std::wstring temporaryFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns a path that ends in a backslash, so the name can be appended directly.
    return std::wstring(folder) + name;
}

// Reads in binary so that carriage returns survive for the comparison with textStream(). A file
// that cannot be opened reads as an empty string.
std::string readFile(const std::wstring& path) {
    std::ifstream file(fs::path(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string localAppData() {
    wchar_t* raw = nullptr;
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    const std::string folder = raw ? korvane::win32::toUtf8(raw) : std::string();
    // The buffer has to be released whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(raw);
    return folder;
}

// This lies in the real profile of the user running the tests. They remove its parent folder with
// all its contents, so any saved settings there are lost.
fs::path settingsFolder() { return fs::u8path(localAppData()) / "rigwell-standalone" / "co.tessaline.korvane"; }

TEST(ProgramListing, GoesToARedirectedFileWithOtherArgumentsAround) {
    const std::wstring path = temporaryFile(L"korvane-listing.txt");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::error_code ignored;
    // Cleared first so that finding the folder afterwards can only mean that the listing run
    // created it.
    fs::remove_all(settingsFolder().parent_path(), ignored);
    Finished run;
    {
        Process program(korvanePath(), L"--verbose --list-audio-devices extra", Output::File,
                        file);
        ASSERT_TRUE(program.started());
        run = program.wait(60s);
    }
    // The handle does not share delete access, so DeleteFileW below could not remove the file
    // while it was open.
    CloseHandle(file);
    EXPECT_EQ(run.status, 0u);
    const std::string listing = readFile(path);
    EXPECT_EQ(listing, textStream(expectedListing()));
    // Comparing the two listings alone would also succeed if neither process found a device; this
    // makes sure that an output was really listed.
    EXPECT_NE(listing.find("    default output\r\n"), std::string::npos)
        << "Wine's render endpoint is there";
    DeleteFileW(path.c_str());
    EXPECT_FALSE(fs::exists(settingsFolder().parent_path())) << "the listing touches no settings";
}

TEST(ProgramListing, GoesToAPipe) {
    Process program(korvanePath(), L"--list-audio-devices", Output::Pipe);
    ASSERT_TRUE(program.started());
    const Finished run = program.wait(60s);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.output, textStream(expectedListing()));
}

// The lines the console shows: a row filled to its last column goes on in the next row.
std::string consoleText() {
    // CONOUT$ names the screen buffer of the console this process is attached to, wherever its
    // standard output goes. If there is none, the query below fails and the result is empty.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::string text;
    if (GetConsoleScreenBufferInfo(console, &info)) {
        std::vector<wchar_t> row(std::size_t(info.dwSize.X));
        for (SHORT y = 0; y < info.dwSize.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(console, row.data(), DWORD(row.size()), COORD{0, y},
                                        &got);
            std::wstring line(row.data(), got);
            // Has to be decided before the padding is trimmed. In an 80-column console a line of
            // 100 characters without spaces fills one row, which gets no line feed, and its last
            // 20 characters follow from the next row, so the line is whole again.
            const bool wraps = !line.empty() && line.back() != L' ';
            // For a blank row the search returns npos, and npos + 1 wraps to 0, so the whole row
            // is erased and only a line feed is added.
            line.erase(line.find_last_not_of(L' ') + 1);
            text += korvane::win32::toUtf8(line) + (wraps ? "" : "\n");
        }
    }
    CloseHandle(console);
    return text;
}

TEST(ProgramListing, AppearsInTheConsoleItWasStartedFromWhenNotRedirected) {
    // A process can have only one console and AllocConsole fails while it is attached to one, so
    // any inherited console is dropped first. The child is then started without console flags and
    // shares the new one.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << "a console of this test's own, shown on the test's display";
    Process program(korvanePath(), L"--list-audio-devices", Output::None);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(60s).status, 0u);
    const std::string shown = consoleText();
    std::istringstream expected(expectedListing());
    for (std::string line; std::getline(expected, line);)
        EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line;
    FreeConsole();
}

TEST(ProgramListing, WithoutAnyConsoleItPrintsNothingAndEndsWithStatus0) {
    FreeConsole();
    // DETACHED_PROCESS keeps the child from being given a console, and its standard handles are
    // null, so the exit status is what can be checked here.
    Process program(korvanePath(), L"--list-audio-devices", Output::None, nullptr,
                    DETACHED_PROCESS);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(60s).status, 0u);
}

// The program's top-level window of that title, once it is visible.
HWND findProgramWindow(DWORD processId, const wchar_t* title) {
    // EnumWindows takes a plain function pointer, so the callback cannot capture anything; the
    // criteria and the result travel through its LPARAM.
    struct Search {
        DWORD processId;
        const wchar_t* title;
        HWND found = nullptr;
    } search{processId, title};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = {};
            wchar_t text[64] = {};
            GetClassNameW(window, className, 64);
            GetWindowTextW(window, text, 64);
            // The title alone could match another program's window, so the owning process and the
            // window class must match too. A window still hidden is passed over, and a later poll
            // can find it.
            if (owner != s.processId || std::wstring(className) != L"Window" || std::wstring(text) != s.title ||
                !IsWindowVisible(window))
                return TRUE;
            s.found = window;
            // FALSE ends the enumeration, so the first match is kept; TRUE above moves on to the
            // next window.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 50 ms up to 600 times, about 30 seconds, and returns null if the window has not
// appeared by then.
HWND waitForProgramWindow(DWORD processId, const wchar_t* title) {
    HWND window = nullptr;
    for (int i = 0; i < 600 && window == nullptr; ++i) {
        std::this_thread::sleep_for(50ms);
        window = findProgramWindow(processId, title);
    }
    return window;
}

// The text of the first child whose text begins with `start` (read across the processes).
std::wstring childTextStartingWith(HWND parent, const std::wstring& start) {
    // Walks the direct children only; text in deeper levels is not found.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        // GetWindowTextW does not fetch a control's text from another process, so WM_GETTEXT is
        // sent instead. The timeout keeps a hung program from hanging the test, and the zeroed
        // buffer then reads as empty text.
        SendMessageTimeoutW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
        if (std::wstring_view(text).substr(0, start.size()) == start) return text;
    }
    return {};
}

TEST(ProgramRun, ShowsItsWindowPlaysThroughWasapiKeepsItsStateFilesAndEndsWithStatus0WhenClosed) {
    const fs::path folder = settingsFolder();
    std::error_code ignored;
    // With no saved state the program takes its first-run path, which the checks on default values
    // below depend on.
    fs::remove_all(folder.parent_path(), ignored);

    Process program(korvanePath(), L"", Output::Pipe);
    ASSERT_TRUE(program.started());
    const HWND window = waitForProgramWindow(program.id(), L"Korvane");
    ASSERT_NE(window, nullptr) << "the program came up";
    EXPECT_TRUE(fs::is_regular_file(folder / "defaults.rigwell")) << "written before the window";
    // Together with the check after closing, this shows that the session file is written during
    // the run and is not there from the start.
    EXPECT_FALSE(fs::exists(folder / "settings.rigwell"));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 1000) << "the faceplate's size";
    EXPECT_EQ(client.bottom, 760);

    // The settings window shows the latency only while the stream runs as it shows it.
    std::this_thread::sleep_for(3s);
    // Posted, not sent, so the test does not wait inside the program's handling of the command;
    // the settings window is polled for instead.
    PostMessageW(window, WM_SYSCOMMAND, 0, 0);
    const HWND settings = waitForProgramWindow(program.id(), L"Audio/MIDI Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(childTextStartingWith(settings, L"Audio/MIDI Setup for "), L"Audio/MIDI Setup for Korvane");
    // An empty result means that no child text starts with these words.
    EXPECT_NE(childTextStartingWith(settings, L"Latency: out "), L"") << "the stream runs";

    PostMessageW(window, WM_CLOSE, 0, 0);
    const Finished run = program.wait(30s);
    EXPECT_EQ(run.status, 0u);
    EXPECT_TRUE(fs::is_regular_file(folder / "settings.rigwell")) << "the session is kept";
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(readFile((folder / "settings.rigwell").wstring()).rfind("Korvane ", 0), 0u);
    const std::string settingsText = readFile((folder / "standalone-settings.conf").wstring());
    // The line feeds on both sides tie the match to a whole line, so neither a longer key nor a
    // longer value passes. For outputDeviceId below, this means the value must be empty.
    EXPECT_NE(settingsText.find("\naudioApiName=wasapi\n"), std::string::npos) << settingsText;
    EXPECT_NE(settingsText.find("\noutputDeviceId=\n"), std::string::npos)
        << "the system's default device, as nobody chose one";
    EXPECT_NE(settingsText.find("\nbufferSize=256\n"), std::string::npos) << settingsText;
    EXPECT_NE(settingsText.find("\nwindowWidth="), std::string::npos) << "its place is kept";
}

TEST(ProgramRun, WithStatePersistenceOffTheLastSessionIsNeitherLoadedNorWritten) {
    const fs::path folder = settingsFolder();
    std::error_code ignored;
    fs::remove_all(folder.parent_path(), ignored);
    fs::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    std::ofstream(folder / "standalone-settings.conf", std::ios::binary) << "pluginStatePersistence=none\n";
    const std::string session = "Korvane 0.8.4\ncutoff 500\n";
    std::ofstream(folder / "settings.rigwell", std::ios::binary) << session;

    Process program(korvanePath(), L"", Output::None);
    ASSERT_TRUE(program.started());
    const HWND window = waitForProgramWindow(program.id(), L"Korvane");
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.wait(30s).status, 0u);
    // Compared byte for byte, so even a rewrite with other contents or line endings would show.
    EXPECT_EQ(readFile((folder / "settings.rigwell").wstring()), session);
}

}  // namespace
}  // namespace korvane::standalone
