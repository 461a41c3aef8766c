/*
 * Navigation adds the outline panel, the find bar and link following to the document window. A
 * NavigationWorker reads the outline, links and search hits through the renderer and reports by
 * posting kWorkerMessage to a message-only window, whose procedure hands the event to onWorker.
 * The panel and bar are made on first use, placed by layout() whenever the host lays out again
 * after navLayoutChanged, and matches are painted over the page area by paint(). A search asked
 * for before start() waits in pending_ and begins there.
 */
#include "viewer/navigation_win.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/handles.h"
#include "platform/text.h"
#include "viewer/dpi_win.h"
#include "viewer/outline_splitter_win.h"
#include "viewer/pdf_renderer_win.h"
#include "viewer/toolbar_win.h"
#include "viewer/ui_scale.h"
#include "viewer/viewer_texts.h"
#include "viewer/window_class_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kPanelClass = L"FolioViewerOutline";
constexpr const wchar_t* kFindBarClass = L"FolioViewerFindBar";
constexpr const wchar_t* kMessagesClass = L"FolioViewerNavigation";
// The worker posts this to the message-only window with the kind of event in wParam.
constexpr UINT kWorkerMessage = WM_APP + 20;
constexpr COLORREF kMatchColour = RGB(255, 226, 64);
constexpr COLORREF kCurrentColour = RGB(255, 140, 0);
// What the last paint showed, readable from outside with GetProp on the page area: the
// number of match boxes drawn, and 1 when the current match was among them.
constexpr const wchar_t* kHighlightsProp = L"FolioViewer.Highlights";
constexpr const wchar_t* kCurrentShownProp = L"FolioViewer.CurrentMatchShown";

// The Navigation of each part window sits in GWLP_USERDATA, set by attach at WM_NCCREATE from the
// create parameter; messages before that find null.
Navigation* self(HWND hwnd) { return reinterpret_cast<Navigation*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void attach(HWND hwnd, LPARAM lp) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
}

bool pressed(int key) { return GetKeyState(key) < 0; }

std::string windowTextUtf8(HWND hwnd) { return narrow(captionOf(hwnd)); }

// A printf form of the text table in the reader's language.
const char* form(Text id) { return textIn(readerLanguage(), id).data(); }

// The bounding box of all parts; no parts gives a default PointRect. Parts (10,10,20,20) and
// (30,5,40,15) give (10,5,40,20).
PointRect unite(const std::vector<PointRect>& parts) {
    PointRect r = parts.empty() ? PointRect{} : parts.front();
    for (const auto& p : parts) {
        r.x0 = std::min(r.x0, p.x0);
        r.y0 = std::min(r.y0, p.y0);
        r.x1 = std::max(r.x1, p.x1);
        r.y1 = std::max(r.y1, p.y1);
    }
    return r;
}

}  // namespace

// Buttons are made on the toolbar at `x`, 48 apart, and `x` is moved on for the caller: from 100
// the outline button stands at 100, find at 148, and `x` ends at 196.
Navigation::Navigation(NavigationHost& host, HWND frame, HWND toolbar, int& x, HFONT font)
    : host_(host), frame_(frame), toolbar_(toolbar), font_(font) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    auto button = [&](int id, Text caption) {
        // (the toolbar gives it its size once all its buttons are there)
        HWND h = CreateWindowExW(0, L"BUTTON", text(caption).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                 x, 4, 44, 26, toolbar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        x += 48;
        return h;
    };
    outlineButton_ = button(kCmdOutline, Text::OutlineButton);
    EnableWindow(outlineButton_, FALSE);  // until the document turns out to have an outline
    findButton_ = button(kCmdFind, Text::FindButton);
}

// The worker goes first, while the message window it posts to still exists.
Navigation::~Navigation() {
    worker_.reset();  // before the renderer whose context it shares
    messages_.reset();
}

void Navigation::stop() {
    if (worker_) worker_->stop();
}


// Done once for the process; false when comctl32 or its entry point is missing, and then the
// outline and the tooltips are left out.
bool Navigation::loadCommonControls() {
    // The tree and the tooltips come from comctl32, which the start does without.
    static bool loaded = [] {
        HMODULE dll = LoadLibraryW(L"comctl32.dll");
        auto init = dll ? reinterpret_cast<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(
                              reinterpret_cast<void*>(GetProcAddress(dll, "InitCommonControlsEx")))
                        : nullptr;
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
        return init && init(&icc);
    }();
    return loaded;
}

void Navigation::start(PdfRenderer& renderer) {
    // A second start does nothing.
    if (worker_) return;
    registerPartClass(kMessagesClass, messageProc);
    messages_.reset(
        CreateWindowExW(0, kMessagesClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this));
    worker_ = std::make_unique<NavigationWorker>(renderer, messages_.get(), kWorkerMessage);
    // Asks for the links of the pages on screen now.
    pagesInView();
    if (loadCommonControls()) {
        tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame_, nullptr, GetModuleHandleW(nullptr), nullptr);
        addToolTip(tips_, toolbar_, outlineButton_, Text::OutlineTip);
        addToolTip(tips_, toolbar_, findButton_, Text::FindTip);
    }
    // std::exchange empties pending_ before the search starts.
    if (!pending_.empty()) startSearch(std::exchange(pending_, {}));
}

// The bar takes its height off the bottom of `room`, the panel its width off the left, and what is
// left is returned for the page area; in full screen the panel hides but the bar may stay.
RECT Navigation::layout(RECT room, bool fullScreen) {
    const int dpi = host_.navDpi();
    auto s = [dpi](int pixels) { return scaleForDpi(pixels, dpi); };
    // Each part is placed before it shows: it never shows at the size it was made with.
    if (bar_) {
        if (barShown_) {
            const BarMetrics m = barMetrics(dpi);
            // Keeps bottom from rising above top when the room is lower than the bar.
            room.bottom = std::max(room.top, room.bottom - m.height);
            MoveWindow(bar_, room.left, room.bottom, room.right - room.left, m.height, TRUE);
            RECT r;
            GetClientRect(bar_, &r);
            // label, edit, previous, next, status ..., close at the right end
            int x = s(6);
            auto place = [&](int id, int width, bool edit = false) {
                MoveWindow(GetDlgItem(bar_, id), x, edit ? m.editTop : m.controlTop, width,
                           edit ? m.editHeight : m.controlHeight, TRUE);
                x += width + m.gap;
            };
            // Each as wide as its caption needs in the reader's language, at least `least96`.
            auto captionWidth = [&](int id) { return textWidth(font_, captionOf(GetDlgItem(bar_, id))); };
            auto button = [&](int id, int least96) { return buttonWidthFor(captionWidth(id), least96, dpi); };
            // Id 0 is the label, at least 44 pixels at 96 dpi.
            place(0, std::max(s(44), captionWidth(0) + s(4)));
            place(kFindEdit, s(200), true);
            place(kFindPrevious, button(kFindPrevious, 64));
            place(kFindNext, button(kFindNext, 64));
            int closeWidth = button(kFindClose, 56);
            // The status takes what is left before the close button, at least 40: with 600 pixels
            // of bar, `x` at 400 and close 56 wide, it gets 600 - 400 - 56 - 10 = 134.
            place(kFindStatus, std::max(s(40), static_cast<int>(r.right) - x - closeWidth - s(10)));
            place(kFindClose, closeWidth);
        }
        ShowWindow(bar_, barShown_ ? SW_SHOW : SW_HIDE);
    }
    if (panel_) {
        bool show = outlineShown_ && !fullScreen;
        if (show) {
            int width = splitter_->panelWidth(room.right - room.left, dpi);
            int height = room.bottom - room.top;
            MoveWindow(panel_, room.left, room.top, width, height, TRUE);
            // The edge that resizes the panel is the strip of the face beside the tree.
            MoveWindow(tree_, 0, 0, std::max(0, width - OutlineSplitter::stripWidth(dpi)), height, TRUE);
            InvalidateRect(tree_, nullptr, TRUE);
            splitter_->place(width, height);
            room.left += width;
        }
        ShowWindow(panel_, show ? SW_SHOW : SW_HIDE);
    }
    return room;
}

void Navigation::setFont(HFONT font) {
    font_ = font;  // (the toolbar gives its buttons theirs)
    // Every child of the bar gets the new font; the outline buttons on the toolbar do not.
    for (HWND c = bar_ ? GetWindow(bar_, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (tree_) SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

// ------------------------------------------------------------------ worker events

LRESULT CALLBACK Navigation::messageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    Navigation* n = self(hwnd);
    if (n && msg == kWorkerMessage) {
        n->onWorker(wp);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Navigation::onWorker(WPARAM event) {
    // Events that arrive after the worker is gone are dropped.
    if (!worker_) return;
    switch (event) {
    case NavigationWorker::OutlineReady:
        outline_ = worker_->outline();
        // The button is enabled and the panel shown only for an outline with entries.
        if (!outline_.empty()) {
            EnableWindow(outlineButton_, TRUE);
            showOutline();
        }
        break;
    case NavigationWorker::LinksReady:
        // Links arrive page by page; a page reported again replaces its earlier list.
        for (auto& [page, links] : worker_->takeLinks()) links_[page] = std::move(links);
        break;
    case NavigationWorker::SearchProgress: onSearchProgress(); break;
    case NavigationWorker::TextReady:
        if (textListener_) textListener_();
        break;
    }
}

// ------------------------------------------------------------------ outline

void Navigation::showOutline() {
    // The panel, tree and splitter are built once; later calls only show them.
    if (!panel_) {
        if (!loadCommonControls()) return;
        registerPartClass(kPanelClass, panelProc);
        HINSTANCE inst = GetModuleHandleW(nullptr);
        panel_ = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 200, 100, frame_, nullptr, inst, this);
        tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                                    TVS_FULLROWSELECT,
                                0, 0, 196, 100, panel_, reinterpret_cast<HMENU>(kOutlineTree), inst, nullptr);
        splitter_ = std::make_unique<OutlineSplitter>(panel_, [this] { host_.navLayoutChanged(); });
        SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // Collapsed below the first level: children are added to parents that stay closed.
        filling_ = true;
        SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
        std::vector<HTREEITEM> parents;
        for (std::size_t i = 0; i < outline_.size(); ++i) {
            const OutlineEntry& e = outline_[i];
            // An entry is at most one level deeper than the one before: levels 0, 1, 1, 0 give A,
            // two children of A, then a root; levels 0, 3 make the second a child of the first.
            std::size_t level = std::min(static_cast<std::size_t>(e.level), parents.size());
            parents.resize(level);
            std::wstring title = widen(e.title);
            // Control characters, such as line breaks in a title, become spaces.
            std::replace_if(title.begin(), title.end(), [](wchar_t c) { return c < 0x20; }, L' ');
            TVINSERTSTRUCTW ins{};
            ins.hParent = parents.empty() ? TVI_ROOT : parents.back();
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT | TVIF_PARAM;
            ins.item.pszText = title.data();
            // The index into outline_, read back by goToEntry.
            ins.item.lParam = static_cast<LPARAM>(i);
            auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
            parents.push_back(item);
        }
        SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
        filling_ = false;
    }
    outlineShown_ = true;
    host_.navLayoutChanged();
}

void Navigation::toggleOutline() {
    if (outline_.empty()) return;  // nothing to show: the panel stays hidden
    if (outlineShown_) {
        bool hadFocus = GetFocus() == tree_;
        outlineShown_ = false;
        host_.navLayoutChanged();
        // The focus goes back to the page area so the hidden tree does not keep the keyboard.
        if (hadFocus) SetFocus(host_.navCanvas());
    } else {
        showOutline();
    }
}

void Navigation::goToEntry(LPARAM index) {
    // A bad index or a target page outside the document is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= outline_.size()) return;
    const OutlineEntry& e = outline_[static_cast<std::size_t>(index)];
    if (e.page >= 0 && e.page < host_.navPageCount()) host_.navGoTo(e.page, e.x, e.y);
}

LRESULT CALLBACK Navigation::panelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    Navigation* n = self(hwnd);
    if (n && msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->hwndFrom == n->tree_ && !n->filling_) {
            // A change of selection, by mouse or keys, navigates; a click on the item already
            // selected changes nothing, so NM_CLICK handles it.
            if (hdr->code == TVN_SELCHANGEDW) {
                n->goToEntry(reinterpret_cast<NMTREEVIEWW*>(lp)->itemNew.lParam);
            } else if (hdr->code == NM_CLICK) {
                // A click on the entry already selected goes there again.
                TVHITTESTINFO hit{};
                GetCursorPos(&hit.pt);
                ScreenToClient(n->tree_, &hit.pt);
                auto item = reinterpret_cast<HTREEITEM>(SendMessageW(n->tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
                auto selected = reinterpret_cast<HTREEITEM>(SendMessageW(n->tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
                // TVHT_ONITEM leaves out clicks on the expand button or beside the item.
                if (item && item == selected && (hit.flags & TVHT_ONITEM)) {
                    TVITEMW ti{};
                    ti.mask = TVIF_PARAM;
                    ti.hItem = item;
                    SendMessageW(n->tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&ti));
                    n->goToEntry(ti.lParam);
                }
            }
        }
        // Every WM_NOTIFY is answered 0, handled or not.
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// ------------------------------------------------------------------ find

void Navigation::openFind() {
    if (!bar_) {
        registerPartClass(kFindBarClass, findBarProc);
        HINSTANCE inst = GetModuleHandleW(nullptr);
        bar_ = CreateWindowExW(0, kFindBarClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 400, 34, frame_, nullptr, inst, this);
        auto child = [&](const wchar_t* cls, const std::wstring& caption, DWORD style, int id, DWORD ex = 0) {
            // Made 10 by 10: layout() gives each its place and size.
            HWND h = CreateWindowExW(ex, cls, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, bar_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            return h;
        };
        child(L"STATIC", text(Text::FindLabel), SS_RIGHT | SS_CENTERIMAGE, 0);
        edit_ = child(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, kFindEdit, WS_EX_CLIENTEDGE);
        child(L"BUTTON", text(Text::FindPrevious), BS_PUSHBUTTON, kFindPrevious);
        child(L"BUTTON", text(Text::FindNext), BS_PUSHBUTTON, kFindNext);
        status_ = child(L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS, kFindStatus);
        child(L"BUTTON", text(Text::FindClose), BS_PUSHBUTTON, kFindClose);
    }
    barShown_ = true;
    host_.navLayoutChanged();
    SetFocus(edit_);
    // The old text is selected, so typing replaces it.
    SendMessageW(edit_, EM_SETSEL, 0, -1);
}

void Navigation::closeFind() {
    if (!barShown_) return;
    if (worker_) worker_->stopSearch();
    running_ = false;
    barShown_ = false;
    // The matches go with the bar.
    matches_.clear();
    searched_.clear();
    // Progress of the stopped search that still arrives fails the generation test in
    // onSearchProgress.
    ++generation_;
    host_.navLayoutChanged();
    SetFocus(host_.navCanvas());
    InvalidateRect(host_.navCanvas(), nullptr, FALSE);
}

LRESULT CALLBACK Navigation::findBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) attach(hwnd, lp);
    Navigation* n = self(hwnd);
    if (n && msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        switch (LOWORD(wp)) {
        case kFindPrevious: n->findNext(true); return 0;
        case kFindNext: n->findNext(false); return 0;
        case kFindClose: n->closeFind(); return 0;
        }
    }
    if (msg == WM_CTLCOLORSTATIC) {
        // Static labels draw on the bar's face colour.
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Navigation::findNext(bool backwards) {
    // F3 with the bar hidden opens it; with an empty field it stops there, with text left from
    // before it goes on to search.
    if (!barShown_) {
        openFind();
        if (GetWindowTextLengthW(edit_) == 0) return;
    }
    std::string needle = windowTextUtf8(edit_);
    // Spaces and tabs only count as nothing to find.
    if (needle.find_first_not_of(" \t") == std::string::npos) {
        SetFocus(edit_);
        return;
    }
    // New text, or a stopped search that found nothing, starts again; otherwise the step moves
    // among the matches already found.
    if (needle != searched_ || (stopped_ && matches_.count() == 0)) {
        startSearch(needle);
        return;
    }
    // The view moves only when there was a match to move to.
    if (backwards ? matches_.previous() : matches_.next()) revealCurrent();
    updateStatus();
}

void Navigation::startSearch(const std::string& needle) {
    searched_ = needle;
    matches_.clear();
    running_ = true;
    stopped_ = false;
    revealFirst_ = true;
    pagesDone_ = 0;
    // The host's page count stands until the worker reports its own.
    pageCount_ = host_.navPageCount();
    // A negative current page is read as the first.
    startPage_ = std::max(0, host_.navCurrentPage());
    if (!worker_) {
        pending_ = needle;  // searched as soon as the document is on screen
    } else {
        generation_ = worker_->search(needle, startPage_);
    }
    updateStatus();
    InvalidateRect(host_.navCanvas(), nullptr, FALSE);
}

void Navigation::onSearchProgress() {
    NavigationWorker::SearchState s = worker_->takeSearch();
    if (s.generation != generation_) return;  // an earlier search's last words
    for (auto& [page, hits] : s.newPages) matches_.addPage(page, std::move(hits));
    running_ = s.running;
    stopped_ = s.stopped;
    pagesDone_ = s.pagesDone;
    if (s.pageCount > 0) pageCount_ = s.pageCount;
    // The first match at or after the start page is revealed once; later progress leaves the view
    // where the reader has it.
    if (revealFirst_ && matches_.selectFirstFrom(startPage_)) {
        revealFirst_ = false;
        revealCurrent();
    }
    // Repaints only when new hits came in.
    if (!s.newPages.empty()) InvalidateRect(host_.navCanvas(), nullptr, FALSE);
    updateStatus();
}

void Navigation::revealCurrent() {
    if (const SearchHit* hit = matches_.current()) host_.navReveal(hit->page, unite(hit->parts));
    InvalidateRect(host_.navCanvas(), nullptr, FALSE);
}

void Navigation::updateStatus() {
    if (!status_) return;
    char line[160];
    // Always passes two ints; a form with one ignores the second.
    auto fmt = [&](Text id, int a, int b = 0) { std::snprintf(line, sizeof line, form(id), a, b); };
    if (running_) {
        if (matches_.hasCurrent()) fmt(Text::MatchesSoFar, matches_.count());
        else fmt(Text::Searching, std::min(pageCount_, pagesDone_ + 1), pageCount_);
    } else if (stopped_) {
        fmt(Text::SearchStopped, matches_.count());
    } else if (searched_.empty()) {
        line[0] = 0;
    } else if (matches_.count() == 0) {
        // Through "%s", so the text is not read as a form.
        std::snprintf(line, sizeof line, "%s", form(Text::NoMatches));
    } else {
        fmt(Text::MatchOf, matches_.currentNumber(), matches_.count());
    }
    if (running_ && matches_.hasCurrent()) {
        // While the search goes on: which match is shown, and how far it has come.
        char more[96];
        std::snprintf(more, sizeof more, form(Text::Searching), std::min(pageCount_, pagesDone_ + 1), pageCount_);
        // Appended after two spaces; snprintf cuts it at the end of `line`.
        std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), "  %s", more);
    }
    SetWindowTextW(status_, widen(line).c_str());
}

void Navigation::paint(HDC dc) {
    int drawn = 0;
    bool currentShown = false;
    if (barShown_ && matches_.count() > 0) {
        auto [first, last] = host_.navPagesInView();
        // Each box is a PatBlt with the host's raster operation and the selected brush.
        const DWORD rop = host_.navHighlightRop();
        const SearchHit* current = matches_.current();
        win::BrushHandle normal(CreateSolidBrush(kMatchColour)), strong(CreateSolidBrush(kCurrentColour));
        win::SelectScope brush(dc, normal.get());
        // A first page below zero means no page is in view.
        for (int page = first; first >= 0 && page <= last; ++page) {
            const auto* hits = matches_.onPage(page);
            if (!hits) continue;
            for (const SearchHit& hit : *hits) {
                // The current match is known by its address in matches_, not by its position.
                bool isCurrent = &hit == current;
                brush.select(isCurrent ? strong.get() : normal.get());
                for (const PointRect& p : hit.parts) {
                    RECT r = host_.navBoxOnCanvas(page, p);
                    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
                    ++drawn;
                    currentShown = currentShown || isCurrent;
                }
            }
        }
    }
    // Set on every paint, so they fall back to 0 when nothing is drawn.
    SetPropW(host_.navCanvas(), kHighlightsProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(drawn)));
    SetPropW(host_.navCanvas(), kCurrentShownProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(currentShown ? 1 : 0)));
}

// ------------------------------------------------------------------ links

void Navigation::pagesInView() {
    if (!worker_) return;
    auto [first, last] = host_.navPagesInView();
    // Nothing is asked for when no page is in view.
    if (first < 0) return;
    std::vector<int> pages;
    for (int i = first; i <= last; ++i) pages.push_back(i);
    worker_->wantLinks(pages);
}

const PageLink* Navigation::linkAtPoint(POINT p) const {
    auto [first, last] = host_.navPagesInView();
    // The first page in view whose rectangle holds the point decides; without links loaded for it
    // yet, there is none.
    for (int page = first; first >= 0 && page <= last; ++page) {
        RECT r = host_.navPageOnCanvas(page);
        if (!PtInRect(&r, p)) continue;
        auto it = links_.find(page);
        if (it == links_.end()) return nullptr;
        float x = 0, y = 0;
        host_.navPointAt(page, p, &x, &y);
        return linkAt(it->second, x, y);
    }
    return nullptr;
}

bool Navigation::overLink(POINT canvas) const {
    const PageLink* link = linkAtPoint(canvas);
    // A link whose action is Ignore does not count as one under the pointer.
    return link && linkAction(*link, host_.navPageCount()) != LinkAction::Ignore;
}

void Navigation::mouseDown(POINT canvas) { downAt_ = canvas; }

void Navigation::mouseUp(POINT canvas) {
    // A click, not the end of a drag: released where it was pressed.
    const int slop = clickSlop(host_.navDpi());
    // Released within clickSlop of the press, in both directions, counts as a click.
    bool click = std::abs(canvas.x - downAt_.x) <= slop && std::abs(canvas.y - downAt_.y) <= slop;
    // A release with no press recorded since is not taken for a click.
    downAt_ = POINT{-1000, -1000};
    if (!click) return;
    if (const PageLink* link = linkAtPoint(canvas)) follow(*link);
}

void Navigation::follow(const PageLink& link) {
    switch (linkAction(link, host_.navPageCount())) {
    case LinkAction::GoTo: host_.navGoTo(link.targetPage, link.targetX, link.targetY); break;
    case LinkAction::OpenOutside:
        // The URI goes to the shell to open with whatever handles it.
        ShellExecuteW(frame_, L"open", widen(link.uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case LinkAction::Ignore: break;
    }
}

// ------------------------------------------------------------------ commands and keys

bool Navigation::command(int id) {
    switch (id) {
    case kCmdOutline: toggleOutline(); return true;
    case kCmdFind: openFind(); return true;
    }
    return false;
}

bool Navigation::tabThroughBar(HWND from, bool backwards) {
    if (!barShown_) return false;
    // The bar's controls in the order they stand, then the pages, and round again.
    const HWND order[] = {edit_, GetDlgItem(bar_, kFindPrevious), GetDlgItem(bar_, kFindNext),
                          GetDlgItem(bar_, kFindClose), host_.navCanvas()};
    constexpr int n = static_cast<int>(std::size(order));
    auto at = std::find(std::begin(order), std::end(order), from);
    // A window outside this order leaves the Tab to normal handling.
    if (at == std::end(order)) return false;
    // Adding n - 1 modulo n steps back: Shift+Tab from the edit field (0) goes to the page area
    // (4), Tab from the page area to the edit field.
    HWND to = order[(static_cast<int>(at - std::begin(order)) + (backwards ? n - 1 : 1)) % n];
    // The focus shows on the buttons once the keyboard moves it.
    SendMessageW(frame_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(to);
    if (to == edit_) SendMessageW(edit_, EM_SETSEL, 0, -1);
    return true;
}

bool Navigation::preTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    bool ctrl = pressed(VK_CONTROL), shift = pressed(VK_SHIFT);
    switch (msg.wParam) {
    case VK_F9:
        toggleOutline();
        return true;
    case 'F':
        if (!ctrl) return false;
        openFind();
        return true;
    case VK_F3:
        findNext(shift);
        return true;
    case VK_TAB:
        // Ctrl+Tab is never taken here.
        return !ctrl && tabThroughBar(msg.hwnd, shift);
    case VK_RETURN:
        // Enter on one of the bar's buttons clicks it rather than searching.
        if (bar_ && msg.hwnd != edit_ && GetParent(msg.hwnd) == bar_) {
            SendMessageW(msg.hwnd, BM_CLICK, 0, 0);  // Enter presses the bar's button that has the focus
            return true;
        }
        if (!edit_ || msg.hwnd != edit_) return false;
        findNext(shift);
        return true;
    case VK_ESCAPE:
        // Esc stops a running search first, then closes the bar.
        if (running_) {
            if (worker_) worker_->stopSearch();
            pending_.clear();
            running_ = false;
            stopped_ = true;
            updateStatus();
            return true;
        }
        // Esc closes the bar only from the edit field; elsewhere it goes on to the document's
        // keys.
        if (edit_ && msg.hwnd == edit_) {
            closeFind();
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace folio::viewer
