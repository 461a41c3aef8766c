/*
 * Implements the concrete controls on top of Control. Each create() fills CreateParams with a
 * common-control or own class and styles taken from its arguments, calls createWindow, and then
 * sets any state that needs the window. Notifications the parent receives come back through the
 * onCommand, onNotify, onCtlColor and onDrawItem overrides and become std::function callbacks;
 * windowProc overrides handle messages sent to the control's own window. The page control places
 * its tab sheets itself through managedChildRect. The list view can keep its rows in rows_ and
 * serve them to a virtual list.
 */
#include "forms/controls.h"

#include <algorithm>

#include <shellapi.h>

#include "forms/dpi.h"

namespace forms {

namespace {

// Static text on our containers: the container's face colour behind it.
HBRUSH faceBackground(HDC dc, COLORREF text = CLR_INVALID) {
    // GetSysColorBrush returns a shared system brush, so nothing has to free it.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // CLR_INVALID leaves the text colour as it is.
    if (text != CLR_INVALID) SetTextColor(dc, text);
    return GetSysColorBrush(COLOR_BTNFACE);
}

// Converts physical pixels back to design pixels, rounding up so the result scales back to at
// least the measured size. If kDesignDpi is 96 and the DPI is 144, 31 pixels give (2976 + 143) /
// 144 = 21, where plain division gives 20.
int unscaleUp(int value, int dpi) { return (value * kDesignDpi + dpi - 1) / dpi; }

}  // namespace

// ---------------------------------------------------------------- Label

void Label::create(Control& parent, const LabelCreateArgs& args) {
    autoSize_ = args.autoSize;
    handCursor_ = args.handCursor;
    CreateParams p;
    p.parent = &parent;
    p.className = WC_STATICW;
    p.text = args.caption;
    // SS_NOTIFY makes the static send STN_CLICKED, which onCommand turns into onClick; SS_NOPREFIX
    // shows an ampersand as written.
    p.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_NOTIFY;
    p.bounds = args.bounds;
    createWindow(p);
    if (args.font) {
        // The font's colour is kept for onCtlColor, which applies it to the DC each time the label
        // is painted.
        color_ = args.font->color;
        Control::setFont(*args.font);
    }
    // Fitting runs after the font is set, so it measures with the font that will draw the text.
    if (autoSize_) fitText();
}

void Label::fitText() {
    if (!hwnd()) return;
    std::wstring caption = wide(text());
    WindowDC dc(hwnd());
    SelectScope font(dc.get(), effectiveFont() ? static_cast<HGDIOBJ>(effectiveFont()) : GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    // An empty caption would measure to nothing; giving it one line's height keeps the label from
    // collapsing.
    if (caption.empty()) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc.get(), &tm);
        r.bottom = tm.tmHeight;
    } else {
        // DT_CALCRECT only measures: r grows from zero to the size of the text, with lines ending
        // only at line breaks.
        DrawTextW(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    }
    int d = dpi();
    Rect b = bounds();
    b.width = unscaleUp(r.right - r.left, d);
    b.height = unscaleUp(r.bottom - r.top, d);
    // Only the size changes; the label keeps its left and top.
    Control::setBounds(b);
}

void Label::setText(std::string_view text) {
    Control::setText(text);
    if (autoSize_) fitText();
    // The whole label is redrawn, including parts the new caption no longer covers.
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::setWidth(int width) {
    // A width given by the program holds until the caption changes again.
    Control::setWidth(width);
}

void Label::applyDpi() {
    Control::applyDpi();
    if (autoSize_) fitText();
}

LRESULT Label::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A label with handCursor_ shows the hand; returning TRUE stops the parent from setting the
    // cursor again.
    if (msg == WM_SETCURSOR && handCursor_) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return Control::windowProc(msg, wp, lp);
}

bool Label::onCommand(WORD code) {
    if (code != STN_CLICKED) return false;
    if (onClick) onClick();
    return true;
}

// Static text gets the face colour behind it, and the label's own text colour when one was given.
HBRUSH Label::onCtlColor(HDC dc, UINT) { return faceBackground(dc, color_); }

// ---------------------------------------------------------------- Button

void Button::create(Control& parent, const ButtonCreateArgs& args) {
    modalResult = args.modalResult;
    CreateParams p;
    p.parent = &parent;
    p.className = WC_BUTTONW;
    p.text = args.caption;
    p.style = WS_VISIBLE | WS_TABSTOP | (args.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
              (args.enabled ? 0 : WS_DISABLED);
    p.bounds = args.bounds;
    createWindow(p);
    if (args.isDefault && form()) form()->setDefaultButton(this);
}

void Button::click() {
    // mrNone leaves the form's modal result unchanged; any other value is set on the form before
    // onClick runs.
    if (modalResult != mrNone && form()) form()->setModalResult(modalResult);
    if (onClick) onClick();
}

bool Button::onCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    // A click made with the keyboard also arrives as BN_CLICKED.
    click();
    return true;
}

// ---------------------------------------------------------------- CheckBox, RadioButton

void CheckButton::createButton(Control& parent, const CheckButtonCreateArgs& args, DWORD kind) {
    CreateParams p;
    p.parent = &parent;
    p.className = WC_BUTTONW;
    p.text = args.caption;
    // kind is the button style that makes the button a check box or a radio button.
    p.style = WS_VISIBLE | WS_TABSTOP | kind | (args.enabled ? 0 : WS_DISABLED);
    p.bounds = args.bounds;
    createWindow(p);
}

// An indeterminate state reads as unchecked, since only BST_CHECKED counts.
bool CheckButton::checked() const { return SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void CheckButton::setCheck(bool checked) { SendMessageW(hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }
HBRUSH CheckButton::onCtlColor(HDC dc, UINT) { return faceBackground(dc); }

void CheckBox::create(Control& parent, const CheckBoxCreateArgs& args) {
    createButton(parent, args, BS_AUTOCHECKBOX);
    setChecked(args.checked);
}

bool CheckBox::onCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    if (onClick) onClick();
    return true;
}

void RadioButton::create(Control& parent, const RadioButtonCreateArgs& args) {
    // Not an automatic radio button: the system's automatic ones clear every radio button of
    // the dialog group, which reaches into nested panels (a panel of position modes inside
    // the panel of watermark kinds would lose its choice). The click is handled below.
    createButton(parent, args, BS_RADIOBUTTON);
    // Buttons start unchecked, so only checking needs the call, which also unchecks the other
    // radio buttons of the parent.
    if (args.checked) setChecked(true);
}

void RadioButton::setChecked(bool checked) {
    if (checked && parent()) {
        // Checking one button unchecks the others of its parent, as a click does.
        for (HWND w = GetWindow(parent()->hwnd(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == hwnd()) continue;
            if (auto* other = dynamic_cast<RadioButton*>(Control::fromHandle(w))) other->setCheck(false);
        }
    }
    setCheck(checked);
}

bool RadioButton::onCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    // A click, Space or the focus moved here by the arrow keys: this one of its parent's
    // buttons is chosen.
    setChecked(true);
    if (onClick) onClick();
    return true;
}

// ---------------------------------------------------------------- Edit, Memo

void Edit::createEdit(Control& parent, const std::string& text, const Rect& bounds, DWORD style, bool border,
                      COLORREF color) {
    color_ = color;
    // A colour gets a brush of its own, kept for onCtlColor; CLR_INVALID keeps the system colours.
    if (color_ != CLR_INVALID) brush_.reset(CreateSolidBrush(color_));
    CreateParams p;
    p.parent = &parent;
    p.className = WC_EDITW;
    p.text = text;
    p.style = WS_VISIBLE | WS_TABSTOP | style;
    // The border is the sunken client edge.
    p.exStyle = border ? WS_EX_CLIENTEDGE : 0;
    p.bounds = bounds;
    createWindow(p);
}

void Edit::create(Control& parent, const EditCreateArgs& args) {
    createEdit(parent, args.text, args.bounds,
               ES_AUTOHSCROLL | (args.readOnly ? ES_READONLY : 0) | (args.password ? ES_PASSWORD : 0), args.border,
               args.color);
}

// The style bit is read directly; EM_SETREADONLY updates the same bit.
bool Edit::readOnly() const { return (GetWindowLongW(hwnd(), GWL_STYLE) & ES_READONLY) != 0; }
void Edit::setReadOnly(bool readOnly) { SendMessageW(hwnd(), EM_SETREADONLY, readOnly, 0); }

bool Edit::onCommand(WORD code) {
    // Losing focus is reported as onExit, and the notification is consumed whether or not a
    // handler is set.
    if (code == EN_KILLFOCUS) {
        if (onExit) onExit();
        return true;
    }
    if (code != EN_CHANGE) return false;
    if (onChange) onChange();
    return true;
}

LRESULT Edit::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR && onKeyPress) {
        // The handler may change key: if it leaves 0, the keystroke is swallowed; any other value
        // goes on to the edit in place of the typed character.
        wchar_t key = static_cast<wchar_t>(wp);
        onKeyPress(key);
        if (key == 0) return 0;
        wp = key;
    }
    if (msg == WM_LBUTTONDBLCLK && onDblClick) {
        // The edit's own double-click handling, which selects a word, runs first, so onDblClick
        // sees the selection it made.
        LRESULT r = Control::windowProc(msg, wp, lp);
        onDblClick();
        return r;
    }
    return Control::windowProc(msg, wp, lp);
}

HBRUSH Edit::onCtlColor(HDC dc, UINT) {
    // Returning null lets the parent's default colours apply.
    if (color_ == CLR_INVALID) return nullptr;
    // Only the background is changed; the text keeps its colour.
    SetBkColor(dc, color_);
    return brush_.get();
}

void Memo::create(Control& parent, const MemoCreateArgs& args) {
    // ES_WANTRETURN makes Enter start a new line instead of going to the dialog's default button.
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | (args.readOnly ? ES_READONLY : 0);
    // Without ES_AUTOHSCROLL a multiline edit wraps lines at its right edge; with it, long lines
    // scroll sideways.
    if (!args.wordWrap) style |= ES_AUTOHSCROLL;
    if (args.scrollBars == ScrollBars::Vertical || args.scrollBars == ScrollBars::Both) style |= WS_VSCROLL;
    if (args.scrollBars == ScrollBars::Horizontal || args.scrollBars == ScrollBars::Both) style |= WS_HSCROLL;
    createEdit(parent, args.text, args.bounds, style, args.border, args.color);
}

// Splits on CR LF, a lone CR or a lone LF, each of which ends a line. Example: "a\r\nb\n" gives
// "a" and "b", while "a\r\n\r\n" gives "a" and an empty line.
std::vector<std::string> Memo::lines() const {
    std::vector<std::string> out;
    std::string all = text();
    std::string line;
    for (size_t i = 0; i < all.size(); ++i) {
        char c = all[i];
        if (c == '\r' || c == '\n') {
            out.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // Text after the last line break counts as a line; an empty remainder does not.
    if (!line.empty()) out.push_back(line);
    return out;
}

void Memo::setLines(const std::vector<std::string>& lines) {
    std::string all;
    // Every line, the last included, ends in CR LF, so lines() reads the same list back.
    for (const auto& line : lines) all += line + "\r\n";
    setText(all);
}

// ---------------------------------------------------------------- GroupBox, Panel

void GroupBox::create(Control& parent, const GroupBoxCreateArgs& args) {
    CreateParams p;
    p.parent = &parent;
    p.className = WC_BUTTONW;
    p.text = args.caption;
    p.style = WS_VISIBLE | BS_GROUPBOX | WS_CLIPSIBLINGS;
    // WS_EX_CONTROLPARENT lets Tab and arrow-key navigation move into the group's children.
    p.exStyle = WS_EX_CONTROLPARENT;
    p.bounds = args.bounds;
    createWindow(p);
}

HBRUSH GroupBox::onCtlColor(HDC dc, UINT) { return faceBackground(dc); }

LRESULT GroupBox::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A group box holds controls: it must not claim the mouse over them.
    if (msg == WM_NCHITTEST) return HTCLIENT;
    // The button class paints only the frame and the caption; the inside is ours to fill,
    // since the page around the group does not paint under its children.
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd(), &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    return Control::windowProc(msg, wp, lp);
}

void Panel::createPanel(Control& parent, const Rect& bounds, DWORD style) {
    // The class is registered on first use; later calls find it and return.
    registerOwnClass(L"FolioPanel", 0, nullptr);
    CreateParams p;
    p.parent = &parent;
    p.className = L"FolioPanel";
    // WS_CLIPSIBLINGS stops overlapping siblings, such as tab sheets stacked in one page control,
    // from painting over each other.
    p.style = style | WS_CLIPSIBLINGS;
    p.exStyle = WS_EX_CONTROLPARENT;
    p.bounds = bounds;
    createWindow(p);
}

void Panel::create(Control& parent, const PanelCreateArgs& args) {
    outer_ = args.bevelOuter;
    inner_ = args.bevelInner;
    createPanel(parent, args.bounds, WS_VISIBLE);
}

LRESULT Panel::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Without a bevel, the default handling paints the class's face-colour background.
    if (msg == WM_PAINT && (outer_ != Bevel::None || inner_ != Bevel::None)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        RECT r;
        GetClientRect(hwnd(), &r);
        if (outer_ != Bevel::None) {
            // BF_ADJUST shrinks r inside the outer edge, so the inner edge is drawn within it.
            DrawEdge(dc, &r, outer_ == Bevel::Raised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        }
        if (inner_ != Bevel::None) {
            DrawEdge(dc, &r, inner_ == Bevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
        }
        EndPaint(hwnd(), &ps);
        return 0;
    }
    return Control::windowProc(msg, wp, lp);
}

// ---------------------------------------------------------------- PageControl, TabSheet

void TabSheet::create(PageControl& pageControl, const std::string& caption) {
    pageControl_ = &pageControl;
    // A sheet is created hidden and with empty bounds; it is not yet among the pages, so addPage
    // places it and shows it if it is selected.
    createPanel(pageControl, Rect{}, WS_CLIPCHILDREN);
    pageControl.addPage(*this, caption);
}

int TabSheet::pageIndex() const {
    if (!pageControl_) return -1;
    // Searches the page control's pages in order; -1 when the sheet is not among them.
    for (int i = 0; i < pageControl_->pageCount(); ++i)
        if (pageControl_->page(i) == this) return i;
    return -1;
}

void PageControl::create(Control& parent, const PageControlCreateArgs& args) {
    alignClient_ = args.alignClient;
    CreateParams p;
    p.parent = &parent;
    p.className = WC_TABCONTROLW;
    p.style = WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    p.exStyle = WS_EX_CONTROLPARENT;
    p.bounds = args.bounds;
    createWindow(p);
}

RECT PageControl::physicalBounds() const {
    // With alignClient the control fills its parent's whole client area and ignores its bounds.
    if (alignClient_ && parent()) {
        RECT r;
        GetClientRect(parent()->hwnd(), &r);
        return r;
    }
    return Control::physicalBounds();
}

bool PageControl::managedChildRect(const Control* child, RECT& rect) const {
    // Only tab sheets are placed here; any other child keeps its own bounds.
    if (std::find(pages_.begin(), pages_.end(), child) == pages_.end()) return false;
    GetClientRect(hwnd(), &rect);
    // TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the display area beside the tabs.
    SendMessageW(hwnd(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    return true;
}

TabSheet* PageControl::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

// -1 when no tab is selected, as with no tabs.
int PageControl::activePageIndex() const { return static_cast<int>(SendMessageW(hwnd(), TCM_GETCURSEL, 0, 0)); }
TabSheet* PageControl::activePage() const { return page(activePageIndex()); }

void PageControl::addPage(TabSheet& page, const std::string& caption) {
    std::wstring text = wide(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // Inserting at pages_.size() keeps each tab's position equal to its index in pages_.
    SendMessageW(hwnd(), TCM_INSERTITEMW, static_cast<WPARAM>(pages_.size()), reinterpret_cast<LPARAM>(&item));
    pages_.push_back(&page);
    // The first page added becomes the selected one.
    if (activePageIndex() < 0) SendMessageW(hwnd(), TCM_SETCURSEL, 0, 0);
    layoutPages();
    showActive();
}

void PageControl::setActivePage(TabSheet& page) {
    int index = page.pageIndex();
    if (index < 0) return;
    SendMessageW(hwnd(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    showActive();
}

void PageControl::layoutPages() {
    for (TabSheet* p : pages_) {
        RECT r;
        managedChildRect(p, r);
        SetWindowPos(p->hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void PageControl::showActive() {
    TabSheet* active = activePage();
    // Show the new page before hiding the old one, so that nothing flickers through.
    if (active) {
        // HWND_TOP raises the page above its hidden siblings.
        SetWindowPos(active->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        active->setVisible(true);
    }
    for (TabSheet* p : pages_)
        if (p != active) p->setVisible(false);
}

bool PageControl::onNotify(NMHDR* header, LRESULT& result) {
    if (header->code == TCN_SELCHANGE) {
        showActive();
        // onChange runs after the newly selected page is shown.
        if (onChange) onChange();
        result = 0;
        return true;
    }
    return false;
}

LRESULT PageControl::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The tab control handles the resize first; the pages then follow its new client area.
    LRESULT r = Control::windowProc(msg, wp, lp);
    if (msg == WM_SIZE) layoutPages();
    return r;
}

// ---------------------------------------------------------------- ListView

void ListView::create(Control& parent, const ListViewCreateArgs& args) {
    CreateParams p;
    p.parent = &parent;
    p.className = WC_LISTVIEWW;
    // LVS_OWNERDATA makes a virtual list: the control stores no text and asks for it through
    // LVN_GETDISPINFOW, which is answered from rows_.
    p.style = WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | (args.multiSelect ? 0 : LVS_SINGLESEL) |
              (args.ownerData ? LVS_OWNERDATA : 0);
    p.exStyle = WS_EX_CLIENTEDGE | (args.acceptFiles ? WS_EX_ACCEPTFILES : 0);
    ownerData_ = args.ownerData;
    p.bounds = args.bounds;
    createWindow(p);
    DWORD extended = (args.gridLines ? LVS_EX_GRIDLINES : 0) | (args.rowSelect ? LVS_EX_FULLROWSELECT : 0);
    // The mask in wParam limits the change to these flags.
    if (extended) SendMessageW(hwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    for (const auto& c : args.columns) addColumn(c);
}

void ListView::addColumn(const ListColumn& column) {
    // The column is kept in design pixels so applyDpi and the fixed-width check can rescale it.
    columns_.push_back(column);
    std::wstring text = wide(column.caption);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = text.data();
    c.cx = scale(column.width, dpi());
    // The new column goes after the existing ones.
    SendMessageW(hwnd(), LVM_INSERTCOLUMNW, columns_.size() - 1, reinterpret_cast<LPARAM>(&c));
}

void ListView::applyDpi() {
    Control::applyDpi();
    for (size_t i = 0; i < columns_.size(); ++i)
        SendMessageW(hwnd(), LVM_SETCOLUMNWIDTH, i, MAKELPARAM(scale(columns_[i].width, dpi()), 0));
}

void ListView::showRowCount() {
    // Nothing is sent when the control already shows as many rows as rows_ holds, which avoids a
    // needless refresh.
    if (static_cast<std::size_t>(SendMessageW(hwnd(), LVM_GETITEMCOUNT, 0, 0)) == rows_.size()) return;
    // Rows only ever join at the end here (deletions go through the control itself): only
    // those that come into view need painting, not the whole list.
    SendMessageW(hwnd(), LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
}

void ListView::holdRows(bool hold) {
    held_ = hold;
    // Releasing the hold tells the control, in one step, about every row added in the meantime.
    if (!hold && ownerData_) showRowCount();
}

int ListView::addItem(const std::string& text) {
    if (ownerData_) {
        rows_.push_back(text);
        // While rows are held, they gather in rows_; itemCount already counts them, but the
        // control's own count lags until holdRows(false).
        if (!held_) showRowCount();
        return static_cast<int>(rows_.size()) - 1;
    }
    std::wstring w = wide(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // The new row goes at the end of the list.
    item.iItem = itemCount();
    item.pszText = w.data();
    // The result is the new row's index, or -1 on failure.
    return static_cast<int>(SendMessageW(hwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int ListView::itemCount() const {
    if (ownerData_) return static_cast<int>(rows_.size());
    return static_cast<int>(SendMessageW(hwnd(), LVM_GETITEMCOUNT, 0, 0));
}

std::string ListView::itemText(int index, int column) const {
    if (ownerData_) {
        // A virtual list has text only in its first column; other columns and indexes out of range
        // read as empty.
        if (column != 0 || index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return {};
        return rows_[static_cast<std::size_t>(index)];
    }
    // The buffer doubles until the text fits with room to spare, since a length of size - 1 may
    // mean it was cut off. For example, 1500 characters fill 1023 of 1024, so the buffer grows to
    // 2048 and the next read returns all 1500.
    std::wstring buffer(1024, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        int n = static_cast<int>(SendMessageW(hwnd(), LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item)));
        if (n < static_cast<int>(buffer.size()) - 1) {
            buffer.resize(static_cast<size_t>(n));
            return utf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void ListView::deleteItem(int index) {
    if (ownerData_) {
        if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return;
        showRowCount();
        rows_.erase(rows_.begin() + index);
    }
    // For a virtual list the control shifts the selection and lowers its count itself.
    SendMessageW(hwnd(), LVM_DELETEITEM, index, 0);
}

void ListView::clear() {
    // Only a virtual list ever adds to rows_; for a normal list it is already empty.
    rows_.clear();
    SendMessageW(hwnd(), LVM_DELETEALLITEMS, 0, 0);
}

int ListView::selectedIndex() const {
    if (GetWindowLongW(hwnd(), GWL_STYLE) & LVS_SINGLESEL) {
        // The selected row of a one-row list is the focused one and comes at once; looking
        // for a selected row goes through the rows one by one, which a hundred thousand
        // rows make slow.
        const int focused =
            static_cast<int>(SendMessageW(hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED | LVNI_SELECTED));
        if (focused >= 0) return focused;
        // The selected row of a single-selection list need not have the focus. When no row is
        // both, a selected count of zero avoids the row-by-row search below.
        if (selectedCount() == 0) return -1;
    }
    return static_cast<int>(SendMessageW(hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ListView::selectedCount() const { return static_cast<int>(SendMessageW(hwnd(), LVM_GETSELECTEDCOUNT, 0, 0)); }

void ListView::setSelected(int index, bool selected) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    SendMessageW(hwnd(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void ListView::select(int index) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    none.state = 0;
    if (GetWindowLongW(hwnd(), GWL_STYLE) & LVS_SINGLESEL) {
        // One row at most is selected and one focused: clearing those two is the same as
        // clearing every row, without visiting every row.
        for (int row : {selectedIndex(), static_cast<int>(SendMessageW(hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                                       LVNI_FOCUSED))})
            if (row >= 0) SendMessageW(hwnd(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&none));
    } else {
        // Index -1 applies the cleared state to every row.
        SendMessageW(hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    }
    // An index out of range leaves no row selected.
    if (index < 0 || index >= itemCount()) return;
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

// FALSE asks for the whole row to come into view, not just part of it.
void ListView::ensureVisible(int index) { SendMessageW(hwnd(), LVM_ENSUREVISIBLE, index, FALSE); }

int ListView::columnWidth(int column) const {
    return static_cast<int>(SendMessageW(hwnd(), LVM_GETCOLUMNWIDTH, column, 0));
}

bool ListView::onNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case NM_DBLCLK:
        if (onDblClick) onDblClick();
        result = 0;
        return true;
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:  // a range of rows of a virtual list
        if (onItemChanged) onItemChanged();
        result = 0;
        return true;
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        const auto index = static_cast<std::size_t>(info->item.iItem);
        if (ownerData_ && (info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            // The text is cut to cchTextMax - 1 characters and always terminated; other columns,
            // and rows past the end of rows_, show empty.
            shown_ = info->item.iSubItem == 0 && index < rows_.size() ? wide(rows_[index]) : std::wstring();
            const std::size_t n = std::min<std::size_t>(shown_.size(), static_cast<std::size_t>(info->item.cchTextMax) - 1);
            std::copy_n(shown_.begin(), n, info->item.pszText);
            info->item.pszText[n] = L'\0';
        }
        result = 0;
        return true;
    }
    case LVN_ODFINDITEMW: {
        // Typing in the list goes to the next row that starts with the typed text.
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        // -1 means no match, and it is the answer for every case not searched below.
        result = -1;
        if (!ownerData_ || !(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz || rows_.empty())
            return true;
        const std::wstring typed = find->lvfi.psz;
        const std::size_t count = rows_.size();
        // The search starts at iStart and wraps once through all rows: with 10 rows and an iStart
        // of 8 it tries 8, 9, 0, 1 and so on up to 7.
        const std::size_t start = find->iStart >= 0 ? static_cast<std::size_t>(find->iStart) % count : 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (start + k) % count;
            const std::wstring row = wide(rows_[i]);
            // Only the typed length is compared, ignoring case, so this is a prefix match.
            if (row.size() >= typed.size() &&
                CompareStringOrdinal(row.c_str(), static_cast<int>(typed.size()), typed.c_str(),
                                     static_cast<int>(typed.size()), TRUE) == CSTR_EQUAL) {
                result = static_cast<LRESULT>(i);
                break;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

LRESULT ListView::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wp);
        std::vector<std::filesystem::path> files;
        // 0xFFFFFFFF asks DragQueryFileW for the number of files dropped.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The first call gives the name's length without the terminator; the second fills the
            // buffer and returns the copied length, which is used to trim it.
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            if (!name.empty()) files.emplace_back(name);
        }
        // The drop data is freed before the callback, which receives only the copied paths.
        DragFinish(drop);
        if (onDropFiles) onDropFiles(files);
        return 0;
    }
    // The header tells the list view before a column's width changes, whether the user
    // drags a divider or the list sizes the column itself: a fixed column refuses any width
    // but its own.
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHEADERW*>(lp);
        const UINT code = header->hdr.code;
        const bool tracking = code == HDN_BEGINTRACKW || code == HDN_BEGINTRACKA;
        const bool changing = code == HDN_ITEMCHANGINGW || code == HDN_ITEMCHANGINGA;
        if ((tracking || changing) && header->iItem >= 0 && static_cast<size_t>(header->iItem) < columns_.size() &&
            columns_[static_cast<size_t>(header->iItem)].fixedWidth) {
            // Refusing the start of a drag stops the user from moving this column's divider at
            // all.
            if (tracking) return TRUE;
            const int own = scale(columns_[static_cast<size_t>(header->iItem)].width, dpi());
            // A change to any other width is refused; a change to exactly the column's own scaled
            // width passes, so the width applyDpi sets gets through.
            if (header->pitem && (header->pitem->mask & HDI_WIDTH) && header->pitem->cxy != own) return TRUE;
        }
    }
    return Control::windowProc(msg, wp, lp);
}

// ---------------------------------------------------------------- ProgressBar

void ProgressBar::create(Control& parent, const ProgressBarCreateArgs& args) {
    CreateParams p;
    p.parent = &parent;
    p.className = PROGRESS_CLASSW;
    p.style = WS_VISIBLE | (args.smooth ? PBS_SMOOTH : 0);
    p.bounds = args.bounds;
    createWindow(p);
    // The range starts at 0; only its upper end is set.
    setMax(args.max);
}

void ProgressBar::setMax(int max) { SendMessageW(hwnd(), PBM_SETRANGE32, 0, max); }
int ProgressBar::max() const { return static_cast<int>(SendMessageW(hwnd(), PBM_GETRANGE, FALSE, 0)); }
void ProgressBar::setPosition(int position) { SendMessageW(hwnd(), PBM_SETPOS, position, 0); }
int ProgressBar::position() const { return static_cast<int>(SendMessageW(hwnd(), PBM_GETPOS, 0, 0)); }

// ---------------------------------------------------------------- SpeedButton

void SpeedButton::create(Control& parent, SpeedButtonCreateArgs args) {
    picture_ = std::move(args.picture);
    flat_ = args.flat;
    CreateParams p;
    p.parent = &parent;
    p.className = WC_BUTTONW;
    // BS_OWNERDRAW makes the button send WM_DRAWITEM, which onDrawItem below answers.
    p.style = WS_VISIBLE | BS_OWNERDRAW;
    p.bounds = args.bounds;
    createWindow(p);
    // setHint needs the window, so it comes after createWindow.
    if (!args.hint.empty()) setHint(args.hint);
}

bool SpeedButton::onCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    click();
    return true;
}

LRESULT SpeedButton::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The first move over the button asks for WM_MOUSELEAVE; hot_ keeps later moves from asking
    // again.
    if (msg == WM_MOUSEMOVE && !hot_) {
        hot_ = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&track);
        // This repaints the button so a flat one shows its raised edge while the mouse is over it.
        InvalidateRect(hwnd(), nullptr, FALSE);
    } else if (msg == WM_MOUSELEAVE) {
        hot_ = false;
        InvalidateRect(hwnd(), nullptr, FALSE);
    }
    // The button class still gets every message.
    return Control::windowProc(msg, wp, lp);
}

bool SpeedButton::onDrawItem(DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    if (pressed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (!flat_ || hot_) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (picture_) {
        BITMAP bm{};
        GetObjectW(picture_.get(), sizeof bm, &bm);
        // The picture is centred and moved one pixel down and right while pressed: a 16-pixel
        // bitmap in a 24-pixel button starts at 4, or 5 when pressed.
        int x = r.left + (r.right - r.left - bm.bmWidth) / 2 + (pressed ? 1 : 0);
        int y = r.top + (r.bottom - r.top - bm.bmHeight) / 2 + (pressed ? 1 : 0);
        // DSS_DISABLED draws the bitmap greyed for a disabled button.
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture_.get()), 0, x, y, bm.bmWidth, bm.bmHeight,
                   DST_BITMAP | (disabled ? DSS_DISABLED : DSS_NORMAL));
    }
    return true;
}

// ---------------------------------------------------------------- Image

void Image::create(Control& parent, ImageCreateArgs args) {
    CreateParams p;
    p.parent = &parent;
    p.className = WC_STATICW;
    p.style = WS_VISIBLE | SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL;
    p.bounds = args.bounds;
    createWindow(p);
    setIcon(std::move(args.icon));
}

void Image::setIcon(IconHandle icon) {
    SendMessageW(hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon.get()), 0);
    icon_ = std::move(icon);  // the old icon is released only once the control no longer shows it
}

BitmapHandle buttonPicture(int dpi, const std::function<void(HDC dc, int size, const std::function<int(int)>& at)>& draw) {
    // The picture is a square of 16 design pixels at the given DPI.
    const int size = scale(16, dpi);
    WindowDC screen(nullptr);
    BitmapHandle bitmap(CreateCompatibleBitmap(screen.get(), size, size));
    if (!bitmap) return bitmap;
    MemoryDC dc(screen.get());
    dc.select(bitmap.get());
    RECT all{0, 0, size, size};
    // The square is filled with the face colour first, so pixels the callback leaves alone match
    // the button.
    FillRect(dc.get(), &all, GetSysColorBrush(COLOR_BTNFACE));
    // draw receives the DC, the side length in pixels, and a function that scales design pixels to
    // this DPI.
    draw(dc.get(), size, [dpi](int v) { return scale(v, dpi); });
    return bitmap;
}

}  // namespace forms
