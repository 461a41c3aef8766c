#pragma once
// The document window's toolbar: its buttons, as wide as their captions need in the reader's
// language, the zoom label, the page box with the page count, and their tooltips, all sized
// for the window's DPI. Its buttons' commands go to the frame as WM_COMMAND.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/viewer_texts.h"

namespace folio::viewer {

// Adds to the tooltip window `tips` the tip of `control`, a child of `owner`.
void addToolTip(HWND tips, HWND owner, HWND control, Text tip);

class Toolbar {
public:
    // Makes the (empty) toolbar on `frame`. Its controls come with addControls(), after the
    // first page is on screen (or the window has shown a moment): making them, and loading
    // the common controls they are drawn with, took a fifth of the time to the first page.
    Toolbar(HWND frame, HFONT font, int dpi);
    // The window's own buttons (Full screen only when `fullScreenButton`), the zoom label and
    // the page box; the buttons of other units follow from nextX() on, and arrange() gives
    // every control its place at the DPI once they are all there.
    void addControls(bool fullScreenButton);
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;
    ~Toolbar();

    HWND hwnd() const { return toolbar_; }
    HWND pageEdit() const { return pageEdit_; }
    // Where the next button goes: a unit that adds its own moves it past them.
    int& nextX() { return x_; }
    // A button at nextX(), its tooltip `tip` once addTips has run (Text::Count: none).
    HWND addButton(int id, const std::wstring& caption, Text tip = Text::Count);
    // The tooltips, once comctl32 is loaded (the start does without it).
    void addTips();

    int height() const;
    // Places every control of the bar left to right in the order they were added, each as
    // wide as its caption needs in the current font.
    void arrange();
    // The window moved to a monitor of another DPI: the new font, and the controls sized for it.
    void rescale(int dpi, HFONT font);
    // The bar across the window's width. Controls that do not fit are hidden, and a "»"
    // button at the right end lists the hidden buttons' commands in a menu.
    void layout(int width, bool shown);
    // The page in view (counted from 1) in the page box unless the reader is typing there,
    // the page count after it, the zoom in per cent.
    void showPosition(int page, int pageCount, float zoom);
    void showHistory(bool canGoBack, bool canGoForward);

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
    // Hides what passes `width` (the bar's) and shows "»" when anything is hidden.
    void fit(int width);
    void showMore();

    HWND toolbar_ = nullptr, pageEdit_ = nullptr, pageCount_ = nullptr, zoomLabel_ = nullptr, tips_ = nullptr;
    HWND more_ = nullptr;
    struct Placed {
        HWND control;
        int right;  // where arrange() put its right edge
    };
    std::vector<Placed> placed_;  // left to right, "»" not among them
    HFONT font_;
    int dpi_;
    int x_ = 4;
    std::vector<std::pair<HWND, Text>> tipped_;
};

}  // namespace folio::viewer
