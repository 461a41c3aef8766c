#pragma once
// Selecting and copying a page's text: a drag that starts on text selects (elsewhere the
// window pans), a double-click takes a word, Ctrl+A the page in view, Ctrl+C or the context
// menu's Copy puts the text on the clipboard. The chosen characters are highlighted line by
// line. The text of the pages in view is read by the navigation's worker; the document
// window owns one Selection and calls it from its mouse, key, menu and paint handlers.
#include <windows.h>

#include <map>
#include <set>

#include "viewer/navigation_win.h"
#include "viewer/text_selection.h"

namespace folio::viewer {

// Menu commands.
enum SelectionId : int {
    kCmdCopy = 130,
    kCmdSelectPage = 131,
};

class Selection {
public:
    explicit Selection(NavigationHost& host) : host_(host) {}

    // Once the worker runs (after the first view): the pages in view are read from then on.
    void start(NavigationWorker* worker);
    // Whether the document lets its text be copied (its permissions).
    void setCopyAllowed(bool allowed) { copyAllowed_ = allowed; }
    // The pages in view changed: the texts of those not known yet are asked for.
    void pagesInView();
    // The worker has read texts (its TextReady).
    void textsRead();

    // Whether there is text under the point (the cursor shows an I-beam there).
    bool overText(POINT canvas) const;
    // A press with the left button: true when it starts a selection (on text), which then
    // follows the mouse until release(); false when the press is not on text (the window
    // pans), and the old selection is then gone.
    bool press(POINT canvas);
    void drag(POINT canvas);
    void release() { selecting_ = false; }
    bool selecting() const { return selecting_; }
    // A double-click: the word under the point; false when there is no text there.
    bool selectWord(POINT canvas);
    // Ctrl+A: the whole text of a page.
    void selectPage(int page);
    void clear();
    bool hasSelection() const { return page_ >= 0 && anchor_ != caret_; }

    // Ctrl+C: the selection on the clipboard as Unicode text; false when there is none, the
    // document forbids copying, or the clipboard could not be had.
    bool copy();
    // Copy and Select page at the top of the context menu: Copy greyed, with the reason,
    // when the document forbids it.
    void addMenuItems(HMENU menu) const;
    // A menu command; false when it is not one of ours.
    bool command(int id);

    // After the pages: the highlight over the chosen characters.
    void paint(HDC dc);

private:
    // The page in view under the point (-1 when none) and the point on it in points.
    int pageAt(POINT canvas, float* x, float* y) const;
    void pointOn(int page, POINT canvas, float* x, float* y) const;
    void changed();

    NavigationHost& host_;
    NavigationWorker* worker_ = nullptr;
    bool copyAllowed_ = true;
    std::map<int, PageChars> texts_;  // pages in view and about them
    std::set<int> asked_;             // asked for, not read yet
    int page_ = -1;                   // the page of the selection
    std::size_t anchor_ = 0, caret_ = 0;  // where it started and where it ends now
    bool selecting_ = false;
};

}  // namespace folio::viewer
