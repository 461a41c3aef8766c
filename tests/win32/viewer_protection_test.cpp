// Protected outputs in the real viewer under Wine: an encrypted document opens after its
// password; an output past its expiry date or its days, or whose clock was turned back,
// shows a message and nothing of the document; the times seen are kept in the registry.
// The test stands in for the reader: it types the password and answers the message box.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "format/protection.h"
#include "format/viewer_settings.h"
#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "platform/text.h"
#include "support/viewer_support.h"

namespace {

namespace fs = std::filesystem;
using namespace viewersupport;

class Scratch {
public:
    explicit Scratch(const char* name) {
        path_ = fs::temp_directory_path() / ("folio-protection-" + std::string(name));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs the output, expecting it to refuse: the text of the message box it shows (which the
// test closes, as the reader would), and its exit code; no viewer window may come.
struct Refusal {
    std::wstring message;
    DWORD exitCode = 0;
    bool windowShown = false;
};
Refusal runRefused(const fs::path& exe) {
    Refusal refusal;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + exe.wstring() + L"\"";
    SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", L"zh");
    const bool started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", nullptr);
    EXPECT_TRUE(started);
    if (!started) return refusal;
    HWND box = waitForChild([&] {
        if (viewerFrameOf(pi.dwProcessId)) refusal.windowShown = true;
        return messageBoxOf(pi.dwProcessId);
    }, std::chrono::seconds(60));
    if (box) {
        refusal.message = windowText(GetDlgItem(box, 0xFFFF));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &refusal.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return refusal;
}

// The output's identity, from its protection entry.
std::string identityOf(const fs::path& exe) {
    folio::ContainerReader reader(exe);
    auto bytes = reader.readEntry(folio::kProtectionName);
    if (!bytes) return {};
    auto entry = folio::parseProtectionEntry(folio::splitOptionLines(std::string(bytes->begin(), bytes->end())));
    return entry ? entry->identity : std::string();
}

folio::RegistryKey::Value seenValue(const std::string& identity) {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::product::kViewerSeenKey);
    return key.read(identity.c_str());
}

void setSeen(const std::string& identity, const folio::SeenTimes& seen) {
    folio::RegistryKey key(HKEY_CURRENT_USER, folio::product::kViewerSeenKey);
    ASSERT_TRUE(key.write(identity.c_str(), folio::seenTimesText(seen)));
}

std::string dateFromToday(int days) {
    return folio::civilDateText(folio::civilFromDays(folio::daysFromCivil(folio::localToday()) + days));
}

TEST(ViewerProtection, AnEncryptedDocumentOpensAfterItsPassword) {
    Scratch dir("encrypted");
    fs::path exe = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"locked.exe", [](folio::BuildSettings& s) {
        s.protection.openPassword = "开门 sesame";
        s.protection.allowCopy = false;
    });
    RunningViewer viewer(exe, L"zh", {}, L"开门 sesame");
    ASSERT_TRUE(viewer.ok());
    EXPECT_EQ(viewer.pageShown(L"1"), L"1");
}

TEST(ViewerProtection, AnOutputWithinItsTimeOpensAndIsRemembered) {
    Scratch dir("within");
    fs::path exe = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"dated.exe", [](folio::BuildSettings& s) {
        s.protection.expiresOn = dateFromToday(0);  // the last day
        s.protection.expiresAfterDays = 2;
    });
    const std::string identity = identityOf(exe);
    ASSERT_EQ(identity.size(), 32u);
    const std::int64_t before = folio::secondsNow();
    {
        RunningViewer viewer(exe, L"zh");
        ASSERT_TRUE(viewer.ok());
    }
    folio::RegistryKey::Value kept = seenValue(identity);
    ASSERT_EQ(kept.found, folio::RegistryKey::Found::Text);
    auto seen = folio::parseSeenTimes(kept.text);
    ASSERT_TRUE(seen) << kept.text;
    EXPECT_GE(seen->first, before);
    EXPECT_LE(seen->latest - seen->first, 60);
}

TEST(ViewerProtection, AnExpiredOutputShowsAMessageAndNothingOfTheDocument) {
    Scratch dir("expired");
    const std::int64_t day = 86400, now = folio::secondsNow();
    struct Case {
        const char* what;
        std::string expiresOn;
        unsigned days;
        folio::SeenTimes seen;  // as earlier showings left them
    } cases[] = {
        // The date is still ahead on the clock, but a viewer already saw a later moment.
        {"the clock turned back past the date", dateFromToday(1), 0, {now - day, now + 3 * day}},
        {"the days after the first showing are over", "", 3, {now - 4 * day, now - day}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path exe = buildOutput(kFixtures / L"pages12.pdf", dir.path() / L"old.exe", [&](folio::BuildSettings& s) {
            s.protection.expiresOn = c.expiresOn;
            s.protection.expiresAfterDays = c.days;
        });
        setSeen(identityOf(exe), c.seen);
        Refusal refusal = runRefused(exe);
        EXPECT_EQ(refusal.message, L"此文档已过期，无法再查看。");
        EXPECT_FALSE(refusal.windowShown);
        EXPECT_EQ(refusal.exitCode, 1u);
        // Still expired the next time: what was seen stays.
        auto kept = folio::parseSeenTimes(seenValue(identityOf(exe)).text);
        ASSERT_TRUE(kept);
        EXPECT_GE(kept->latest, c.seen.latest);
    }
}

}  // namespace
