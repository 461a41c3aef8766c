#pragma once
// The document window: toolbar, pages rendered by MuPDF in the background (scrolled
// continuously, one at a time or two side by side, turned, at night with light and dark
// swapped), zoom, page numbers, optional full screen and presentation, right-click menu,
// watermark.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "format/viewer_settings.h"
#include "viewer/document_stream_win.h"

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
    kCmdBack = 113,
    kCmdForward = 114,
    kCmdAbout = 115,
    kToolbarMore = 116,  // the toolbar's "»": the commands that do not fit
    // the views (page_views_win.cpp)
    kCmdRotateLeft = 150,
    kCmdRotateRight = 151,
    kCmdContinuous = 152,
    kCmdSinglePage = 153,
    kCmdFacing = 154,
    kCmdBook = 155,
    kCmdNight = 156,
    kCmdPresentation = 157,
};

class PdfRenderer;

struct DocumentWindowSettings {
    WindowOptions window;
    WatermarkOptions watermark;
    std::vector<std::uint8_t> watermarkImage;
    // Called once the pages in view are on screen: work that must not slow the first page
    // (the after picture's decoding) starts then.
    std::function<void()> whenShown;
};

// Shows the window and returns when it has been closed: 0, or 1 when the document could
// not be opened (MuPDF's reason has then been shown in a message box).
//
// With the environment variable FOLIOVIEWER_SNAPSHOT naming a folder, the window writes
// there, once every page in view is drawn sharp for the first time, "view.bmp" (its page
// area as drawn) and "view.txt" (scale, place of page 1 and of the watermark, time from
// the start of the process, bytes read from the program's file, the view's turn, page mode,
// night and presentation, the pages in view): the measure of the time to the first page and
// the way to check the drawing from outside. Both are written again whenever a change of
// the view (a turn, a page mode, night, presentation) has been drawn sharp.
//
// `renderer`, from startRendering, has been opening and drawing the document meanwhile.
// When the window closes it tells the renderer to stop and returns without waiting for it.
int runDocumentWindow(const DocumentWindowSettings& settings, PdfRenderer& renderer);

// Opens the document and draws the pages that the window will show first, in the
// background, before the window exists: the window takes some time to make, and the
// first page need not wait for it.
std::unique_ptr<PdfRenderer> startRendering(const DocumentRegion& document);

}  // namespace folio::viewer
