// The viewer stub as an end user meets it: a real Output EXE built by the builder from the
// stub packed into our resources, run as its own process under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/compressfunction.h"
#include "convert/output_builder.h"
#include "platform/system.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, which
// then simply fails to compare equal.
std::vector<char> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PDF-shaped file of `size` bytes; the body is pseudo-random so that every key position
// meets every nibble.
fs::path writePdf(const fs::path& file, std::size_t size) {
    // The header is copied over the start of the random body, so the file keeps exactly `size`
    // bytes and still begins like a PDF.
    std::string head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<char> bytes(size);
    // A fixed seed writes the same bytes on every run; each `rng()` value keeps only its low byte
    // when cast to `char`.
    std::mt19937 rng(7);
    for (auto& b : bytes) b = static_cast<char>(rng());
    std::copy(head.begin(), head.end(), bytes.begin());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

fs::path freshFolder(const std::string& tag) {
    // A new GUID in the name gives each call its own folder under the temp path, so reruns and
    // other tests do not share files.
    fs::path dir = folio::pathFromUtf8(folio::TempFolderPath()) / folio::pathFromUtf8("folio-test-" + tag + "-" + folio::NewGuidText());
    fs::create_directories(dir);
    return dir;
}

// Builds with the initial settings, as the builder would by default. A failed build is only
// recorded, and the output path is returned anyway, so the caller fails later on the missing
// program.
fs::path buildOutput(const fs::path& source, const fs::path& output) {
    folio::BuildRequest request;
    request.source = source;
    request.output = output;
    request.settings = folio::initialBuildSettings();
    folio::BuildProgress progress;
    folio::BuildObserver observer;
    folio::BuildOutcome outcome = folio::BuildOutput(request, progress, observer, folio::BuildEnvironment::platformDefault());
    EXPECT_TRUE(outcome.built) << outcome.error;
    return output;
}

// `finished` is false when the program outlived its time and was killed. If the process could not
// be started, both fields keep their defaults.
struct RunResult {
    bool finished = false;
    DWORD exitCode = 0;
};

// Carries the process id and the callback through the single `LPARAM` that `EnumWindows` passes
// on.
struct WindowVisit {
    DWORD pid;
    const std::function<void(HWND)>* onWindow;
};

// Returning TRUE keeps the enumeration going over every top-level window. Hidden windows and those
// of other processes are skipped.
BOOL CALLBACK visitWindow(HWND hwnd, LPARAM lp) {
    auto* visit = reinterpret_cast<WindowVisit*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == visit->pid && IsWindowVisible(hwnd)) (*visit->onWindow)(hwnd);
    return TRUE;
}

// Runs a program and waits for it. `onWindow` is called with each top-level window the
// process shows (a test answers message boxes through it, standing in for the user).
RunResult run(const fs::path& exe, const std::function<void(HWND)>& onWindow, int seconds = 60) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The path is quoted because it may contain spaces, as "Annual Report.exe" does.
    // `CreateProcessW` may write into the command line, hence the mutable `cmd.data()`.
    std::wstring cmd = L"\"" + exe.wstring() + L"\"";
    RunResult result;
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Polls every 100 ms. Between waits the windows are visited again, so a window that is slow to
    // close reaches `onWindow` more than once.
    while (std::chrono::steady_clock::now() < deadline) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) {
            result.finished = true;
            break;
        }
        WindowVisit visit{pi.dwProcessId, &onWindow};
        EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&visit));
    }
    // On timeout the process is ended with code 99, which `GetExitCodeProcess` then reports.
    if (!result.finished) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

std::wstring windowText(HWND hwnd) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(hwnd, buffer, 1024);
    return buffer;
}

// Registers the probe program as the handler of .pdf for the duration of a test.
class PdfHandler {
public:
    // Makes `.pdf` point to a private class whose open command runs `pdfprobe.exe` from this
    // test's own folder with the document path.
    PdfHandler() {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        fs::path probe = fs::path(self).parent_path() / L"pdfprobe.exe";
        std::wstring command = L"\"" + probe.wstring() + L"\" \"%1\"";
        set(L".pdf", L"FolioTest.PdfProbe");
        set(L"FolioTest.PdfProbe\\shell\\open\\command", command);
    }
    // Both keys are deleted whole, including the `.pdf` key itself.
    ~PdfHandler() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"FolioTest.PdfProbe");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pdf");
    }

private:
    static void set(const wchar_t* key, const std::wstring& value) {
        HKEY h;
        // A failing ASSERT only returns from `set`, not from the constructor, so the handler
        // object is still made.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
        RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(h);
    }
};

}  // namespace

TEST(ViewerStub, RestoresTheDocumentForThePdfReaderAndRemovesItAfterwards) {
    fs::path dir = freshFolder("viewer");
    // The source is several megabytes of pseudo-random bytes with an odd size, rather than a real
    // PDF.
    fs::path source = writePdf(dir / L"Annual Report.pdf", 3 * 1024 * 1024 + 12345);
    fs::path output = buildOutput(source, dir / L"Annual Report.exe");

    PdfHandler handler;
    fs::path copy = dir / L"seen-by-reader.pdf";
    // The variable tells the probe where to write its copy. It is cleared again so later tests do
    // not inherit it.
    SetEnvironmentVariableW(L"FOLIO_PROBE_OUT", copy.c_str());
    RunResult result = run(output, [](HWND hwnd) {
        ADD_FAILURE() << "unexpected window: " << folio::narrow(windowText(hwnd));
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    SetEnvironmentVariableW(L"FOLIO_PROBE_OUT", nullptr);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(readAll(copy), readAll(source));

    // The reader was handed the file under the name from the main option file, inside a
    // private folder that is gone once the viewer has ended.
    std::vector<char> given = readAll(fs::path(copy).concat(L".path"));
    // The `.path` file holds the handed path as UTF-16 without a terminator. The byte count halved
    // gives its length in characters.
    std::wstring handed(reinterpret_cast<const wchar_t*>(given.data()), given.size() / sizeof(wchar_t));
    fs::path restored(handed);
    EXPECT_EQ(restored.filename().wstring(), L"~~~~~.pdf");
    EXPECT_FALSE(fs::exists(restored));
    EXPECT_FALSE(fs::exists(restored.parent_path()));
    fs::remove_all(dir);
}

TEST(ViewerStub, AFileWithoutContainerEndsWithAMessage) {
    fs::path dir = freshFolder("bare");
    fs::path bare = dir / L"bare.exe";
    // Only the stub is written, with nothing appended, so it finds no container.
    ASSERT_TRUE(folio::ExtractStub("exefile", "head", bare));

    std::wstring shown;
    RunResult result = run(bare, [&](HWND hwnd) {
        HWND text = GetDlgItem(hwnd, 0xFFFF);  // a message box's text
        if (text) shown = windowText(text);
        // IDOK dismisses the message box, so the stub can go on to exit with code 1.
        PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(shown.find(L"does not contain a readable document"), std::wstring::npos) << folio::narrow(shown);
    fs::remove_all(dir);
}

TEST(ViewerStub, AContainerWithoutEntriesEndsSilently) {
    fs::path dir = freshFolder("empty");
    fs::path source = writePdf(dir / L"a.pdf", 1000);
    fs::path output = dir / L"empty.exe";
    folio::BuildProgress progress;
    // Assembled by hand: stub, document, an archive with an empty entry list, then the trailer
    // filler. The viewer should then exit with code 0 without showing any window.
    ASSERT_TRUE(folio::ExtractStub("exefile", "head", output));
    ASSERT_TRUE(folio::AppendDocument(source, output, progress));
    ASSERT_TRUE(folio::AppendArchive(output, {}, nullptr, progress));
    ASSERT_TRUE(folio::AppendTrailerFiller(output));

    bool sawWindow = false;
    RunResult result = run(output, [&](HWND hwnd) {
        sawWindow = true;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_FALSE(sawWindow);
    fs::remove_all(dir);
}
