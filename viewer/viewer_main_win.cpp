// The viewer stub: the program at the head of every Output EXE. It reads the container at the
// end of its own file, restores the document into a private temporary folder and shows it
// in its own window, rendered by MuPDF: nothing else needs to be installed.
#include <windows.h>
#include <objidl.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <thread>

#include "format/container_reader.h"
#include "platform/text.h"
#include "viewer/document_window_win.h"
#include "viewer/gdiplus_session_win.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/run_folder_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/splash_window_win.h"
#include "format/viewer_settings.h"

namespace {

constexpr const wchar_t* kCaption = L"FolioEXE";

void showError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
}

std::filesystem::path ownPath() {
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return std::filesystem::path(buffer);
}

// An option file's lines; none when the entry is missing or damaged.
folio::Lines optionLines(const folio::ContainerReader& reader, const char* name) {
    auto bytes = reader.readEntry(name);
    if (!bytes) return {};
    return folio::splitOptionLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void showPicture(const folio::ContainerReader& reader, const char* optionName) {
    folio::SplashOptions options = folio::parseSplashOptions(optionLines(reader, optionName));
    if (options.imageName.empty()) return;
    auto picture = reader.readEntry(options.imageName);
    if (picture) folio::viewer::showSplash(*picture, options);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    folio::viewer::traceMark("main: start");
    folio::ContainerReader reader(ownPath());
    folio::viewer::traceMark("main: container read");
    if (!reader.ok()) {
        showError(L"This program does not contain a readable document.\n\n" + folio::widen(reader.error()));
        return 1;
    }
    // A container without entries carries nothing to show.
    if (reader.layout().entries.empty()) return 0;

    int result = 0;
    {
        folio::viewer::RunFolder folder;
        // The folders of crashed runs go meanwhile; ours is locked by now and stays.
        std::thread leftovers([] { folio::viewer::RunFolder::removeLeftovers(); });
        folio::MainOptions main = folio::parseMainOptions(optionLines(reader, folio::kMainOptionName));
        std::filesystem::path document = folder.path() / folio::pathFromUtf8(main.documentName);
        if (!folder.ok()) {
            showError(L"The document could not be restored: no temporary folder could be created.");
            result = 1;
        } else if (!reader.restoreDocument(document)) {
            showError(L"The document could not be restored into the temporary folder.");
            result = 1;
        } else {
            folio::viewer::traceMark("main: document restored");
            // MuPDF opens the document and draws the first pages while the before picture
            // shows and the window is made.
            std::unique_ptr<folio::viewer::PdfRenderer> renderer = folio::viewer::startRendering(document);
            folio::viewer::traceMark("main: rendering started");
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            if (main.before) showPicture(reader, folio::kBeforeOptionName);

            folio::viewer::DocumentWindowSettings settings;
            settings.document = document;
            settings.window = folio::parseWindowOptions(optionLines(reader, folio::kWindowOptionName));
            settings.watermark = folio::parseWatermarkOptions(optionLines(reader, folio::kWatermarkOptionName));
            if (settings.watermark.mode == folio::WatermarkMode::Image) {
                if (auto image = reader.readEntry(folio::kWatermarkImageName)) settings.watermarkImage = std::move(*image);
            }
            result = folio::viewer::runDocumentWindow(settings, std::move(renderer));

            if (result == 0) {
                if (main.after) showPicture(reader, folio::kAfterOptionName);
                // Only web and mail addresses: the setting must not start programs or open
                // files on the reader's machine.
                const auto& window = settings.window;
                if (window.openAddressOnClose && folio::isSafeWebAddress(window.closeAddress))
                    ShellExecuteW(nullptr, L"open", folio::widen(window.closeAddress).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            }
            CoUninitialize();
        }
        leftovers.join();
    }  // the run folder and the restored document go here

    folio::viewer::shutdownGdiplus();
    return result;
}
