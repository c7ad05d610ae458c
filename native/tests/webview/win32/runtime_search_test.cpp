// Finding the installed WebView2 runtime through its updater's registry entries.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"
#include "webview/win32/runtime_search.h"

namespace korvane::webview {
namespace {

using testing::RegisteredRuntime;

// The position in kRuntimeChannels is also the search order, so the cases below depend on stable
// standing before beta. Reordering that array changes what they mean.
constexpr const wchar_t* kStable = kRuntimeChannels[0];
constexpr const wchar_t* kBeta = kRuntimeChannels[1];
constexpr const wchar_t* kCanary = kRuntimeChannels[3];

// A scratch version folder, with or without the client DLL in it.
std::wstring runtimeFolder(const std::wstring& name, const std::wstring& version, bool withClient) {
    // Builds a path such as korvane-runtime-search\entry0\120.0.2210.91 under the temporary
    // folder. CreateDirectoryW makes one level at a time, so each level has its own call, and a
    // folder left by an earlier run is simply used again.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"korvane-runtime-search";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\" + version;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring client = folder + kRuntimeClientPath;
    // Cases share folders: "stable, per user" and "no client in the folder" both use entry0 with
    // version 120.0.2210.91. Without the deletion the second would find the first one's client.
    DeleteFileW(client.c_str());
    if (withClient) {
        for (const wchar_t* part : {L"\\EBWebView", L"\\EBWebView\\x64"})
            CreateDirectoryW((folder + part).c_str(), nullptr);
        // An empty file is enough, since the search is expected to find the client and not to load
        // it. The handle is closed at once so that a later case can delete the file.
        CloseHandle(CreateFileW(client.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    return folder;
}

struct Entry {
    HKEY root;
    const wchar_t* channel;
    const wchar_t* version;
    bool withClient;
    // Lets a case register the folder with a trailing separator while the expected path is built
    // without it, so a doubled separator in the result fails.
    const wchar_t* suffix = L"";  // appended to the registered folder
};

struct SearchCase {
    const char* name;
    std::vector<Entry> entries;
    int found;  // index of the entry whose client is found, or -1
};

TEST(RuntimeSearch, FindsTheFirstUsableRuntimeByChannelThenUserThenMachine) {
    const SearchCase cases[] = {
        {"nothing registered", {}, -1},
        {"stable, per user", {{HKEY_CURRENT_USER, kStable, L"120.0.2210.91", true}}, 0},
        {"stable, per machine", {{HKEY_LOCAL_MACHINE, kStable, L"120.0.2210.91", true}}, 0},
        {"canary only", {{HKEY_CURRENT_USER, kCanary, L"121.0.1.0", true}}, 0},
        {"the oldest version accepted", {{HKEY_CURRENT_USER, kStable, L"86.0.616.0", true}}, 0},
        {"a version below it", {{HKEY_CURRENT_USER, kStable, L"86.0.615.99", true}}, -1},
        {"a folder that is no version", {{HKEY_CURRENT_USER, kStable, L"Application", true}}, -1},
        {"a trailing separator", {{HKEY_CURRENT_USER, kStable, L"120.0.2210.91", true, L"\\"}}, 0},
        {"no client in the folder", {{HKEY_CURRENT_USER, kStable, L"120.0.2210.91", false}}, -1},
        {"per user before per machine",
         {{HKEY_LOCAL_MACHINE, kStable, L"119.0.1.0", true}, {HKEY_CURRENT_USER, kStable, L"120.0.2210.91", true}},
         1},
        {"stable before beta",
         {{HKEY_CURRENT_USER, kBeta, L"121.0.1.0", true}, {HKEY_LOCAL_MACHINE, kStable, L"120.0.2210.91", true}},
         1},
        {"an unusable entry is passed over",
         {{HKEY_CURRENT_USER, kStable, L"120.0.2210.91", false}, {HKEY_LOCAL_MACHINE, kStable, L"85.0.1.0", true},
          {HKEY_CURRENT_USER, kBeta, L"121.0.1.0", true}},
         2},
    };
    for (const SearchCase& c : cases) {
        testing::removeRuntimeRegistrations();
        // Keeps the entries registered until the case ends. RegisteredRuntime can be neither
        // copied nor moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<RegisteredRuntime>> registered;
        std::vector<std::wstring> folders;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const Entry& entry = c.entries[i];
            folders.push_back(runtimeFolder(L"entry" + std::to_wstring(i), entry.version, entry.withClient));
            registered.push_back(
                std::make_unique<RegisteredRuntime>(entry.root, entry.channel, folders.back() + entry.suffix));
        }
        const std::optional<std::wstring> client = installedRuntimeClient();
        if (c.found < 0) {
            EXPECT_FALSE(client.has_value()) << c.name;
        } else {
            // Comparing the optional itself makes an empty result a failed check instead of an
            // access to a missing value.
            EXPECT_EQ(client, folders[std::size_t(c.found)] + kRuntimeClientPath) << c.name;
        }
    }
    testing::removeRuntimeRegistrations();
}

// Exactly four decimal parts, each fitting 32 bits: 4294967295 is the largest accepted and
// 4294967296 is refused, not wrapped to 0. An empty part, a sign or a trailing space also refuses
// the whole text.
TEST(RuntimeSearch, ReadsFourPartVersions) {
    struct VersionCase {
        const wchar_t* text;
        std::optional<RuntimeVersion> version;
    };
    const VersionCase cases[] = {
        {L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}},
        {L"86.0.616.0", RuntimeVersion{86, 0, 616, 0}},
        {L"4294967295.0.0.0", RuntimeVersion{4294967295u, 0, 0, 0}},
        {L"4294967296.0.0.0", std::nullopt},
        {L"86.0.616", std::nullopt},
        {L"86.0.616.0.1", std::nullopt},
        {L"86..616.0", std::nullopt},
        {L"86.0.616.0 ", std::nullopt},
        {L"+86.0.616.0", std::nullopt},
        {L"-1.0.0.0", std::nullopt},
        {L"", std::nullopt},
    };
    for (const VersionCase& c : cases) {
        std::string text;
        // Narrowed for the failure message alone; the texts in the table are plain ASCII, so the
        // cast loses nothing.
        for (const wchar_t* p = c.text; *p != 0; ++p) text += char(*p);
        EXPECT_EQ(parseRuntimeVersion(c.text), c.version) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace korvane::webview
