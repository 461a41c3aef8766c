// The viewer stub as an end user meets it: Output EXEs built by the builder from the stub
// packed into our resources, for a real multi-page PDF, run as their own processes under
// Wine. Where the viewer shows a message box the test answers it, standing in for the user.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "format/compressfunction.h"
#include "convert/output_builder.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/viewer_support.h"
#include "viewer/windows_fonts_win.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace viewersupport;

namespace {

constexpr int kFullScreenButton = 107;  // the toolbar's command ids

class Scratch {
public:
    explicit Scratch(const std::string& tag) {
        path_ = folio::pathFromUtf8(folio::TempFolderPath()) / folio::pathFromUtf8("folio-viewer-" + tag + "-" + folio::NewGuidText());
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

fs::path copyOfFixture(const Scratch& dir, const wchar_t* name) {
    fs::path source = dir.path() / name;
    fs::copy_file(kFixtures / L"pages12.pdf", source, fs::copy_options::overwrite_existing);
    return source;
}

struct WindowVisit {
    DWORD pid;
    std::vector<HWND>* found;
};

BOOL CALLBACK collectWindow(HWND hwnd, LPARAM lp) {
    auto* visit = reinterpret_cast<WindowVisit*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == visit->pid && IsWindowVisible(hwnd)) visit->found->push_back(hwnd);
    return TRUE;
}

// A running viewer. The environment variable makes it write its snapshot into `snapshot`;
// `language` ("zh", "en") chooses the language of its texts, as FOLIOVIEWER_LANGUAGE does.
class Viewer {
public:
    Viewer(const fs::path& exe, const fs::path& snapshot = {}, const wchar_t* language = nullptr) {
        forgetReadingPlaces();
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", snapshot.empty() ? nullptr : snapshot.c_str());
        SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", language);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring cmd = L"\"" + exe.wstring() + L"\"";
        started_ = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
        SetEnvironmentVariableW(L"FOLIOVIEWER_SNAPSHOT", nullptr);
        SetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", nullptr);
        EXPECT_TRUE(started_) << "CreateProcess failed: " << GetLastError();
    }
    ~Viewer() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }

    std::vector<HWND> windows() const {
        std::vector<HWND> found;
        WindowVisit visit{pi_.dwProcessId, &found};
        EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&visit));
        return found;
    }

    // Waits for a top-level window of the class that `ready` accepts; nullptr when none came.
    HWND waitForWindow(const wchar_t* cls, std::chrono::seconds limit = 60s,
                       const std::function<bool(HWND)>& ready = {}) const {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (HWND h : windows())
                if (className(h) == cls && (!ready || ready(h))) return h;
            if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }

    // The document window, once its toolbar has its controls (they come after the first page).
    HWND waitForDocumentWindow(std::chrono::seconds limit = 60s) const {
        return waitForWindow(L"FolioViewerWindow", limit, [](HWND h) { return toolbarFilled(h); });
    }

    // Waits for the end; `onWindow` answers the windows it shows meanwhile.
    bool waitForExit(const std::function<void(HWND)>& onWindow = {}, std::chrono::seconds limit = 60s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (WaitForSingleObject(pi_.hProcess, 100) == WAIT_OBJECT_0) return true;
            if (onWindow)
                for (HWND h : windows()) onWindow(h);
        }
        return false;
    }

    DWORD pid() const { return pi_.dwProcessId; }

    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// Every file under the temporary folder, outside the test's own scratch folders.
std::set<fs::path> filesInTemp() {
    std::set<fs::path> found;
    std::error_code ec;
    fs::path temp = folio::pathFromUtf8(folio::TempFolderPath());
    for (auto it = fs::recursive_directory_iterator(temp, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::wstring name = it->path().wstring();
        if (name.find(L"folio-viewer-") != std::wstring::npos) continue;
        if (it->is_regular_file(ec)) found.insert(it->path());
    }
    return found;
}

// Signs an output as a code-signing tool would, as far as the viewer can tell: a
// certificate table appended after everything, named by the PE's security directory.
void appendCertificateTable(const fs::path& exe) {
    std::vector<char> bytes = readAll(exe);
    while (bytes.size() % 8) bytes.push_back(0);
    std::uint32_t at = static_cast<std::uint32_t>(bytes.size());
    std::vector<char> table(8 + 1200);
    std::mt19937 rng(5);
    for (auto& b : table) b = static_cast<char>(rng() % 0x0E);  // never the filler byte
    std::uint32_t length = static_cast<std::uint32_t>(table.size());
    std::memcpy(table.data(), &length, 4);
    table[4] = 0x00, table[5] = 0x02, table[6] = 0x02, table[7] = 0x00;  // revision 2.0, PKCS#7
    bytes.insert(bytes.end(), table.begin(), table.end());
    std::uint32_t pe = 0;
    std::memcpy(&pe, bytes.data() + 0x3C, 4);
    std::size_t security = pe + 4 + 20 + 96 + 4 * 8;  // PE32 optional header, data directory 4
    std::memcpy(bytes.data() + security, &at, 4);
    std::memcpy(bytes.data() + security + 4, &length, 4);
    std::ofstream(exe, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void closeViewer(Viewer& viewer, HWND frame) {
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(viewer.waitForExit());
}

// Runs the viewer on an output until it has written the snapshot of its first view into
// DIR/shot, then closes it.
::testing::AssertionResult firstViewOf(const fs::path& output, const fs::path& dir, Snapshot& shot) {
    const fs::path shotDir = dir / L"shot";
    fs::create_directories(shotDir);
    Viewer viewer(output, shotDir);
    HWND frame = viewer.waitForDocumentWindow();
    if (!frame) return ::testing::AssertionFailure() << "the viewer's window did not appear";
    const bool taken = waitForSnapshot(shotDir, shot);
    closeViewer(viewer, frame);
    if (!taken) return ::testing::AssertionFailure() << "no snapshot of the first view";
    return ::testing::AssertionSuccess();
}

// The prefix maps SimSun, YaHei and their Chinese names to WenQuanYi by name (so that
// Chinese captions read): while this object lives that mapping is gone, and a face is found
// only by what it covers, as on a system without those fonts.
class WithoutFontReplacements {
public:
    WithoutFontReplacements() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256], data[256];
            DWORD nameLen = 256, dataLen = sizeof data, type = 0;
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen) != ERROR_SUCCESS) break;
            saved_.emplace_back(name, data);
        }
        for (const auto& [name, data] : saved_) RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
    ~WithoutFontReplacements() {
        for (const auto& [name, data] : saved_)
            RegSetKeyValueW(HKEY_CURRENT_USER, kKey, name.c_str(), REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    WithoutFontReplacements(const WithoutFontReplacements&) = delete;
    WithoutFontReplacements& operator=(const WithoutFontReplacements&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\Fonts\\Replacements";
    std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

}  // namespace

// The document is read from the program's own file, which stays open for others and may
// be read-only (a CD or DVD); a signed output (a certificate table after the container)
// works the same. Nothing is written into the temporary folder.
TEST(ViewerDocument, ShowsTheDocumentFromItsOwnFileWithoutWritingACopy) {
    for (bool signedOutput : {false, true}) {
        SCOPED_TRACE(signedOutput ? "signed" : "plain");
        Scratch dir("own-file");
        fs::path source = copyOfFixture(dir, L"Annual Report.pdf");
        fs::path output = buildOutput(source, dir.path() / L"Annual Report.exe", [](folio::BuildSettings& s) {
            s.viewer.fileNameInTitle = true;
            s.viewer.titleText = "-Guide";
        });
        if (signedOutput) appendCertificateTable(output);
        ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
        // Another program reads the file meanwhile and lets nobody write to it.
        HANDLE reader = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        std::set<fs::path> before = filesInTemp();
        fs::path shotDir = dir.path() / L"shot";
        fs::create_directories(shotDir);

        Viewer viewer(output, shotDir);
        HWND frame = viewer.waitForDocumentWindow();
        ASSERT_TRUE(frame);
        EXPECT_EQ(windowText(frame), L"Annual Report-Guide") << "the title option, nothing else";
        Snapshot shot;
        ASSERT_TRUE(waitForSnapshot(shotDir, shot));
        std::vector<int> page = shot.numbers("page1");
        ASSERT_EQ(page.size(), 4u);
        int band = 0;  // page 1's coloured band is drawn
        int y = page[1] + static_cast<int>((792 - 728) * std::stof(shot.values["scale"]));
        for (int x = std::max(0, page[0]); x < std::min(shot.width, page[2]); ++x)
            if (shot.at(x, y) != 0xFFFFFF) ++band;
        EXPECT_GT(band, (page[2] - page[0]) / 2);
        std::uint64_t read = std::stoull(shot.values["bytes_read"]);
        EXPECT_GT(read, 0u);
        EXPECT_LT(read, fs::file_size(output)) << "the viewer reads what it needs, not its whole file";

        std::set<fs::path> during = filesInTemp();
        for (const auto& p : during) EXPECT_TRUE(before.count(p)) << "written while running: " << folio::utf8FromPath(p);
        closeViewer(viewer, frame);
        EXPECT_EQ(viewer.exitCode(), 0u);
        CloseHandle(reader);
        SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(ViewerDocument, DrawsPageOneExactlyAsMuPdfRendersIt) {
    Scratch dir("render");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    fs::path output = buildOutput(source, dir.path() / L"doc.exe");
    Snapshot shot;
    ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

    // The same page through MuPDF alone, at the scale the viewer chose.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    fs::path reference = fs::path(self).parent_path() / L"viewer_reference_render.exe";
    fs::path refBmp = dir.path() / L"reference.bmp";
    std::wstring cmd = L"\"" + reference.wstring() + L"\" \"" + source.wstring() + L"\" 1 " +
                       folio::widen(shot.values["scale"]) + L" \"" + refBmp.wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(reference.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(code, 0u);
    int rw = 0, rh = 0;
    std::vector<std::uint32_t> ref;
    ASSERT_TRUE(readBmp(refBmp, rw, rh, ref));

    std::vector<int> page = shot.numbers("page1");
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(page[2] - page[0], rw);
    EXPECT_EQ(page[3] - page[1], rh);
    // Every pixel of page 1 that is in view, compared with the reference.
    int compared = 0, different = 0;
    for (int y = std::max(0, page[1]); y < std::min(shot.height, page[3]); ++y)
        for (int x = std::max(0, page[0]); x < std::min(shot.width, page[2]); ++x) {
            ++compared;
            if (shot.at(x, y) != (ref[static_cast<std::size_t>(y - page[1]) * rw + (x - page[0])] & 0xFFFFFF)) ++different;
        }
    EXPECT_GT(compared, rw * 100) << "too little of page 1 is in view";
    EXPECT_EQ(different, 0) << "of " << compared << " pixels";
    // The page is not blank: the coloured band at its top is there.
    int band = 0;
    for (int x = std::max(0, page[0]); x < std::min(shot.width, page[2]); ++x) {
        int y = page[1] + static_cast<int>((792 - 728) * std::stof(shot.values["scale"]));
        if (y >= 0 && y < shot.height && shot.at(x, y) != 0xFFFFFF) ++band;
    }
    EXPECT_GT(band, (page[2] - page[0]) / 2);
}

// Pages of 612 x 1e8 points: far too large to draw, yet laid out in range and shown as
// white pages rather than an empty grey view.
TEST(ViewerDocument, APageTooLargeToDrawShowsAsAWhitePage) {
    Scratch dir("tall");
    fs::path source = dir.path() / L"tall.pdf";
    fs::copy_file(fs::path(FOLIO_TEST_DATA) / L"tall_pages.pdf", source);
    fs::path output = buildOutput(source, dir.path() / L"tall.exe");
    Snapshot shot;
    ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

    std::vector<int> page = shot.numbers("page1");
    ASSERT_EQ(page.size(), 4u);
    EXPECT_GT(page[3] - page[1], shot.height) << "page 1 is taller than the view";
    int inPage = 0, white = 0;
    for (int y = std::max(0, page[1]); y < std::min(shot.height, page[3]); y += 7)
        for (int x = std::max(0, page[0]); x < std::min(shot.width, page[2]); x += 7) {
            ++inPage;
            if (shot.at(x, y) == 0xFFFFFF) ++white;
        }
    EXPECT_GT(inPage, 1000);
    EXPECT_EQ(white, inPage);
}

TEST(ViewerDocument, DrawsTheTextWatermarkAtItsPlace) {
    struct Case {
        bool transparent;
        bool expectBackground;
    };
    for (Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.transparent ? "transparent" : "with background");
        Scratch dir("watermark");
        fs::path source = copyOfFixture(dir, L"doc.pdf");
        fs::path output = buildOutput(source, dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
            s.watermark.kind = folio::WatermarkKind::Text;
            s.watermark.text = "CONFIDENTIAL";
            s.watermark.left = "40";
            s.watermark.top = "30";
            s.watermark.positionMode = 0;
            s.watermark.transparentBackground = c.transparent;
            s.watermark.backgroundColor = 0x0000FFFF;  // yellow
            s.watermark.font.name = "Arial";
            s.watermark.font.size = 28;
            s.watermark.font.pixelsPerInch = 96;
            s.watermark.font.height = folio::heightFromSize(28, 96);
            s.watermark.font.color = 0x00FF0000;  // blue
            s.watermark.font.style = folio::kBold;
        });
        Snapshot shot;
        ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

        std::vector<int> mark = shot.numbers("watermark");
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_EQ(mark[0], 40);
        EXPECT_EQ(mark[1], 30);
        ASSERT_GT(mark[2], mark[0] + 50);
        ASSERT_GT(mark[3], mark[1] + 10);
        int yellow = 0, blue = 0, area = 0;
        for (int y = mark[1]; y < mark[3]; ++y)
            for (int x = mark[0]; x < mark[2]; ++x) {
                ++area;
                std::uint32_t p = shot.at(x, y);
                if (p == 0xFFFF00) ++yellow;
                if (p == 0x0000FF) ++blue;
            }
        EXPECT_GT(blue, area / 50) << "the text in its colour";
        if (c.expectBackground) {
            EXPECT_GT(yellow, area / 2);
        } else {
            EXPECT_EQ(yellow, 0);
        }
        // Outside its box the watermark draws nothing.
        EXPECT_NE(shot.at(mark[0] - 2, mark[1] + 5), 0xFFFF00u);
        EXPECT_NE(shot.at(mark[2] + 2, mark[1] + 5), 0xFFFF00u);
    }
}

// The title and the watermark read as they were written, whatever code page the reader's
// system has: an output in 936 (Chinese) on an English system, one in 1252 or 1251 on a
// Chinese system. The ctest entry win32_en_US runs this test again in an English prefix.
// Each text is also built in UTF-8 (code page 65001): the watermark's box, sized by its text,
// must be the same for both.
TEST(ViewerCodePage, TitleAndWatermarkReadInTheCodePageTheyWereWrittenIn) {
    if (const char* expected = std::getenv("FOLIO_EXPECT_ACP")) {
        ASSERT_EQ(GetACP(), static_cast<UINT>(std::stoul(expected))) << "the prefix's code page";
    }
    struct Case {
        unsigned codePage;
        const char* title;
        const char* watermark;
    } cases[] = {
        {936, "-为您提供有用的知识", "机密文件"},
        {1252, "-Bienvenue à bord", "Entwurf für Müller"},
        {1251, "-Руководство", "Черновик"},
    };
    Scratch dir("codepage");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    for (const Case& c : cases) {
        std::vector<int> widths;
        for (unsigned codePage : {c.codePage, 65001u}) {
            SCOPED_TRACE("code page " + std::to_string(codePage) + " on a system with " + std::to_string(GetACP()));
            fs::path output = buildOutput(source, dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
                s.codePage = codePage;
                s.viewer.titleText = c.title;
                s.watermark.kind = folio::WatermarkKind::Text;
                s.watermark.text = c.watermark;
                s.watermark.left = "40";
                s.watermark.top = "30";
                s.watermark.positionMode = 0;
                // A face every code page can name, so that only the text differs.
                s.watermark.font.name = "Arial";
                s.watermark.font.charset = 1;
            });
            const fs::path shotDir = dir.path() / L"shot";
            fs::remove_all(shotDir);
            fs::create_directories(shotDir);
            Viewer viewer(output, shotDir);
            HWND frame = viewer.waitForDocumentWindow();
            ASSERT_TRUE(frame);
            EXPECT_EQ(windowText(frame), folio::widen(c.title));
            Snapshot shot;
            const bool taken = waitForSnapshot(shotDir, shot);
            closeViewer(viewer, frame);
            ASSERT_TRUE(taken);
            const std::vector<int> mark = shot.numbers("watermark");
            ASSERT_EQ(mark.size(), 4u);
            widths.push_back(mark[2] - mark[0]);
        }
        EXPECT_EQ(widths[0], widths[1]) << c.watermark;
    }
}

// The periodic watermark seen on running viewers: "shown every N seconds, for M seconds".
// Three viewers run side by side; the one set to 2/1 must go from shown to hidden and back,
// and meanwhile the one without the periodic tick and the one whose showing lasts the whole
// period must never hide it.
TEST(ViewerDocument, TextWatermarkShowsAndHidesPeriodically) {
    struct Case {
        const char* name;
        bool periodic;
        const char* every;
        const char* stay;
        bool hides;
    };
    const Case cases[] = {
        {"2/1 periodic", true, "2", "1", true},
        {"2/1 not periodic", false, "2", "1", false},
        {"1/1 periodic", true, "1", "1", false},
    };
    Scratch dir("periodic");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    struct Running {
        std::unique_ptr<Viewer> viewer;
        HWND frame = nullptr, canvas = nullptr;
        std::vector<int> states;  // distinct successive values of the property: 1 shown, 2 hidden
    };
    std::vector<Running> running;
    for (const auto& c : cases) {
        fs::path output = buildOutput(source, dir.path() / folio::pathFromUtf8(std::string("doc-") + std::to_string(running.size()) + ".exe"),
                                      [&](folio::BuildSettings& s) {
                                          s.watermark.kind = folio::WatermarkKind::Text;
                                          s.watermark.text = "DRAFT";
                                          s.watermark.left = "20";
                                          s.watermark.top = "20";
                                          s.watermark.positionMode = 0;
                                          s.watermark.periodic = c.periodic;
                                          s.watermark.everySeconds = c.every;
                                          s.watermark.hideAfterSeconds = c.stay;
                                      });
        Running r;
        r.viewer = std::make_unique<Viewer>(output);
        running.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Running& r = running[i];
        r.frame = r.viewer->waitForDocumentWindow();
        ASSERT_TRUE(r.frame);
        for (HWND h : childrenOf(r.frame))
            if (className(h) == L"FolioViewerPages") r.canvas = h;
        ASSERT_TRUE(r.canvas);
    }
    auto seenHideAndShow = [](const std::vector<int>& states) {
        for (std::size_t i = 2; i < states.size(); ++i)
            if (states[i - 2] == 1 && states[i - 1] == 2 && states[i] == 1) return true;
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!seenHideAndShow(running[0].states) && std::chrono::steady_clock::now() < deadline) {
        for (Running& r : running) {
            int state = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(r.canvas, L"FolioViewer.WatermarkShown")));
            if (state != 0 && (r.states.empty() || r.states.back() != state)) r.states.push_back(state);
        }
        std::this_thread::sleep_for(20ms);
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& states = running[i].states;
        ASSERT_FALSE(states.empty()) << "the viewer drew its page area";
        EXPECT_EQ(states.front(), 1) << "shown from the start";
        if (cases[i].hides) {
            EXPECT_TRUE(seenHideAndShow(states));
        }
        else EXPECT_EQ(states, std::vector<int>{1});
        closeViewer(*running[i].viewer, running[i].frame);
    }
}

TEST(ViewerDocument, FullScreenAndMenuOnlyWhenAllowed) {
    struct Case {
        bool fullScreen;
        bool menu;
    };
    Scratch dir("fullscreen");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    for (Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string("full screen ") + (c.fullScreen ? "allowed" : "not allowed"));
        fs::path output = buildOutput(source, dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
            s.viewer.fullScreen = c.fullScreen;
            s.viewer.contextMenu = c.menu;
        });
        Viewer viewer(output);
        HWND frame = viewer.waitForDocumentWindow();
        ASSERT_TRUE(frame);
        HWND button = nullptr, canvas = nullptr;
        for (HWND h : childrenOf(frame)) {
            if (GetDlgCtrlID(h) == kFullScreenButton && className(h) == L"Button") button = h;
            if (className(h) == L"FolioViewerPages") canvas = h;
        }
        ASSERT_TRUE(canvas);
        EXPECT_EQ(button != nullptr, c.fullScreen);
        if (button) {
            EXPECT_EQ(windowText(button), L"Full screen");
        }

        // F11 takes the window to full screen (no frame) only when allowed; Esc brings it
        // back. "Next page" is posted after each key: once the page number has moved on,
        // the key before it has been handled.
        auto framed = [&] { return (GetWindowLongW(frame, GWL_STYLE) & WS_CAPTION) == WS_CAPTION; };
        HWND pageEdit = nullptr;
        for (HWND h : childrenOf(frame))
            if (GetDlgCtrlID(h) == 110) pageEdit = h;
        ASSERT_TRUE(pageEdit);
        auto pressThenWait = [&](WPARAM key, const wchar_t* pageAfter) {
            PostMessageW(canvas, WM_KEYDOWN, key, 0);
            PostMessageW(frame, WM_COMMAND, 106, 0);
            for (int i = 0; i < 200 && windowText(pageEdit) != pageAfter; ++i) std::this_thread::sleep_for(50ms);
            EXPECT_EQ(windowText(pageEdit), pageAfter);
        };
        pressThenWait(VK_F11, L"2");
        EXPECT_EQ(framed(), !c.fullScreen);
        pressThenWait(VK_ESCAPE, L"3");
        EXPECT_TRUE(framed());

        // The right-click menu opens only when enabled.
        POINT at{50, 50};
        ClientToScreen(canvas, &at);
        PostMessageW(canvas, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(canvas), MAKELPARAM(at.x, at.y));
        HWND menu = viewer.waitForWindow(L"#32768", c.menu ? 10s : 2s);
        EXPECT_EQ(menu != nullptr, c.menu);
        if (menu) PostMessageW(frame, WM_CANCELMODE, 0, 0);
        closeViewer(viewer, frame);
        EXPECT_EQ(viewer.exitCode(), 0u);
    }
}

TEST(ViewerDocument, OpensOnlyWebAddressesWhenItCloses) {
    Scratch dir("address");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    fs::path marker = dir.path() / L"opened.txt";
    fs::path document = dir.path() / L"notes.foliotest";
    std::ofstream(document) << "a file that must not be opened";
    // Whatever the shell opens for these writes what it was given into the marker file.
    std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1> \"" + marker.wstring() + L"\"";
    OpenCommand web(L"foliotestweb", command, true);
    OpenCommand file(L".foliotest", command, false);

    struct Case {
        bool openOnClose;
        std::string address;
        bool opened;
    };
    const Case cases[] = {
        {true, "foliotestweb://example.invalid/closed", false},  // not http, https or mailto
        {true, folio::utf8FromPath(document), false},
        {true, "http://example.invalid/closed", true},
        {false, "http://example.invalid/closed", false},
    };
    // The shell's own http handler is replaced for the positive case.
    OpenCommand http(L"http", command, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address + (c.openOnClose ? " (open on close)" : " (not asked)"));
        fs::remove(marker);
        fs::path output = buildOutput(source, dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
            s.viewer.openWebOnClose = c.openOnClose;
            s.viewer.webAddress = c.address;
        });
        Viewer viewer(output);
        HWND frame = viewer.waitForDocumentWindow();
        ASSERT_TRUE(frame);
        closeViewer(viewer, frame);
        // The shell starts the handler before the viewer ends; give it time to write.
        for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(50ms);
        EXPECT_EQ(fs::exists(marker), c.opened);
    }
}

TEST(ViewerStub, DamagedInputEndsWithAMessage) {
    Scratch dir("damaged");
    fs::path bare = dir.path() / L"bare.exe";
    ASSERT_TRUE(folio::ExtractStub("exefile", "head", bare));
    fs::path corrupt = damagedOutput(copyOfFixture(dir, L"corrupt.pdf"), dir.path() / L"corrupt.exe");

    struct Case {
        fs::path exe;
        const wchar_t* message;
    };
    for (const Case& c : {Case{bare, L"does not contain a readable document"}, Case{corrupt, L"could not be opened"}}) {
        SCOPED_TRACE(folio::utf8FromPath(c.exe.filename()));
        std::wstring shown;
        Viewer viewer(c.exe);
        bool ended = viewer.waitForExit([&](HWND hwnd) {
            if (className(hwnd) != L"#32770") return;  // only message boxes are answered
            HWND text = GetDlgItem(hwnd, 0xFFFF);
            if (text) shown = windowText(text);
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        });
        ASSERT_TRUE(ended);
        EXPECT_EQ(viewer.exitCode(), 1u);
        EXPECT_NE(shown.find(c.message), std::wstring::npos) << folio::narrow(shown);
    }
}

TEST(ViewerStub, AContainerWithoutEntriesEndsSilently) {
    Scratch dir("empty");
    fs::path source = copyOfFixture(dir, L"a.pdf");
    fs::path output = dir.path() / L"empty.exe";
    folio::BuildProgress progress;
    ASSERT_TRUE(folio::ExtractStub("exefile", "head", output));
    ASSERT_TRUE(folio::AppendDocument(source, output, progress));
    ASSERT_TRUE(folio::AppendArchive(output, {}, nullptr, progress));
    ASSERT_TRUE(folio::AppendTrailerFiller(output));

    bool sawWindow = false;
    Viewer viewer(output);
    ASSERT_TRUE(viewer.waitForExit([&](HWND hwnd) {
        sawWindow = true;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }));
    EXPECT_EQ(viewer.exitCode(), 0u);
    EXPECT_FALSE(sawWindow);
}

TEST(ViewerStub, RemovesTheFoldersOfRunsThatEndedWithoutCleaningUp) {
    Scratch dir("leftover");
    fs::path base = folio::pathFromUtf8(folio::TempFolderPath()) / L"FolioEXE";
    fs::path crashed = base / L"{crashed-run}";
    fs::path living = base / L"{living-run}";
    for (const auto& d : {crashed, living}) {
        fs::create_directories(d);
        std::ofstream(d / L"~~~~~.pdf") << "restored";
    }
    std::ofstream(crashed / L"run.lock") << "";
    // A run that is still going holds its lock open without sharing.
    HANDLE held = CreateFileW((living / L"run.lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe");
    Viewer viewer(output);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    closeViewer(viewer, frame);

    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(living / L"~~~~~.pdf"));
    CloseHandle(held);
    std::error_code ec;
    fs::remove_all(living, ec);
}

// ------------------------------------------------------------------ state through the UI

namespace {

const fs::path kTestData = fs::path(FOLIO_TEST_DATA);

std::wstring percent(double zoom) { return std::to_wstring(static_cast<int>(std::lround(zoom * 100))) + L"%"; }

}  // namespace

// An output whose icon was replaced (four images, the largest PNG-compressed) is still a
// program that starts, shows its document and ends normally.
TEST(ViewerDocument, RunsWithAReplacedIcon) {
    Scratch dir("icon");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    fs::path output = buildOutput(source, dir.path() / L"doc.exe", [](folio::BuildSettings& s) {
        s.icon.replace = true;
        s.icon.file = kTestData / L"four.ico";
    });
    HICON large = nullptr;
    ASSERT_EQ(ExtractIconExW(output.c_str(), 0, &large, nullptr, 1), 1u) << "the output carries one icon";
    DestroyIcon(large);

    Viewer viewer(output);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    closeViewer(viewer, frame);
    EXPECT_EQ(viewer.exitCode(), 0u);
}

TEST(ViewerDocument, ZoomAndPageFollowTheToolbarKeysAndWheel) {
    Scratch dir("zoom");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe");
    Viewer viewer(output);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    HWND canvas = nullptr;
    for (HWND h : childrenOf(frame))
        if (className(h) == L"FolioViewerPages") canvas = h;
    HWND zoom = childWithId(frame, 112), page = childWithId(frame, 110), count = childWithId(frame, 111);
    ASSERT_TRUE(canvas && zoom && page && count);
    ASSERT_EQ(waitForText(count, L"/ 12"), L"/ 12");

    // Letter pages (612 x 792 points) at 96 dpi, with an 8-pixel margin on each side.
    auto fitWidth = [&] {
        RECT r;
        GetClientRect(canvas, &r);
        return (r.right - 16) / (612 * 96.0 / 72);
    };
    auto fitPage = [&] {
        RECT r;
        GetClientRect(canvas, &r);
        return std::min((r.right - 16) / (612 * 96.0 / 72), (r.bottom - 16) / (792 * 96.0 / 72));
    };
    EXPECT_EQ(waitForText(zoom, percent(fitWidth())), percent(fitWidth())) << "opens at fit width";
    EXPECT_EQ(windowText(page), L"1");

    PostMessageW(frame, WM_COMMAND, 102, 0);  // Fit page
    double fitted = fitPage();
    EXPECT_EQ(waitForText(zoom, percent(fitted)), percent(fitted));
    // Ctrl+wheel zooms by a step each way; a plain wheel scrolls and keeps the zoom.
    PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    EXPECT_EQ(waitForText(zoom, percent(fitted * 1.25)), percent(fitted * 1.25));
    PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), 0);
    EXPECT_EQ(waitForText(zoom, percent(fitted)), percent(fitted));
    PostMessageW(frame, WM_COMMAND, 104, 0);  // Zoom in
    EXPECT_EQ(waitForText(zoom, percent(fitted * 1.25)), percent(fitted * 1.25));
    PostMessageW(frame, WM_COMMAND, 101, 0);  // Fit width
    EXPECT_EQ(waitForText(zoom, percent(fitWidth())), percent(fitWidth()));

    // Typing a page number and Enter goes there; End and Home go to the last and first.
    SendMessageTimeoutW(page, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"7"), SMTO_BLOCK, 5000, nullptr);
    PostMessageW(page, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(frame, WM_COMMAND, 106, 0);  // Next: 7 becomes 8 once Enter was taken
    EXPECT_EQ(waitForText(page, L"8"), L"8");
    // Zooming keeps the place in view: in three steps and back to fit width.
    for (int i = 0; i < 3; ++i) PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    double zoomed = fitWidth() * 1.25 * 1.25 * 1.25;
    EXPECT_EQ(waitForText(zoom, percent(zoomed)), percent(zoomed));
    EXPECT_EQ(windowText(page), L"8") << "zooming in keeps the page in view";
    PostMessageW(frame, WM_COMMAND, 101, 0);  // Fit width
    EXPECT_EQ(waitForText(zoom, percent(fitWidth())), percent(fitWidth()));
    EXPECT_EQ(windowText(page), L"8") << "zooming out keeps the page in view";
    PostMessageW(canvas, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(waitForText(page, L"12"), L"12");
    PostMessageW(canvas, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(waitForText(page, L"1"), L"1");
    // A page number beyond the end stops at the last page.
    SendMessageTimeoutW(page, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"99"), SMTO_BLOCK, 5000, nullptr);
    PostMessageW(page, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(waitForText(page, L"12"), L"12");
    EXPECT_EQ(windowText(zoom), percent(fitWidth())) << "going to a page keeps the zoom";
    closeViewer(viewer, frame);
}

TEST(ViewerDocument, DrawsTheImageWatermarkAtItsPlace) {
    Scratch dir("imagemark");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe", [](folio::BuildSettings& s) {
        s.watermark.kind = folio::WatermarkKind::Image;
        s.watermark.imageFile = kTestData / L"watermark" / L"mark.jpg";  // 37 x 23
        s.watermark.imageLeft = "25";
        s.watermark.imageTop = "12";
    });
    Snapshot shot;
    ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

    EXPECT_EQ(shot.numbers("watermark"), (std::vector<int>{25, 12, 62, 35}));
    // The picture covers the white top of page 1 there; beside it the page stays white.
    int coloured = 0;
    for (int y = 12; y < 35; ++y)
        for (int x = 25; x < 62; ++x)
            if (shot.at(x, y) != 0xFFFFFF) ++coloured;
    EXPECT_GT(coloured, 37 * 23 * 9 / 10);
    for (int y = 12; y < 35; ++y) EXPECT_EQ(shot.at(64, y), 0xFFFFFFu) << "y " << y;
}

// The before and after pictures, watched from outside: their windows, their alpha as
// Windows keeps it for a layered window, and clicks posted as the user would click.
namespace {

struct Layered {
    bool ok = false;
    BYTE alpha = 0;
    COLORREF key = 0;
    DWORD flags = 0;
};

Layered layeredOf(HWND hwnd) {
    Layered l;
    l.ok = GetLayeredWindowAttributes(hwnd, &l.key, &l.alpha, &l.flags) != 0;
    return l;
}

bool hasWindow(const Viewer& viewer, const wchar_t* cls) {
    for (HWND h : viewer.windows())
        if (className(h) == cls) return true;
    return false;
}

void click(HWND hwnd) {
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

bool waitGone(HWND hwnd, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (IsWindow(hwnd)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

folio::SplashImage picture(const wchar_t* file, bool fades, bool waitForClick, const char* seconds) {
    folio::SplashImage p;
    p.show = true;
    p.file = kTestData / L"logo" / file;
    p.fadeIn = p.fadeOut = fades;
    p.closeAfterSeconds = !waitForClick;
    p.waitForClick = waitForClick;
    p.seconds = seconds;
    return p;
}

}  // namespace

TEST(ViewerPictures, BeforeFadesInAndOutAheadOfTheDocumentAfterShowsOnceItCloses) {
    Scratch dir("pictures");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe", [](folio::BuildSettings& s) {
        s.before = picture(L"before.jpg", true, false, "1");
        s.after = picture(L"pic.gif", true, true, "1");  // a GIF is never faded
    });
    Viewer viewer(output);
    HWND before = viewer.waitForWindow(L"FolioViewerPicture");
    ASSERT_TRUE(before);
    EXPECT_FALSE(hasWindow(viewer, L"FolioViewerWindow")) << "the document waits for the picture";
    RECT r;
    GetWindowRect(before, &r);
    EXPECT_EQ(r.right - r.left, 48);
    EXPECT_EQ(r.bottom - r.top, 32);
    EXPECT_TRUE(GetWindowLongW(before, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // In steps of 15 up to opaque, then down again until the window closes.
    std::vector<int> alphas;
    while (IsWindow(before)) {
        Layered l = layeredOf(before);
        if (l.ok && (l.flags & LWA_ALPHA) && (alphas.empty() || alphas.back() != l.alpha)) alphas.push_back(l.alpha);
        std::this_thread::sleep_for(15ms);
        ASSERT_LT(alphas.size(), 200u);
    }
    ASSERT_FALSE(alphas.empty());
    EXPECT_LT(alphas.front(), 128) << "starts faint";
    auto top = std::max_element(alphas.begin(), alphas.end());
    EXPECT_EQ(*top, 255);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), top)) << "rises while fading in";
    EXPECT_TRUE(std::is_sorted(top, alphas.end(), std::greater<>())) << "falls while fading out";
    EXPECT_LT(alphas.back(), 128) << "was faint when it closed";
    for (int a : alphas) EXPECT_EQ(a % 15, 0) << a;

    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(hasWindow(viewer, L"FolioViewerPicture"));
    PostMessageW(frame, WM_CLOSE, 0, 0);
    HWND after = viewer.waitForWindow(L"FolioViewerPicture");
    ASSERT_TRUE(after);
    EXPECT_FALSE(IsWindow(frame)) << "the after picture follows the document window";
    // The GIF's key colour is see-through; the picture is opaque and stays so.
    for (int i = 0; i < 10; ++i) {
        Layered l = layeredOf(after);
        ASSERT_TRUE(l.ok);
        EXPECT_TRUE(l.flags & LWA_COLORKEY);
        EXPECT_EQ(l.key, RGB(0, 1, 0));
        if (l.flags & LWA_ALPHA) {
            EXPECT_EQ(l.alpha, 255);
        }
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_TRUE(IsWindow(after)) << "waits for a click";
    click(after);
    EXPECT_TRUE(waitGone(after, 15s));
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0u);
}

// A click ends a picture, whatever its close rule: at once, or through its fade-out (3.6 s
// from opaque) when it has one, also while it still fades in (the fade-out then starts from
// where the fade-in was). A PNG or GIF asked to fade is fully shown from the start. The test
// clicks for the user.
TEST(ViewerPictures, AClickEndsAPictureAlsoWhileItFadesIn) {
    struct Case {
        const wchar_t* file;
        bool fadeIn, fadeOut;
        bool waitForClick;
        const char* seconds;
        bool clickDuringFadeIn;  // the click comes while the picture is still faint
    };
    const Case cases[] = {
        {L"before.jpg", false, false, false, "60", false},  // closes itself only after a minute
        {L"before.jpg", true, true, true, "3", true},
        {L"before.jpg", true, false, false, "60", true},
        {L"../cli/logo.png", true, true, true, "3", false},
        {L"pic.gif", true, true, true, "3", false},
    };
    Scratch dir("click");
    fs::path source = copyOfFixture(dir, L"doc.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(folio::narrow(c.file) + (c.fadeIn ? " fading in" : "") + (c.fadeOut ? " fading out" : ""));
        fs::path output = buildOutput(source, dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
            s.before = picture(c.file, c.fadeIn, c.waitForClick, c.seconds);
            s.before.fadeOut = c.fadeOut;
        });
        Viewer viewer(output);
        HWND shown = viewer.waitForWindow(L"FolioViewerPicture");
        ASSERT_TRUE(shown);
        if (c.clickDuringFadeIn) {
            Layered l = layeredOf(shown);
            ASSERT_TRUE(l.ok);
            ASSERT_LT(l.alpha, 120);
            click(shown);
            // It never becomes opaque: it goes from about where the click found it.
            int highest = l.alpha;
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (IsWindow(shown) && std::chrono::steady_clock::now() < deadline) {
                const Layered now = layeredOf(shown);
                if (now.ok) highest = std::max<int>(highest, now.alpha);
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_FALSE(IsWindow(shown));
            EXPECT_LT(highest, 255) << "the fade-in went on to opaque";
        } else {
            click(shown);
            EXPECT_TRUE(waitGone(shown, 15s));
        }
        HWND frame = viewer.waitForDocumentWindow();
        ASSERT_TRUE(frame);
        closeViewer(viewer, frame);
    }
}

// ------------------------------------------------------------------ reading conventions

namespace {

struct Running {
    HWND frame = nullptr, canvas = nullptr, zoom = nullptr, page = nullptr;
};

Running findParts(HWND frame) {
    Running r;
    r.frame = frame;
    for (HWND h : childrenOf(frame)) {
        if (className(h) == L"FolioViewerPages") r.canvas = h;
        if (GetDlgCtrlID(h) == 112) r.zoom = h;
        if (GetDlgCtrlID(h) == 110) r.page = h;
    }
    return r;
}

POINT scrollOf(HWND canvas) {
    auto get = [&](const wchar_t* name) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(canvas, name))) - 1; };
    return POINT{get(L"FolioViewer.ScrollX"), get(L"FolioViewer.ScrollY")};
}

// A message sent to the viewer is handled once the messages sent before it are (posted
// ones may still wait in its queue).
void settle(HWND hwnd) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

// Waits until the view's vertical scroll position is `want`; returns the last one read.
int waitForScrollY(HWND canvas, int want, std::chrono::seconds limit = 10s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int y = scrollOf(canvas).y;
    while (y != want && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        y = scrollOf(canvas).y;
    }
    return y;
}

int canvasHeight(HWND canvas) {
    RECT r;
    GetClientRect(canvas, &r);
    return r.bottom;
}

}  // namespace

TEST(ViewerReading, KeysDragWheelAndResizeFollowWindowsReaders) {
    Scratch dir("reading");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe");
    Viewer viewer(output);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    Running r = findParts(frame);
    ASSERT_TRUE(r.canvas && r.zoom && r.page);
    ASSERT_EQ(waitForText(childWithId(frame, 111), L"/ 12"), L"/ 12");
    settle(r.canvas);
    ASSERT_EQ(scrollOf(r.canvas).y, 0);
    int screenful = canvasHeight(r.canvas) - 40;

    auto key = [&](WPARAM vk, bool shift = false, bool ctrl = false) {
        // The viewer reads Shift and Ctrl from its own keyboard state: they go through the
        // input queue too.
        pressKeys(frame, {static_cast<WORD>(vk)}, shift, ctrl);
        std::this_thread::sleep_for(200ms);
        settle(r.canvas);
    };
    key(VK_SPACE);
    EXPECT_EQ(waitForScrollY(r.canvas, screenful), screenful) << "Space: a screen down";
    key(VK_SPACE);
    EXPECT_EQ(waitForScrollY(r.canvas, 2 * screenful), 2 * screenful);
    key(VK_SPACE, true);
    EXPECT_EQ(waitForScrollY(r.canvas, screenful), screenful) << "Shift+Space: a screen up";
    key(VK_END, false, true);
    EXPECT_EQ(waitForText(r.page, L"12"), L"12") << "Ctrl+End: the last page";
    key(VK_HOME, false, true);
    EXPECT_EQ(waitForText(r.page, L"1"), L"1") << "Ctrl+Home: the first page";
    EXPECT_EQ(waitForScrollY(r.canvas, 0), 0);

    // Dragging with the left button where there is no text (the page's left margin) pans:
    // the page follows the pointer.
    PostMessageW(r.canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(24, 400));
    PostMessageW(r.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(24, 300));
    PostMessageW(r.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(24, 150));
    PostMessageW(r.canvas, WM_LBUTTONUP, 0, MAKELPARAM(24, 150));
    PostMessageW(r.canvas, WM_MOUSEMOVE, 0, MAKELPARAM(24, 400));  // released: no more panning
    EXPECT_EQ(waitForScrollY(r.canvas, 250), 250);

    // The wheel scrolls; Ctrl+wheel zooms about the pointer: the point under it stays.
    PostMessageW(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int wheeled = 250 + static_cast<int>(lines) * 40;
    EXPECT_EQ(waitForScrollY(r.canvas, wheeled), wheeled);
    POINT before = scrollOf(r.canvas);
    POINT at{300, canvasHeight(r.canvas) - 60};  // low in the view, on page 1 or 2
    POINT screen = at;
    ClientToScreen(r.canvas, &screen);
    std::wstring zoomBefore = windowText(r.zoom);
    PostMessageW(r.canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    for (int i = 0; i < 250 && windowText(r.zoom) == zoomBefore; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_NE(windowText(r.zoom), zoomBefore);
    POINT after = scrollOf(r.canvas);
    // Pages grow by 1.25 about the pointer; the 8-pixel gaps above it do not, hence the slack.
    int expectedY = static_cast<int>(std::lround((before.y + at.y) * 1.25)) - at.y;
    EXPECT_NEAR(after.y, expectedY, 8);
    int pageLeft = 8;  // a page fills the width, centred with its margin, at fit width
    int expectedX = static_cast<int>(std::lround((before.x + at.x - pageLeft) * 1.25)) + pageLeft - at.x;
    EXPECT_NEAR(after.x, expectedX, 8);
    // Zoomed about the middle instead, the view would have moved less: the pointer counts.
    int aboutMiddle = static_cast<int>(std::lround((before.y + canvasHeight(r.canvas) / 2) * 1.25)) - canvasHeight(r.canvas) / 2;
    EXPECT_GT(std::abs(after.y - aboutMiddle), 20);
    // The sideways wheel scrolls across, three lines a notch (a turn to the left here, back
    // towards the pages' left edge), and not down.
    ASSERT_GT(after.x, 0);
    PostMessageW(frame, WM_MOUSEHWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    int across = std::max(0, static_cast<int>(after.x) - 3 * 40);
    EXPECT_TRUE(waitFor([&] { return scrollOf(r.canvas).x == across; })) << scrollOf(r.canvas).x;
    EXPECT_EQ(scrollOf(r.canvas).y, after.y);

    // Fit width and fit page stay in force while the window is resized.
    auto fitWidth = [&] {
        RECT c;
        GetClientRect(r.canvas, &c);
        return percent((c.right - 16) / (612 * 96.0 / 72));
    };
    auto fitPage = [&] {
        RECT c;
        GetClientRect(r.canvas, &c);
        return percent(std::min((c.right - 16) / (612 * 96.0 / 72), (c.bottom - 16) / (792 * 96.0 / 72)));
    };
    PostMessageW(frame, WM_COMMAND, 101, 0);
    EXPECT_EQ(waitForText(r.zoom, fitWidth()), fitWidth());
    for (SIZE size : {SIZE{640, 520}, SIZE{900, 700}}) {
        SetWindowPos(frame, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        settle(r.canvas);
        EXPECT_EQ(waitForText(r.zoom, fitWidth()), fitWidth()) << size.cx;
    }
    PostMessageW(frame, WM_COMMAND, 102, 0);
    EXPECT_EQ(waitForText(r.zoom, fitPage()), fitPage());
    for (SIZE size : {SIZE{700, 400}, SIZE{500, 800}}) {
        SetWindowPos(frame, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        settle(r.canvas);
        EXPECT_EQ(waitForText(r.zoom, fitPage()), fitPage()) << size.cx;
    }
    closeViewer(viewer, frame);
}

TEST(ViewerReading, SpeaksTheReadersLanguage) {
    struct Case {
        const wchar_t* language;  // nullptr: the user's interface language
        std::vector<std::wstring> buttons;
        const wchar_t* openFailed;
        const wchar_t* pageCount;  // after the page box
    };
    // The outline's and the find bar's buttons come next, in the same language, and About's "?" last.
    const std::vector<std::wstring> chinese = {L"后退", L"前进", L"适合宽度", L"适合页面", L"缩小", L"放大",
                                               L"上一页", L"下一页", L"全屏", L"打印", L"目录", L"查找", L"?"};
    const std::vector<std::wstring> english = {L"Back",     L"Forward",  L"Fit width", L"Fit page",    L"Zoom out", L"Zoom in",
                                               L"Previous", L"Next",     L"Full screen", L"Print", L"Outline", L"Find", L"?"};
    bool userChinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    const Case cases[] = {
        {L"zh-CN", chinese, L"无法打开文档。", L"共 12 页"},
        {L"en", english, L"The document could not be opened.", L"/ 12"},
        {nullptr, userChinese ? chinese : english, userChinese ? L"无法打开文档。" : L"The document could not be opened.",
         userChinese ? L"共 12 页" : L"/ 12"},
    };
    Scratch dir("language");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe",
                                  [](folio::BuildSettings& s) { s.viewer.fullScreen = true; });
    fs::path corrupt = damagedOutput(copyOfFixture(dir, L"corrupt.pdf"), dir.path() / L"corrupt.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? folio::narrow(c.language) : "user's language");
        Viewer viewer(output, {}, c.language);
        HWND frame = viewer.waitForDocumentWindow();
        ASSERT_TRUE(frame);
        // Wide enough for every button of the bar in either language.
        SetWindowPos(frame, nullptr, 0, 0, 1400, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        std::vector<std::wstring> captions;
        for (HWND h : childrenOf(frame))
            if (className(h) == L"Button" && IsWindowVisible(h)) captions.push_back(windowText(h));
        EXPECT_EQ(captions, c.buttons);
        HWND count = childWithId(frame, 111);
        EXPECT_EQ(waitForText(count, c.pageCount), c.pageCount);
        // The toolbar's controls stand side by side, none over the next: also once the count,
        // longer in Chinese, is known.
        std::vector<RECT> controls;
        for (HWND h : childrenOf(GetParent(count))) {
            if (!IsWindowVisible(h)) continue;
            RECT b;
            GetWindowRect(h, &b);
            controls.push_back(b);
        }
        std::sort(controls.begin(), controls.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
        for (std::size_t i = 1; i < controls.size(); ++i) EXPECT_GE(controls[i].left, controls[i - 1].right) << i;
        closeViewer(viewer, frame);

        std::wstring shown;
        Viewer failing(corrupt, {}, c.language);
        ASSERT_TRUE(failing.waitForExit([&](HWND hwnd) {
            if (className(hwnd) != L"#32770") return;
            if (HWND text = GetDlgItem(hwnd, 0xFFFF)) shown = windowText(text);
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
        }));
        EXPECT_EQ(shown.rfind(c.openFailed, 0), 0u) << folio::narrow(shown);
    }
}

// A window too narrow for the toolbar (high DPI on a small screen) hides the buttons that
// do not fit, from the right, and shows "»" at the end for their commands; wide again, all
// come back and "»" goes.
TEST(ViewerReading, ANarrowWindowPutsTheButtonsThatDoNotFitBehindMore) {
    Scratch dir("narrow");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe");
    Viewer viewer(output, {}, L"en");
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    HWND count = childWithId(frame, 111);
    ASSERT_FALSE(waitForText(count, L"/ 12").empty());
    HWND bar = GetParent(count);
    HWND more = childWithId(frame, 116);
    ASSERT_TRUE(more);
    auto shown = [&] {
        std::vector<std::wstring> captions;
        for (HWND h : childrenOf(bar))
            if (className(h) == L"Button" && IsWindowVisible(h) && h != more) captions.push_back(windowText(h));
        return captions;
    };
    SetWindowPos(frame, nullptr, 0, 0, 1400, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::vector<std::wstring> all = shown();
    ASSERT_EQ(all.back(), L"?");
    EXPECT_FALSE(IsWindowVisible(more));
    for (int width : {520, 380}) {
        SCOPED_TRACE(width);
        SetWindowPos(frame, nullptr, 0, 0, width, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT barRect, moreRect;
        GetWindowRect(bar, &barRect);
        GetWindowRect(more, &moreRect);
        EXPECT_TRUE(IsWindowVisible(more));
        EXPECT_LE(moreRect.right, barRect.right);
        const std::vector<std::wstring> now = shown();
        ASSERT_LT(now.size(), all.size());
        // The first ones stay, in order; every control left in view ends before "»".
        EXPECT_TRUE(std::equal(now.begin(), now.end(), all.begin()));
        for (HWND h : childrenOf(bar)) {
            if (!IsWindowVisible(h) || h == more) continue;
            RECT r;
            GetWindowRect(h, &r);
            EXPECT_LE(r.right, moreRect.left) << folio::narrow(windowText(h));
        }
    }
    // "»" lists the hidden buttons in the bar's order, and an item does what its button
    // does. Under Wine another process cannot read a menu's items, so they are chosen as a
    // reader would (the test stands in for the reader): "Find" clicked where it stands when
    // the menu holds the hidden buttons in order, and the last, "?", by keyboard.
    const std::vector<std::wstring> hidden(all.begin() + static_cast<long>(shown().size()), all.end());
    const auto find = std::find(hidden.begin(), hidden.end(), L"Find");
    ASSERT_NE(find, hidden.end());
    const DWORD pid = viewer.pid();
    auto openMenu = [&] {
        PostMessageW(more, BM_CLICK, 0, 0);
        return waitForChild([&] { return topWindowOf(pid, [](HWND h) { return className(h) == L"#32768"; }); });
    };
    HWND popup = openMenu();
    ASSERT_TRUE(popup) << "no menu from \"»\"";
    RECT items;
    GetClientRect(popup, &items);
    MapWindowPoints(popup, nullptr, reinterpret_cast<POINT*>(&items), 2);
    const double itemHeight = static_cast<double>(items.bottom - items.top) / static_cast<double>(hidden.size());
    SetCursorPos(items.left + 20, items.top + static_cast<int>((static_cast<double>(find - hidden.begin()) + 0.5) * itemHeight));
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    HWND findEdit = waitForChild([&] { return childWithId(frame, 122); });
    EXPECT_TRUE(findEdit && waitFor([&] { return IsWindowVisible(findEdit) != 0; })) << "the menu's Find opened no find bar";
    SetCursorPos(0, 0);  // away from the menu, which would otherwise open with Find under the mouse
    popup = openMenu();
    ASSERT_TRUE(popup);
    pressKeys(popup, {VK_UP, VK_RETURN});
    HWND about = waitForMessageBox(pid);
    ASSERT_TRUE(about) << "the last item showed no About";
    EXPECT_NE(windowText(GetDlgItem(about, 0xFFFF)).find(L"FolioEXE"), std::wstring::npos);
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(about); }));

    SetWindowPos(frame, nullptr, 0, 0, 1400, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(shown(), all);
    EXPECT_FALSE(IsWindowVisible(more));
    closeViewer(viewer, frame);
}

// A relative watermark at the right or bottom lies on the pages in view, whole: not under
// the scroll bar, nothing of its last glyph cut off, even in italics without a background.
TEST(ViewerDocument, RelativeWatermarkStaysWholeInsideThePagesInView) {
    struct Case {
        int horizontal, vertical;
    };
    for (Case c : {Case{2, 2}, Case{2, 0}, Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.horizontal) + "/" + std::to_string(c.vertical));
        Scratch dir("relative");
        fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe", [&](folio::BuildSettings& s) {
            s.watermark.kind = folio::WatermarkKind::Text;
            s.watermark.text = "WAVY";  // a slanted last glyph reaches past its advance
            s.watermark.positionMode = 1;
            s.watermark.horizontalIndex = c.horizontal;
            s.watermark.verticalIndex = c.vertical;
            s.watermark.transparentBackground = true;
            s.watermark.font.name = "Times New Roman";
            s.watermark.font.size = 48;
            s.watermark.font.pixelsPerInch = 96;
            s.watermark.font.height = folio::heightFromSize(48, 96);
            s.watermark.font.color = 0x000080FF;  // orange: no page of the fixture has it
            s.watermark.font.style = folio::kBold | folio::kItalic;
        });
        Snapshot shot;
        ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

        std::vector<int> mark = shot.numbers("watermark"), page = shot.numbers("page1");
        ASSERT_EQ(mark.size(), 4u);
        ASSERT_EQ(page.size(), 4u);
        // Inside page 1 as far as it is in view (the view shows only page 1 at the bottom).
        EXPECT_GE(mark[0], std::max(0, page[0]));
        EXPECT_LE(mark[2], std::min(shot.width, page[2]));
        EXPECT_GE(mark[1], std::max(0, page[1]));
        EXPECT_LE(mark[3], shot.height);
        if (c.horizontal == 2) {
            EXPECT_EQ(mark[2], std::min(shot.width, page[2]));
        }
        if (c.vertical == 2) {
            EXPECT_EQ(mark[3], shot.height);
        }
        // Every orange pixel of the text lies in the box, and the text reaches its right part.
        int inside = 0, outside = 0, rightQuarter = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                std::uint32_t p = shot.at(x, y);
                int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
                bool orange = red >= 230 && green >= 90 && green <= 170 && blue <= 100;
                if (!orange) continue;
                bool in = x >= mark[0] && x < mark[2] && y >= mark[1] && y < mark[3];
                (in ? inside : outside)++;
                if (in && x >= mark[2] - (mark[2] - mark[0]) / 4) ++rightQuarter;
            }
        EXPECT_GT(inside, 200);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(rightQuarter, 20);
    }
}

// Chinese text in a font the PDF names but does not embed, on a system whose only Chinese
// font is WenQuanYi and that has no SimSun, YaHei or SimHei under any name.
TEST(ViewerDocument, ChineseTextInAFontThatIsNotEmbeddedIsReadable) {
    Scratch dir("chinese");
    // "中文文档：没有嵌入的字体也能显示。" in a Type0 font of the GB1 collection, not embedded.
    std::string hex;
    for (char16_t c : std::u16string(u"中文文档：没有嵌入的字体也能显示。")) {
        char b[8];
        std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(c));
        hex += b;
    }
    std::string content = "BT /F1 28 Tf 60 700 Td <" + hex + "> Tj ET";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /FolioUnknownSong /Encoding /UniGB-UCS2-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /FolioUnknownSong /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (GB1) /Supplement 5 >> /FontDescriptor 7 0 R /DW 1000 >>",
        "<< /Type /FontDescriptor /FontName /FolioUnknownSong /Flags 6 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        "/Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    fs::path source = dir.path() / L"chinese.pdf";
    std::ofstream(source, std::ios::binary) << pdf;
    fs::path output = buildOutput(source, dir.path() / L"chinese.exe");

    // The prefix maps SimSun and YaHei to WenQuanYi by name: that mapping goes for this run.
    WithoutFontReplacements withoutReplacements;

    Snapshot shot;
    ASSERT_TRUE(firstViewOf(output, dir.path(), shot));

    // The line of text: 17 characters of 28 points from (60, 700) up, on page 1.
    std::vector<int> page = shot.numbers("page1");
    ASSERT_EQ(page.size(), 4u);
    float scale = std::stof(shot.values["scale"]);
    int top = page[1] + static_cast<int>((792 - 700 - 26) * scale), bottom = page[1] + static_cast<int>((792 - 700 + 6) * scale);
    int left = page[0] + static_cast<int>(60 * scale), right = page[0] + static_cast<int>((60 + 17 * 28) * scale);
    int ink = 0, area = 0;
    std::vector<int> inkColumns(static_cast<std::size_t>(17), 0);
    for (int y = std::max(0, top); y < std::min(shot.height, bottom); ++y)
        for (int x = left; x < std::min(shot.width, right); ++x) {
            ++area;
            if ((shot.at(x, y) & 0xFF) < 100) {
                ++ink;
                ++inkColumns[std::min<std::size_t>(16, static_cast<std::size_t>((x - left) / (28 * scale)))];
            }
        }
    EXPECT_GT(ink, area / 20) << "the Chinese text is drawn";
    // Every character cell holds strokes: glyphs, not a few missing-glyph boxes.
    for (std::size_t i = 0; i < inkColumns.size(); ++i) EXPECT_GT(inkColumns[i], 20) << "character " << i;
}

// Latin letters and digits among Chinese text in a Chinese font the document does not embed
// (zh_latin.pdf: "ABC abc 123 中文" and "XYZ xyz 789 中文" in SimSun, then in a name no
// system has). MuPDF draws such a font from one face: a face without Latin letters (Droid
// Sans Fallback, beside WenQuanYi here) would draw each of them as the same box. Run also
// where Droid Sans Fallback is the only Chinese face (scripts/wine-cjk-only-fonts.sh).
TEST(ViewerDocument, LatinLettersInAChineseFontThatIsNotEmbeddedAreDrawn) {
    std::vector<std::string> faces = folio::viewer::facesCoveringScript(static_cast<int>(folio::viewer::CjkOrdering::Gb));
    std::string listed;
    for (const auto& face : faces) listed += face + "; ";
    if (std::getenv("FOLIO_EXPECT_CJK_ONLY_FACES")) {
        ASSERT_FALSE(faces.empty());
        for (const auto& face : faces) EXPECT_EQ(face.find("WenQuanYi"), std::string::npos) << listed;
        EXPECT_NE(listed.find("Droid Sans Fallback"), std::string::npos) << listed;
    }
    for (bool replacements : {true, false}) {
        SCOPED_TRACE(replacements ? "SimSun mapped to WenQuanYi by name" : "faces found by what they cover");
        std::optional<WithoutFontReplacements> without;
        if (!replacements) without.emplace();
        Scratch dir("zh-latin");
        fs::path source = dir.path() / L"zh_latin.pdf";
        fs::copy_file(kFixtures / L"zh_latin.pdf", source);
        Snapshot shot;
        ASSERT_TRUE(firstViewOf(buildOutput(source, dir.path() / L"zh_latin.exe"), dir.path(), shot));

        std::vector<int> page = shot.numbers("page1");
        ASSERT_EQ(page.size(), 4u);
        const float scale = std::stof(shot.values["scale"]);
        // The ink of one character cell: 28 points wide (every glyph advances 1000 units),
        // from 24 points above the baseline to 6 below.
        auto inkOf = [&](int baseline, int cell) {
            long ink = 0;
            int top = page[1] + static_cast<int>((792 - baseline - 24) * scale);
            int bottom = page[1] + static_cast<int>((792 - baseline + 6) * scale);
            int left = page[0] + static_cast<int>((72 + 28 * cell) * scale);
            int right = page[0] + static_cast<int>((72 + 28 * (cell + 1)) * scale);
            for (int y = std::max(0, top); y < std::min(shot.height, bottom); ++y)
                for (int x = std::max(0, left); x < std::min(shot.width, right); ++x) ink += 255 - (shot.at(x, y) & 0xFF);
            return ink;
        };
        struct Font {
            const char* name;
            int baselines[2];
        };
        for (Font font : {Font{"SimSun", {740, 700}}, Font{"FolioUnknownSong", {620, 580}}}) {
            SCOPED_TRACE(font.name);
            std::vector<long> latin;
            for (int baseline : font.baselines) {
                for (int cell : {0, 1, 2, 4, 5, 6, 8, 9, 10}) latin.push_back(inkOf(baseline, cell));
                for (int cell : {12, 13}) EXPECT_GT(inkOf(baseline, cell), 2000 * scale * scale) << "a Chinese character";
            }
            auto [least, most] = std::minmax_element(latin.begin(), latin.end());
            EXPECT_GT(*least, 300 * scale * scale) << "every letter and digit is drawn";
            // Letters and digits differ in their ink ("B" has about twice the ink of "1");
            // missing-glyph boxes all have the same.
            EXPECT_GT(*most, *least * 3 / 2) << "the letters and digits are drawn as one shape: boxes";
        }
    }
}

// Closing while MuPDF draws large pages: the renderer is told to stop and nobody waits for
// it; the after picture (decoded while the document showed) follows and the program ends.
TEST(ViewerPictures, ClosingWhileLargePagesAreDrawnGoesStraightToTheAfterPicture) {
    Scratch dir("busy-close");
    fs::path output = buildOutput(copyOfFixture(dir, L"doc.pdf"), dir.path() / L"doc.exe",
                                  [](folio::BuildSettings& s) { s.after = picture(L"before.jpg", false, true, "1"); });
    fs::path shotDir = dir.path() / L"shot";
    fs::create_directories(shotDir);
    Viewer viewer(output, shotDir);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    Snapshot shot;
    ASSERT_TRUE(waitForSnapshot(shotDir, shot));
    HWND canvas = findParts(frame).canvas;
    ASSERT_TRUE(canvas);
    for (int i = 0; i < 10; ++i) PostMessageW(canvas, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND after = viewer.waitForWindow(L"FolioViewerPicture");
    ASSERT_TRUE(after);
    EXPECT_FALSE(IsWindow(frame));
    click(after);
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0u);
}

// ---------------------------------------------------------------- the password prompt
// A document locked with a user password. The test stands in for the person at the keyboard
// (viewer_support.h's PasswordPrompt).

namespace {

// Waits until the status line reads `text` (from its start); the line read last.
std::wstring waitForStatus(const PasswordPrompt& prompt, const std::wstring& text, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::wstring shown;
    while (std::chrono::steady_clock::now() < deadline) {
        shown = windowText(prompt.status);
        if (shown.rfind(text, 0) == 0) break;
        std::this_thread::sleep_for(20ms);
    }
    return shown;
}

// How far a colour is from grey: its largest channel less its smallest.
int saturation(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return std::max({r, g, b}) - std::min({r, g, b});
}

fs::path lockedOutput(const Scratch& dir) {
    fs::path source = dir.path() / L"locked.pdf";
    fs::copy_file(kFixtures / L"locked.pdf", source, fs::copy_options::overwrite_existing);
    return buildOutput(source, dir.path() / L"locked.exe");  // the converter accepts it
}

}  // namespace

TEST(ViewerPassword, WrongPasswordsAreSaidAndPausedTheRightOneShowsTheDocument) {
    Scratch dir("password");
    const fs::path output = lockedOutput(dir);
    const fs::path shotDir = dir.path() / L"shot";
    fs::create_directories(shotDir);
    const fs::path trace = dir.path() / L"trace.txt";
    SetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", trace.c_str());
    Viewer viewer(output, shotDir, L"en");
    SetEnvironmentVariableW(L"FOLIOVIEWER_TRACE", nullptr);
    const PasswordPrompt prompt = waitForPasswordPrompt(viewer.pid());
    ASSERT_TRUE(prompt.dialog) << "no password prompt";
    EXPECT_EQ(windowText(prompt.dialog), L"Password");
    EXPECT_TRUE(GetWindowLongW(prompt.edit, GWL_STYLE) & ES_PASSWORD) << "the password is masked";

    // A first wrong one is said at once, with no pause.
    answerPasswordPrompt(prompt, L"wrong");
    EXPECT_EQ(waitForStatus(prompt, L"The password is wrong. Please try again."), L"The password is wrong. Please try again.");
    EXPECT_TRUE(IsWindowEnabled(prompt.ok));
    EXPECT_EQ(windowText(prompt.edit), L"") << "the box is emptied for the next attempt";
    // The second waits a second before the next attempt is taken.
    answerPasswordPrompt(prompt, L"User");
    EXPECT_EQ(waitForStatus(prompt, L"The password is wrong. Try again in 1 s."), L"The password is wrong. Try again in 1 s.");
    EXPECT_FALSE(IsWindowEnabled(prompt.ok));
    EXPECT_FALSE(IsWindowEnabled(prompt.edit));
    const auto pauseStart = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForStatus(prompt, L"The password is wrong. Please try again."), L"The password is wrong. Please try again.");
    EXPECT_GE(std::chrono::steady_clock::now() - pauseStart, 500ms);
    EXPECT_TRUE(IsWindowEnabled(prompt.ok));

    answerPasswordPrompt(prompt, L"user");
    Snapshot shot;
    ASSERT_TRUE(waitForSnapshot(shotDir, shot)) << "the first view of the unlocked document";
    // Page 1 drawn: its coloured band is on screen, not only white and grey.
    const std::vector<int> page = shot.numbers("page1");
    ASSERT_EQ(page.size(), 4u);
    bool coloured = false;
    for (int y = std::max(0, page[1]); y < std::min(shot.height, page[3]) && !coloured; y += 2)
        for (int x = std::max(0, page[0]); x < std::min(shot.width, page[2]) && !coloured; x += 2)
            coloured = saturation(shot.at(x, y)) > 0x40;
    EXPECT_TRUE(coloured) << "page 1's coloured band";
    EXPECT_FALSE(IsWindow(prompt.dialog));
    // How long the first view took once the password fitted (a figure, not a limit).
    std::map<std::string, double> marks;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        double ms = 0, tick = 0;
        unsigned long thread = 0;
        std::string what;
        if (in >> ms >> thread >> tick && std::getline(in >> std::ws, what) && !marks.count(what)) marks[what] = ms;
    }
    ASSERT_TRUE(marks.count("renderer: password accepted"));
    ASSERT_TRUE(marks.count("window: every page in view sharp"));
    std::printf("first view %.0f ms after the password was accepted\n",
                marks["window: every page in view sharp"] - marks["renderer: password accepted"]);
    HWND frame = viewer.waitForDocumentWindow();
    ASSERT_TRUE(frame);
    closeViewer(viewer, frame);
    EXPECT_EQ(viewer.exitCode(), 0u);
}

// In the user's interface language: ctest runs this suite in a Chinese session and again in an
// English prefix (wine_en_US.ViewerPassword).
TEST(ViewerPassword, EscapeEndsTheViewerWithoutAWord) {
    Scratch dir("password-esc");
    const fs::path output = lockedOutput(dir);
    Viewer viewer(output);
    const PasswordPrompt prompt = waitForPasswordPrompt(viewer.pid());
    ASSERT_TRUE(prompt.dialog) << "no password prompt";
    const bool userChinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    std::printf("the prompt in the user's language: %s\n", folio::narrow(windowText(prompt.dialog)).c_str());
    EXPECT_EQ(windowText(prompt.dialog), userChinese ? L"输入密码" : L"Password");
    EXPECT_EQ(windowText(GetDlgItem(prompt.dialog, IDCANCEL)), userChinese ? L"取消" : L"Cancel");
    PostMessageW(prompt.edit, WM_KEYDOWN, VK_ESCAPE, 0);
    std::vector<std::wstring> messages;
    ASSERT_TRUE(viewer.waitForExit([&](HWND hwnd) {
        if (className(hwnd) != L"#32770" || FindWindowExW(hwnd, nullptr, L"Edit", nullptr)) return;
        messages.push_back(windowText(GetDlgItem(hwnd, 0xFFFF)));
        PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    }));
    EXPECT_EQ(messages, std::vector<std::wstring>{}) << "no message after Esc";
    EXPECT_EQ(viewer.exitCode(), 1u);
}
