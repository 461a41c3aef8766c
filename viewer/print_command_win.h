#pragma once
// The Print command of the document window: its toolbar button, its context-menu item and
// Ctrl+P, the print dialog, the progress window with its Cancel, and the job behind them
// (print_job_win.h). A document whose permissions forbid printing shows the command
// disabled, with the reason in the button's tooltip and in a message when Ctrl+P is pressed.
//
// With FOLIOVIEWER_PRINT set to "PRINTER|PAGES|COPIES|COLLATE" (PAGES: "all", "current" or
// ranges such as "2-3,1"; COLLATE 1 or 0), the command takes those answers instead of
// asking them in the print dialog: the tests stand in for the person this way; the job
// that follows is the same. The frame carries the job's state for them as window
// properties: "FolioViewer.PrintAllowed" (1 yes, 2 no; once the document is open),
// "FolioViewer.PrintState" (1 printing, 2 printed, 3 cancelled, 4 failed) and
// "FolioViewer.PrintPagesDone".
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "format/viewer_settings.h"
#include "platform/handles.h"
#include "viewer/print_job_win.h"

namespace folio::viewer {

enum : int { kCmdPrint = 140 };  // (the navigation has 120-127, the selection 130-131)

class PdfRenderer;

// What of the window's view printing follows.
struct PrintView {
    int currentPage = 0;  // 0-based
    int rotation = 0;     // the reader's turn of the pages, clockwise degrees
    double randomX = 0.5, randomY = 0.5;  // where a random watermark stands
};

class PrintCommand {
public:
    // Adds the toolbar's Print button at `toolbarX` and moves it past the button.
    PrintCommand(HWND frame, HWND toolbar, int& toolbarX, HFONT font, std::wstring documentName,
                 const WatermarkOptions& watermark, const std::vector<std::uint8_t>& watermarkImage);
    ~PrintCommand();
    PrintCommand(const PrintCommand&) = delete;
    PrintCommand& operator=(const PrintCommand&) = delete;

    // The document is open: the command is enabled when its permissions allow printing.
    void opened(PdfRenderer& renderer, int pageCount, bool allowed);
    // The window's DPI changed: its new font, and the tip over the button's new place.
    void rescaled(HFONT font);
    // The context menu's item.
    void addToMenu(HMENU menu) const;
    // kCmdPrint: asks for the printer and the pages and starts printing; false for other ids.
    bool command(int id, const PrintView& view);
    // Ctrl+P wherever the focus is in the window; true when taken.
    bool preTranslate(const MSG& msg, const PrintView& view);
    // The window closes: a running job is cancelled and waited for.
    void stop();

    static LRESULT CALLBACK progressProc(HWND, UINT, WPARAM, LPARAM);

private:
    void print(const PrintView& view);
    void showProgress(int page);
    void finished(PrintOutcome outcome);
    void setState(int state);

    HWND frame_, toolbar_, button_ = nullptr, tips_ = nullptr;
    HFONT font_;
    std::wstring documentName_;
    const WatermarkOptions& watermark_;
    const std::vector<std::uint8_t>& watermarkImage_;
    PdfRenderer* renderer_ = nullptr;
    int pageCount_ = 0;
    bool allowed_ = false;
    HWND progress_ = nullptr, progressText_ = nullptr;
    int jobPages_ = 0;
    std::unique_ptr<PrintJob> job_;
};

}  // namespace folio::viewer
