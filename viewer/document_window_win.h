#pragma once
// The document window: toolbar, continuously scrolled pages rendered by MuPDF in the
// background, zoom, page numbers, optional full screen and right-click menu, watermark.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "format/viewer_settings.h"

namespace folio::viewer {

// Toolbar and menu commands; the toolbar buttons carry them as control ids.
enum Command : int {
    kCmdFitWidth = 101,
    kCmdFitPage = 102,
    kCmdZoomOut = 103,
    kCmdZoomIn = 104,
    kCmdPrevious = 105,
    kCmdNext = 106,
    kCmdFullScreen = 107,
    kCmdGoToPage = 108,
    kPageEdit = 110,
    kPageCount = 111,
    kZoomLabel = 112,
};

class PdfRenderer;

struct DocumentWindowSettings {
    WindowOptions window;
    WatermarkOptions watermark;
    std::vector<std::uint8_t> watermarkImage;
    std::filesystem::path document;
};

// Shows the window and returns when it has been closed: 0, or 1 when the document could
// not be opened (MuPDF's reason has then been shown in a message box).
//
// With the environment variable FOLIOVIEWER_SNAPSHOT naming a folder, the window writes
// there, once every page in view is drawn sharp for the first time, "view.bmp" (its page
// area as drawn) and "view.txt" (scale, place of page 1 and of the watermark, time from
// the start of the process): the measure of the time to the first page and the way to
// check the drawing from outside.
//
// `renderer`, from startRendering, has been opening and drawing the document meanwhile;
// without one the window starts its own.
int runDocumentWindow(const DocumentWindowSettings& settings, std::unique_ptr<PdfRenderer> renderer = nullptr);

// Opens the document and draws the pages that the window will show first, in the
// background, before the window exists: the window takes some time to make, and the
// first page need not wait for it.
std::unique_ptr<PdfRenderer> startRendering(const std::filesystem::path& document);

}  // namespace folio::viewer
