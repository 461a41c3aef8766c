/*
 * Wraps the Win32 combo box. create() builds the window from its arguments, and entries are then
 * added and read back through CB_* messages sent to it. For owner-drawn boxes it keeps heights in
 * 96-DPI pixels: itemHeight_ for the closed box and fixed rows, heights_ for each variable row.
 * applyItemHeights() converts these to the window's DPI and resizes the window so the list has
 * room for dropDownRows_ rows, and applyDpi() runs it again after a DPI change. The parent's
 * reflected notifications arrive in onCommand (selection change) and in onDrawItem, which paints
 * an entry itself or through onDrawEntry.
 */
#include "forms/combobox.h"

#include "forms/dpi.h"
#include "forms/form.h"

namespace forms {

void ComboBox::create(Control& parent, const ComboBoxCreateArgs& args) {
    ownerDraw_ = args.ownerDraw;
    itemHeight_ = args.itemHeight;
    // A row count of 0 or less becomes 1, so applyItemHeights always leaves room for at least one
    // list row.
    dropDownRows_ = args.dropDownRows > 0 ? args.dropDownRows : 1;
    // CBS_HASSTRINGS keeps the text of owner-drawn entries inside the control, so itemText can
    // read it back and the default painter can draw it. The editable style adds CBS_AUTOHSCROLL so
    // its edit scrolls while the user types.
    DWORD style = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_HASSTRINGS |
                  (args.style == ComboStyle::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL) |
                  (args.enabled ? 0 : WS_DISABLED);
    if (ownerDraw_ == ComboOwnerDraw::Fixed) style |= CBS_OWNERDRAWFIXED;
    if (ownerDraw_ == ComboOwnerDraw::Variable) style |= CBS_OWNERDRAWVARIABLE;
    CreateParams p;
    p.parent = &parent;
    p.className = WC_COMBOBOXW;
    p.style = style;
    p.bounds = args.bounds;
    createWindow(p);
    // The parent's WM_MEASUREITEM came before this object was attached to the window, so
    // the heights are set now.
    applyItemHeights();
    // Entries are added after the heights are applied, so a variable-height box measures each one
    // as it arrives through addItem.
    for (const auto& item : args.items) addItem(item);
    // A negative itemIndex leaves the box with no entry selected.
    if (args.itemIndex >= 0) setItemIndex(args.itemIndex);
}

int ComboBox::addItem(const std::string& text) {
    std::wstring w = wide(text);
    // CB_ADDSTRING returns the new entry's position, or a negative error value; in that case no
    // height is recorded.
    int index = static_cast<int>(SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str())));
    if (index >= 0 && ownerDraw_ == ComboOwnerDraw::Variable) {
        // onMeasureEntry is asked with the new index; without it every entry takes the shared
        // itemHeight_.
        int height = onMeasureEntry ? onMeasureEntry(index) : itemHeight_;
        // heights_ grows to cover the index, and any gap is filled with 0, which applyItemHeights
        // skips.
        if (static_cast<size_t>(index) >= heights_.size()) heights_.resize(static_cast<size_t>(index) + 1, 0);
        heights_[static_cast<size_t>(index)] = height;
        // A height of 0 or less keeps the control's own height for this entry; otherwise the
        // stored 96-DPI value is scaled to the window's DPI before it is sent.
        if (height > 0) SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(index), scale(height, dpi()));
    }
    return index;
}

void ComboBox::clear() {
    SendMessageW(hwnd(), CB_RESETCONTENT, 0, 0);
    // The stored heights belonged to the entries just removed; kept, they would be applied to new
    // entries that reuse the same indexes.
    heights_.clear();
}

int ComboBox::itemCount() const { return static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0)); }

std::string ComboBox::itemText(int index) const {
    // The length excludes the terminator, and CB_ERR marks an index out of range. The buffer adds
    // one character for the terminator that CB_GETLBTEXT writes.
    LRESULT n = SendMessageW(hwnd(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR) return {};
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    LRESULT got = SendMessageW(hwnd(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    // Trimming to the count returned drops the terminator; an error leaves an empty string.
    buffer.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
    return utf8(buffer);
}

std::vector<std::string> ComboBox::items() const {
    std::vector<std::string> out;
    for (int i = 0, n = itemCount(); i < n; ++i) out.push_back(itemText(i));
    return out;
}

void ComboBox::setItems(const std::vector<std::string>& items) {
    // clear() also empties heights_, so each new entry is measured from scratch by addItem.
    clear();
    for (const auto& item : items) addItem(item);
}

int ComboBox::itemIndex() const { return static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0)); }

// An index of -1 clears the selection.
void ComboBox::setItemIndex(int index) { SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ComboBox::setItemHeight(int height, int index) {
    // For variable rows, a non-negative index sets only that entry's height and leaves itemHeight_
    // unchanged. Index -1 (the closed box), or any other style, sets the shared height instead,
    // which applyItemHeights sends to the box and, for fixed rows, to every row.
    if (ownerDraw_ == ComboOwnerDraw::Variable && index >= 0) {
        if (static_cast<size_t>(index) >= heights_.size()) heights_.resize(static_cast<size_t>(index) + 1, 0);
        heights_[static_cast<size_t>(index)] = height;
        SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(index), scale(height, dpi()));
        return;
    }
    itemHeight_ = height;
    applyItemHeights();
}

int ComboBox::itemHeight(int index) const {
    return static_cast<int>(SendMessageW(hwnd(), CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}

void ComboBox::repaint() {
    // The drop-down list is a window of its own, so invalidating only the box would leave the list
    // showing stale entries.
    InvalidateRect(hwnd(), nullptr, TRUE);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(hwnd(), &info) && info.hwndList) InvalidateRect(info.hwndList, nullptr, TRUE);
}

void ComboBox::applyItemHeights() {
    // This runs from create() and from applyDpi; without a window there is nothing to send the
    // heights to or to resize.
    if (!hwnd()) return;
    const int d = dpi();
    // An itemHeight_ of 0 leaves the system's heights in place.
    if (ownerDraw_ != ComboOwnerDraw::None && itemHeight_ > 0) {
        const int physical = scale(itemHeight_, d);
        // -1 is the closed box; 0 the rows of a fixed-height list.
        SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), physical);
        if (ownerDraw_ == ComboOwnerDraw::Fixed) SendMessageW(hwnd(), CB_SETITEMHEIGHT, 0, physical);
    }
    if (ownerDraw_ == ComboOwnerDraw::Variable) {
        // The stored per-entry heights are sent again at the current DPI; entries stored as 0 keep
        // the control's own height.
        for (size_t i = 0; i < heights_.size(); ++i)
            if (heights_[i] > 0) SendMessageW(hwnd(), CB_SETITEMHEIGHT, i, scale(heights_[i], d));
    }
    // The window's height is the closed box plus its drop-down list: room for the rows.
    RECT box;
    GetWindowRect(hwnd(), &box);
    const int closed = box.bottom - box.top;
    // The row height reported by the control is already in physical pixels. If it reports none, 16
    // design pixels scaled to the DPI are used. Example: a 24-pixel closed box, 20-pixel rows and
    // 8 rows give a window 24 + 160 + 2 = 186 pixels high.
    int row = static_cast<int>(SendMessageW(hwnd(), CB_GETITEMHEIGHT, 0, 0));
    if (row <= 0) row = scale(16, d);
    // The width comes from the bounds, or from a container's managed rectangle; only the height is
    // replaced, and SWP_NOMOVE keeps the position.
    RECT r = physicalBounds();
    SetWindowPos(hwnd(), nullptr, 0, 0, r.right - r.left, closed + row * dropDownRows_ + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void ComboBox::applyDpi() {
    Control::applyDpi();
    applyItemHeights();
}

bool ComboBox::onCommand(WORD code) {
    // Any other notification returns false, so the parent handles it in its usual way.
    if (code != CBN_SELCHANGE) return false;
    if (onChange) onChange();
    return true;
}

bool ComboBox::onDrawItem(DRAWITEMSTRUCT* item) {
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    ComboDrawItem draw;
    draw.dc = item->hDC;
    draw.rect = item->rcItem;
    draw.index = static_cast<int>(item->itemID);
    draw.state = item->itemState;
    // The brush and colours are set before either painter runs, so onDrawEntry can draw with the
    // highlight or window colours already in the DC.
    draw.brush = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetBkColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (onDrawEntry) {
        onDrawEntry(draw);
    } else {
        FillRect(item->hDC, &item->rcItem, draw.brush);
        // Index -1 is the closed box with nothing selected: it gets only the background.
        if (draw.index >= 0) {
            std::wstring text = wide(itemText(draw.index));
            RECT r = item->rcItem;
            // This leaves a small left margin before the text.
            r.left += 2;
            DrawTextW(item->hDC, text.c_str(), static_cast<int>(text.size()), &r,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    // The focus rectangle is drawn after both the custom and the default painter, so a custom
    // painter does not need to draw it.
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    // Returning true makes reflect answer WM_DRAWITEM with TRUE.
    return true;
}

}  // namespace forms
