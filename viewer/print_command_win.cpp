/*
 * Puts a Print button on the toolbar, gets a printer and pages from the print dialog (or from an
 * environment variable), and runs a PrintJob on the document while a small progress window is up.
 * opened() enables the button and adds its tooltips. print() builds the PrintRequest from the
 * answer and the view, then starts the job with a way to open the document again through the
 * renderer. The job posts kJobMessage to the progress window, whose procedure finds this object
 * through GWLP_USERDATA and calls showProgress or finished. The job's state is also kept in
 * properties on the frame window, and stop() clears them.
 */
#include "viewer/print_command_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/text.h"
#include "viewer/dpi_win.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/print_plan.h"
#include "viewer/startup_trace_win.h"
#include "viewer/ui_scale.h"
#include "viewer/viewer_texts.h"
#include "viewer/window_class_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kProgressClass = L"FolioViewerPrintProgress";
// Properties on the frame. kStateProp is 1 while a job runs, then 2 printed, 3 cancelled or 4
// failed. kAllowedProp is 1 or 2, never 0, because GetPropW gives NULL both for a zero value and
// for a missing property.
constexpr const wchar_t* kStateProp = L"FolioViewer.PrintState";
constexpr const wchar_t* kPagesDoneProp = L"FolioViewer.PrintPagesDone";
constexpr const wchar_t* kAllowedProp = L"FolioViewer.PrintAllowed";
// Posted by the PrintJob to the progress window: wParam PageStarted with the page in lParam, or
// Finished with the outcome.
constexpr UINT kJobMessage = WM_APP + 30;
constexpr int kCancelId = 1;

// The printer DC is the caller's to delete, or to hand to the job.
struct Answer {
    HDC printer = nullptr;
    PrintSelection selection;
};

// Wine's PrintDlgEx shows its PrintDlg and loses the range chosen there (Wine 8 returns
// neither PD_PAGENUMS nor the range): under Wine the viewer asks with PrintDlg itself.
bool underWine() {
    // GetModuleHandleW takes no reference, so nothing is freed. Wine's ntdll exports
    // wine_get_version and Windows' does not.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The print dialog's answers: PrintDlgEx (all, the current page, ranges; copies, collate),
// or the older PrintDlg (all or one range) where PrintDlgEx is missing or, under Wine,
// loses the range. Copies are printed by the job, not by the driver, so that every printer
// gets them alike.
std::optional<Answer> askPrinter(HWND owner, int pageCount, int currentPage) {
    Answer answer;
    answer.selection.currentPage = currentPage;
    // Starts as E_NOTIMPL so that under Wine, where PrintDlgExW is not called, the code takes the
    // PrintDlg path just as when PrintDlgEx is missing.
    HRESULT hr = E_NOTIMPL;
    // Zero-filled so that the trace below reads defined values even when no range was chosen;
    // nMaxPageRanges matches its 32 entries.
    PRINTPAGERANGE ranges[32] = {};
    PRINTDLGEXW ex{};
    ex.lStructSize = sizeof ex;
    ex.hwndOwner = owner;
    ex.Flags = PD_RETURNDC | PD_NOSELECTION | PD_ALLPAGES | PD_COLLATE;
    ex.nMaxPageRanges = 32;
    ex.lpPageRanges = ranges;
    ex.nMinPage = 1;
    ex.nMaxPage = static_cast<DWORD>(pageCount);
    ex.nCopies = 1;
    ex.nStartPage = START_PAGE_GENERAL;
    if (!underWine()) hr = PrintDlgExW(&ex);
    char line[160];
    std::snprintf(line, sizeof line, "print: PrintDlgEx %#lx, action %lu, flags %#lx, ranges %lu (%lu-%lu), copies %lu",
                  static_cast<unsigned long>(hr), ex.dwResultAction, ex.Flags, ex.nPageRanges, ranges[0].nFromPage,
                  ranges[0].nToPage, ex.nCopies);
    traceMark(line);
    // S_OK also covers Cancel and Apply, told apart by dwResultAction. Only the DC is kept, so the
    // devmode and devnames handles are freed either way.
    if (hr == S_OK) {
        if (ex.hDevMode) GlobalFree(ex.hDevMode);
        if (ex.hDevNames) GlobalFree(ex.hDevNames);
        if (ex.dwResultAction != PD_RESULT_PRINT) {
            if (ex.hDC) DeleteDC(ex.hDC);
            return std::nullopt;
        }
        answer.printer = ex.hDC;
        // With neither flag set, the selection keeps its default choice.
        if (ex.Flags & PD_CURRENTPAGE) answer.selection.choice = PageChoice::Current;
        else if (ex.Flags & PD_PAGENUMS) {
            answer.selection.choice = PageChoice::Ranges;
            for (DWORD i = 0; i < ex.nPageRanges; ++i)
                answer.selection.ranges.push_back({static_cast<int>(ex.lpPageRanges[i].nFromPage),
                                                   static_cast<int>(ex.lpPageRanges[i].nToPage)});
        }
        answer.selection.copies = static_cast<int>(ex.nCopies);
        answer.selection.collate = (ex.Flags & PD_COLLATE) != 0;
        // A print answer that came without a DC prints nothing.
        return answer.printer ? std::optional(answer) : std::nullopt;
    }
    // Only a missing PrintDlgEx falls back to PrintDlg; any other failure ends the command.
    if (hr != E_NOTIMPL) return std::nullopt;
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_ALLPAGES | PD_COLLATE;
    pd.nFromPage = 1;
    // PrintDlg's page numbers are WORDs: a 70000-page document offers pages 1 to 65535 only.
    pd.nToPage = static_cast<WORD>(std::min(pageCount, 0xFFFF));
    pd.nMinPage = 1;
    pd.nMaxPage = pd.nToPage;
    pd.nCopies = 1;
    BOOL ok = PrintDlgW(&pd);
    std::snprintf(line, sizeof line, "print: PrintDlg %d, flags %#lx, pages %u-%u, copies %u", ok, pd.Flags, pd.nFromPage,
                  pd.nToPage, pd.nCopies);
    traceMark(line);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (!ok || !pd.hDC) return std::nullopt;
    answer.printer = pd.hDC;
    if (pd.Flags & PD_PAGENUMS) {
        answer.selection.choice = PageChoice::Ranges;
        // PrintDlg gives at most one range, from nFromPage to nToPage.
        answer.selection.ranges.push_back({pd.nFromPage, pd.nToPage});
    }
    answer.selection.copies = pd.nCopies;
    answer.selection.collate = (pd.Flags & PD_COLLATE) != 0;
    return answer;
}

// The answers a test gives in place of the dialog (see the header); nothing when unset or
// not understood.
std::optional<Answer> givenAnswer(int pageCount, int currentPage) {
    // The expected form is "printer|pages|copies|collate", where pages is "all", "current" or
    // ranges for parsePageRanges. For example "Office|current|2|0" gives the current page, two
    // copies, uncollated, on the printer named Office.
    const wchar_t* given = _wgetenv(L"FOLIOVIEWER_PRINT");
    if (!given || !*given) return std::nullopt;
    std::string text = narrow(given);
    std::vector<std::string> parts;
    // Splits at every bar and keeps empty fields: when find gives npos, substr takes the rest and
    // the loop ends. So "a||1|1" makes four parts, the second empty.
    for (std::size_t start = 0;;) {
        std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (parts.size() != 4) return std::nullopt;
    Answer answer;
    answer.selection.currentPage = currentPage;
    if (parts[1] == "current") answer.selection.choice = PageChoice::Current;
    else if (parts[1] != "all") {
        auto ranges = parsePageRanges(parts[1], pageCount);
        if (!ranges) return std::nullopt;
        answer.selection.choice = PageChoice::Ranges;
        answer.selection.ranges = *ranges;
    }
    // atoi gives 0 for text that is not a number; nothing here checks the count.
    answer.selection.copies = std::atoi(parts[2].c_str());
    answer.selection.collate = parts[3] != "0";
    // The DC is made on the named printer through the spooler. If it fails, no answer is given, so
    // the caller falls back to the dialog.
    answer.printer = CreateDCW(L"WINSPOOL", widen(parts[0]).c_str(), nullptr, nullptr);
    if (!answer.printer) return std::nullopt;
    return answer;
}

}  // namespace

PrintCommand::PrintCommand(HWND frame, HWND toolbar, int& toolbarX, HFONT font, std::wstring documentName,
                           const WatermarkOptions& watermark, const std::vector<std::uint8_t>& watermarkImage)
    : frame_(frame), toolbar_(toolbar), font_(font), documentName_(std::move(documentName)), watermark_(watermark),
      watermarkImage_(watermarkImage) {
    // As wide as a short caption for now: the toolbar sizes its buttons once they are all there.
    const int width = 44;
    button_ = CreateWindowExW(0, L"BUTTON", text(Text::Print).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, toolbarX, 4, width, 26,
                              toolbar_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCmdPrint)), GetModuleHandleW(nullptr),
                              nullptr);
    SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    EnableWindow(button_, FALSE);  // until the document is open and allows it
    // Moves the next control's position past this button and a 4-pixel gap.
    toolbarX += width + 4;
}

PrintCommand::~PrintCommand() { stop(); }

void PrintCommand::opened(PdfRenderer& renderer, int pageCount, bool allowed) {
    renderer_ = &renderer;
    pageCount_ = pageCount;
    allowed_ = allowed;
    // The button is enabled only while printing is allowed and no job runs. The tooltips below are
    // made once, on the first call.
    EnableWindow(button_, allowed_ && !job_);
    SetPropW(frame_, kAllowedProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(allowed_ ? 1 : 2)));
    // The tip sits on the toolbar over the button's place: a disabled button gets no mouse
    // messages, and the reason must show just then. (comctl32 is loaded by the navigation.)
    if (!tips_) {
        tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!tips_) return;
        std::wstring tip = text(allowed_ ? Text::PrintTip : Text::PrintNotAllowed);
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = toolbar_;
        ti.uId = kCmdPrint;
        // The button's screen rectangle is mapped into toolbar client coordinates. Two points are
        // mapped, so the whole RECT moves.
        GetWindowRect(button_, &ti.rect);
        MapWindowPoints(nullptr, toolbar_, reinterpret_cast<POINT*>(&ti.rect), 2);
        ti.lpszText = tip.data();
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        // This second tool is keyed by the button's handle (TTF_IDISHWND), so it follows the
        // button without a rectangle.
        ti.hwnd = button_;  // and over the enabled button itself
        ti.uId = reinterpret_cast<UINT_PTR>(button_);
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// Only the toolbar tool's rectangle needs updating when the button is resized; the font is kept
// for the next progress window.
void PrintCommand::rescaled(HFONT font) {
    font_ = font;
    if (!tips_) return;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = toolbar_;
    ti.uId = kCmdPrint;
    GetWindowRect(button_, &ti.rect);
    MapWindowPoints(nullptr, toolbar_, reinterpret_cast<POINT*>(&ti.rect), 2);
    SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void PrintCommand::addToMenu(HMENU menu) const {
    std::wstring item = text(Text::Print) + L"...\tCtrl+P";
    // Greyed under the same condition that disables the button.
    AppendMenuW(menu, MF_STRING | (allowed_ && !job_ ? 0 : MF_GRAYED), kCmdPrint, item.c_str());
}

bool PrintCommand::command(int id, const PrintView& view) {
    if (id != kCmdPrint) return false;
    print(view);
    return true;
}

bool PrintCommand::preTranslate(const MSG& msg, const PrintView& view) {
    // GetKeyState is negative while Ctrl is held. Returning true takes the key so that it is not
    // translated further.
    if (msg.message != WM_KEYDOWN || msg.wParam != 'P' || GetKeyState(VK_CONTROL) >= 0) return false;
    print(view);
    return true;
}

void PrintCommand::print(const PrintView& view) {
    // One job at a time, and nothing before opened() has given a renderer.
    if (job_ || !renderer_) return;
    if (!allowed_) {
        MessageBoxW(frame_, text(Text::PrintNotAllowed).c_str(), text(Text::Print).c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // An answer from the environment is used first; the dialog is shown only when there is none.
    std::optional<Answer> answer = givenAnswer(pageCount_, view.currentPage);
    if (!answer) answer = askPrinter(frame_, pageCount_, view.currentPage);
    if (!answer) return;
    PrintRequest request;
    request.pages = pagesToPrint(answer->selection, pageCount_);
    request.documentName = documentName_;
    request.watermark = watermark_;
    request.watermarkImage = watermarkImage_;
    request.rotation = view.rotation;
    request.randomX = view.randomX;
    request.randomY = view.randomY;
    // No job takes the DC when no page is chosen, so it is deleted here.
    if (request.pages.empty()) {
        DeleteDC(answer->printer);
        return;
    }
    jobPages_ = static_cast<int>(request.pages.size());

    // The progress window, centred on the frame, until the job ends.
    registerPartClass(kProgressClass, progressProc);
    RECT frame{};
    GetWindowRect(frame_, &frame);
    const int dpi = windowDpi(frame_);
    // Sizes are given at 96 DPI and scaled to the frame's DPI.
    auto px = [dpi](int at96) { return scaleForDpi(at96, dpi); };
    const int w = px(320), h = px(130);
    progress_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, text(Text::Print).c_str(), WS_POPUP | WS_CAPTION,
                                (frame.left + frame.right - w) / 2, (frame.top + frame.bottom - h) / 2, w, h, frame_, nullptr,
                                GetModuleHandleW(nullptr), this);
    progressText_ = CreateWindowExW(0, L"STATIC", formattedText(Text::PrintPageOf, 1, jobPages_).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER,
                                    px(10), px(16), w - px(26), px(24), progress_, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND cancel = CreateWindowExW(0, L"BUTTON", text(Text::Cancel).c_str(), WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                                  (w - px(96)) / 2 - px(3), px(50), px(90), px(28), progress_, reinterpret_cast<HMENU>(kCancelId),
                                  GetModuleHandleW(nullptr), nullptr);
    for (HWND c : {progressText_, cancel}) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    ShowWindow(progress_, SW_SHOWNORMAL);
    EnableWindow(button_, FALSE);

    // The lambda captures the renderer pointer, not this. The job calls it from its own thread
    // with its own context and stop flag.
    PdfRenderer* renderer = renderer_;
    job_ = std::make_unique<PrintJob>(
        [renderer](fz_context* ctx, const std::atomic<bool>* stop) { return renderer->openAnother(ctx, stop); }, progress_,
        kJobMessage);
    // Pages done is reset and the state set to printing before the job starts.
    SetPropW(frame_, kPagesDoneProp, reinterpret_cast<HANDLE>(0));
    setState(1);
    // If the job cannot start, finished closes the progress window, re-enables the button and
    // reports the failure.
    if (!job_->start(answer->printer, std::move(request))) finished(PrintOutcome::Failed);
}

void PrintCommand::showProgress(int page) {
    if (progressText_) SetWindowTextW(progressText_, formattedText(Text::PrintPageOf, page, jobPages_).c_str());
}

void PrintCommand::finished(PrintOutcome outcome) {
    // Pages done is read while the job still exists.
    if (job_) SetPropW(frame_, kPagesDoneProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(job_->pagesDone())));
    job_.reset();  // the thread has ended: joined at once
    if (progress_) DestroyWindow(progress_);
    progress_ = progressText_ = nullptr;
    EnableWindow(button_, allowed_);
    // Maps the outcome to the state values: 2 printed, 3 cancelled, anything else 4.
    setState(outcome == PrintOutcome::Printed ? 2 : outcome == PrintOutcome::Cancelled ? 3 : 4);
    if (outcome == PrintOutcome::Failed)
        MessageBoxW(frame_, text(Text::PrintFailed).c_str(), text(Text::Print).c_str(), MB_OK | MB_ICONWARNING);
}

void PrintCommand::setState(int state) { SetPropW(frame_, kStateProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(state))); }

void PrintCommand::stop() {
    // The job is cancelled before it is destroyed. Unlike finished, this shows no message and
    // removes the frame's properties.
    if (job_) job_->cancel();
    job_.reset();
    if (progress_) DestroyWindow(progress_);
    progress_ = progressText_ = nullptr;
    // The frame may already be destroyed when the destructor runs.
    if (frame_ && IsWindow(frame_)) {
        RemovePropW(frame_, kStateProp);
        RemovePropW(frame_, kPagesDoneProp);
        RemovePropW(frame_, kAllowedProp);
    }
}

LRESULT CALLBACK PrintCommand::progressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE is the first message that carries lpCreateParams. Messages before it see a null
    // self, hence the checks below.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<PrintCommand*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case kJobMessage:
        if (!self) break;
        // lParam is the page for PageStarted and the outcome for Finished.
        if (wp == PrintJob::PageStarted) self->showProgress(static_cast<int>(lp));
        else if (wp == PrintJob::Finished) self->finished(static_cast<PrintOutcome>(lp));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == kCancelId && self && self->job_) {
            self->job_->cancel();
            // The Cancel button is disabled once pressed. The window stays up until the job posts
            // Finished.
            EnableWindow(reinterpret_cast<HWND>(lp), FALSE);
        }
        return 0;
    // Closing from the caption only cancels the job; finished destroys the window once the job
    // ends.
    case WM_CLOSE:
        if (self && self->job_) self->job_->cancel();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace folio::viewer
