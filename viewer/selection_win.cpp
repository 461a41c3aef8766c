#include "viewer/selection_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/handles.h"
#include "viewer/navigation_worker_win.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer {

namespace {

// Light blue, drawn as "page AND colour": the white page takes the colour, the dark text
// stays dark, as a reader's selection looks everywhere.
constexpr COLORREF kSelectionColour = RGB(153, 201, 255);
// Pages beyond those in view whose texts are kept.
constexpr int kTextsAround = 2;
// What the last paint and the texts read show, readable from outside with GetProp on the
// page area: the number of selection boxes drawn, and one more than the number of pages whose
// text is known (0 before any).
constexpr const wchar_t* kSelectionBoxesProp = L"FolioViewer.SelectionBoxes";
constexpr const wchar_t* kTextPagesProp = L"FolioViewer.TextPages";

}  // namespace

void Selection::start(NavigationWorker* worker) {
    worker_ = worker;
    pagesInView();
}

void Selection::pagesInView() {
    auto [first, last] = host_.navPagesInView();
    if (first < 0) return;
    // Texts far from the view go (a long document read through would keep them all).
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->first != page_ && (it->first < first - kTextsAround || it->first > last + kTextsAround)) it = texts_.erase(it);
        else ++it;
    }
    if (!worker_) return;
    std::vector<int> wanted;
    for (int p = first; p <= last; ++p)
        if (!texts_.count(p) && asked_.insert(p).second) wanted.push_back(p);
    if (!wanted.empty()) worker_->wantText(wanted);
}

void Selection::textsRead() {
    if (!worker_) return;
    for (auto& [page, chars] : worker_->takeTexts()) {
        asked_.erase(page);
        texts_[page] = std::move(chars);
    }
    SetPropW(host_.navCanvas(), kTextPagesProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(texts_.size() + 1)));
}

void Selection::pointOn(int page, POINT canvas, float* x, float* y) const {
    host_.navPointAt(page, canvas, x, y);
}

int Selection::pageAt(POINT canvas, float* x, float* y) const {
    auto [first, last] = host_.navPagesInView();
    for (int p = first; first >= 0 && p <= last; ++p) {
        RECT r = host_.navPageOnCanvas(p);
        if (PtInRect(&r, canvas)) {
            pointOn(p, canvas, x, y);
            return p;
        }
    }
    return -1;
}

bool Selection::overText(POINT canvas) const {
    float x, y;
    int page = pageAt(canvas, &x, &y);
    auto it = texts_.find(page);
    return it != texts_.end() && charAt(it->second, x, y).has_value();
}

bool Selection::press(POINT canvas) {
    float x, y;
    int page = pageAt(canvas, &x, &y);
    auto it = texts_.find(page);
    if (it == texts_.end() || !charAt(it->second, x, y)) {
        clear();
        return false;
    }
    page_ = page;
    anchor_ = caret_ = positionAt(it->second, x, y);
    selecting_ = true;
    changed();
    return true;
}

void Selection::drag(POINT canvas) {
    if (!selecting_ || !texts_.count(page_)) return;
    // The selection stays on its page: beyond it, the mouse reaches the page's start or end.
    float x, y;
    pointOn(page_, canvas, &x, &y);
    std::size_t caret = positionAt(texts_[page_], x, y);
    if (caret == caret_) return;
    caret_ = caret;
    changed();
}

bool Selection::selectWord(POINT canvas) {
    float x, y;
    int page = pageAt(canvas, &x, &y);
    auto it = texts_.find(page);
    if (it == texts_.end()) return false;
    auto at = charAt(it->second, x, y);
    if (!at) return false;
    auto [first, last] = wordAt(it->second, *at);
    page_ = page;
    anchor_ = first;
    caret_ = last;
    selecting_ = false;
    changed();
    return true;
}

void Selection::selectPage(int page) {
    auto it = texts_.find(page);
    if (it == texts_.end()) return;
    page_ = page;
    anchor_ = 0;
    caret_ = it->second.chars.size();
    selecting_ = false;
    changed();
}

void Selection::clear() {
    bool had = page_ >= 0;
    page_ = -1;
    anchor_ = caret_ = 0;
    selecting_ = false;
    if (had) changed();
}

void Selection::changed() { InvalidateRect(host_.navCanvas(), nullptr, FALSE); }

bool Selection::copy() {
    if (!hasSelection() || !copyAllowed_) return false;
    std::u16string text = selectionText(texts_[page_], std::min(anchor_, caret_), std::max(anchor_, caret_));
    if (text.empty()) return false;
    HWND owner = host_.navCanvas();
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    bool done = false;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t))) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            GlobalUnlock(memory);
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!done) GlobalFree(memory);  // the clipboard owns it only when it took it
    }
    CloseClipboard();
    return done;
}

void Selection::addMenuItems(HMENU menu) const {
    if (copyAllowed_)
        AppendMenuW(menu, MF_STRING | (hasSelection() ? 0 : MF_GRAYED), kCmdCopy, (text(Text::Copy) + L"\tCtrl+C").c_str());
    else
        AppendMenuW(menu, MF_STRING | MF_GRAYED, kCmdCopy, text(Text::CopyForbidden).c_str());
    AppendMenuW(menu, MF_STRING, kCmdSelectPage, (text(Text::SelectAll) + L"\tCtrl+A").c_str());
}

bool Selection::command(int id) {
    switch (id) {
    case kCmdCopy:
        if (!copy()) MessageBeep(MB_OK);
        return true;
    case kCmdSelectPage: selectPage(host_.navCurrentPage()); return true;
    default: return false;
    }
}

void Selection::paint(HDC dc) {
    int drawn = 0;
    auto it = texts_.find(page_);
    auto [first, last] = host_.navPagesInView();
    if (hasSelection() && it != texts_.end() && first >= 0 && page_ >= first && page_ <= last) {
        win::BrushHandle brush(CreateSolidBrush(kSelectionColour));
        win::SelectScope selected(dc, brush.get());
        for (const PointRect& p : selectionBoxes(it->second, std::min(anchor_, caret_), std::max(anchor_, caret_))) {
            RECT r = host_.navBoxOnCanvas(page_, p);
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, host_.navHighlightRop());
            ++drawn;
        }
    }
    SetPropW(host_.navCanvas(), kSelectionBoxesProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(drawn)));
}

}  // namespace folio::viewer
