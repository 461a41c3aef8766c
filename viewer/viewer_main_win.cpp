// The viewer stub: the program at the head of every Output EXE. It reads the container at the
// end of its own file and shows the document in its own window, rendered by MuPDF straight
// from that file: nothing else needs to be installed. The only thing it writes is where the
// reader left the document, in the current user's registry (reading_place_win.h).
#include <windows.h>
#include <objidl.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "format/container_reader.h"
#include "platform/text.h"
#include "viewer/document_stream_win.h"
#include "viewer/document_window_win.h"
#include "platform/gdiplus_session_win.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/run_folder_win.h"
#include "viewer/startup_trace_win.h"
#include "viewer/splash_window_win.h"
#include "format/viewer_settings.h"
#include "viewer/viewer_texts.h"

namespace {

void showError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), L"FolioEXE", MB_OK | MB_ICONERROR);
}

std::filesystem::path ownPath() {
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return std::filesystem::path(buffer);
}

// An entry's bytes, counted among the reads of the program's own file.
std::optional<std::vector<std::uint8_t>> readEntry(const folio::ContainerReader& reader, const std::string& name) {
    if (const folio::ArchiveEntry* entry = reader.find(name)) folio::viewer::countOwnFileRead(entry->length);
    return reader.readEntry(name);
}

// An option file's lines, decoded from the output's code page; none when the entry is
// missing or damaged.
folio::Lines optionLines(const folio::ContainerReader& reader, const char* name, unsigned codePage) {
    auto bytes = readEntry(reader, name);
    if (!bytes) return {};
    return folio::splitOptionLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                   codePage);
}

// The code page the output's texts were written in (its code page entry, or the default
// without one), whatever the reader's own; that one (0) when this system lacks it.
unsigned outputCodePage(const folio::ContainerReader& reader) {
    if (const folio::ArchiveEntry* entry = reader.find(folio::kCodePageName))
        folio::viewer::countOwnFileRead(entry->length);
    const unsigned codePage = folio::textCodePageOf(reader);
    return codePage != 0 && IsValidCodePage(codePage) ? codePage : 0;
}

// The picture a picture option file names: the name goes back into the directory's code page.
std::optional<std::vector<std::uint8_t>> pictureOf(const folio::ContainerReader& reader,
                                                   const folio::SplashOptions& options, unsigned codePage) {
    if (options.imageName.empty()) return std::nullopt;
    return readEntry(reader, folio::toAnsi(options.imageName, codePage));
}

void showPicture(const folio::ContainerReader& reader, const char* optionName, unsigned codePage) {
    folio::SplashOptions options = folio::parseSplashOptions(optionLines(reader, optionName, codePage));
    if (auto picture = pictureOf(reader, options, codePage)) folio::viewer::showSplash(*picture, options);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace folio;
    using namespace folio::viewer;
    traceMark("main: start");
    std::filesystem::path self = ownPath();
    folio::ContainerReader reader(self);
    traceMark("main: container read");
    if (!reader.ok()) {
        showError(text(Text::NoDocument) + L"\n\n" + folio::widen(reader.error()));
        return 1;
    }
    const folio::ContainerLayout& layout = reader.layout();
    // The end of the file, the marker and directory, the document length word.
    countOwnFileRead(std::min<std::uint64_t>(layout.fileSize, 100001) + 8 + layout.directoryLength + 4);
    // A container without entries carries nothing to show.
    if (layout.entries.empty()) return 0;

    // Folders that earlier viewers left in the temporary folder go meanwhile.
    std::thread leftovers([] { removeLeftoverRunFolders(); });

    // MuPDF opens the document and draws the first pages while the before picture shows
    // and the window is made.
    DocumentRegion document{self, layout.documentOffset, layout.documentSize};
    std::unique_ptr<PdfRenderer> renderer = startRendering(document);
    traceMark("main: rendering started");
    const unsigned codePage = outputCodePage(reader);
    MainOptions main = parseMainOptions(optionLines(reader, kMainOptionName, codePage));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (main.before) showPicture(reader, kBeforeOptionName, codePage);

    DocumentWindowSettings settings;
    settings.window = parseWindowOptions(optionLines(reader, kWindowOptionName, codePage));
    settings.watermark = parseWatermarkOptions(optionLines(reader, kWatermarkOptionName, codePage), codePage);
    if (settings.watermark.mode == WatermarkMode::Image) {
        if (auto image = readEntry(reader, kWatermarkImageName)) settings.watermarkImage = std::move(*image);
    }
    // The after picture is decoded while the document shows, so that it appears the moment
    // the window closes.
    SplashOptions afterOptions;
    std::shared_ptr<DecodedPicture> afterPicture;
    std::thread afterDecoder;
    if (main.after) {
        afterOptions = parseSplashOptions(optionLines(reader, kAfterOptionName, codePage));
        settings.whenShown = [&] {
            if (afterOptions.imageName.empty() || afterDecoder.joinable()) return;
            afterDecoder = std::thread([&] {
                if (auto bytes = pictureOf(reader, afterOptions, codePage)) afterPicture = decodeSplash(*bytes);
            });
        };
    }
    int result = runDocumentWindow(settings, *renderer);
    if (afterDecoder.joinable()) afterDecoder.join();
    // The window has told the renderer to stop; its thread ends by itself while the after
    // picture shows.
    traceMark("main: window closed");

    if (result == 0) {
        if (afterPicture) showSplash(*afterPicture, afterOptions);
        else if (main.after) showPicture(reader, kAfterOptionName, codePage);
        // Only web and mail addresses: the setting must not start programs or open
        // files on the reader's machine.
        const auto& window = settings.window;
        if (window.openAddressOnClose && isSafeWebAddress(window.closeAddress))
            ShellExecuteW(nullptr, L"open", folio::widen(window.closeAddress).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    CoUninitialize();
    renderer.reset();
    leftovers.join();
    folio::shutdownGdiplus();
    return result;
}
