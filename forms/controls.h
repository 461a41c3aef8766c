#pragma once
// The standard controls, each created from a creation struct of its own. Geometry is in
// 96-DPI pixels relative to the parent (a form, a panel, a group box or a page).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"

namespace forms {

// ---------------------------------------------------------------- Label
struct LabelCreateArgs {
    std::string caption{};
    Rect bounds{};                  // width and height are ignored while autoSize is on
    bool autoSize = true;         // the label takes the size of its text
    std::optional<FontDesc> font{};  // its own font (a link: underlined, blue)
    bool handCursor = false;
};

class Label : public Control {
public:
    void create(Control& parent, const LabelCreateArgs& args);
    void setText(std::string_view text);
    void setWidth(int width);
    std::function<void()> onClick;

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    bool onCommand(WORD code) override;
    HBRUSH onCtlColor(HDC dc, UINT msg) override;
    void applyDpi() override;

private:
    void fitText();
    bool autoSize_ = true;
    bool handCursor_ = false;
    COLORREF color_ = CLR_INVALID;
};

// ---------------------------------------------------------------- buttons
struct ButtonCreateArgs {
    std::string caption{};
    Rect bounds{};
    bool enabled = true;
    bool isDefault = false;       // Enter clicks it
    int modalResult = mrNone;     // a click sets the form's modal result
};

class Button : public Control {
public:
    void create(Control& parent, const ButtonCreateArgs& args);
    // Runs the click as the user's click does (modal result, then OnClick).
    void click();
    std::function<void()> onClick;
    int modalResult = mrNone;

protected:
    bool onCommand(WORD code) override;
};

struct CheckButtonCreateArgs {
    std::string caption{};
    Rect bounds{};
    bool checked = false;
    bool enabled = true;
};
using CheckBoxCreateArgs = CheckButtonCreateArgs;
using RadioButtonCreateArgs = CheckButtonCreateArgs;

// What check boxes and radio buttons share: a button with a check state, drawn on the
// face colour of its parent, telling of clicks.
class CheckButton : public Control {
public:
    bool checked() const;
    std::function<void()> onClick;

protected:
    void createButton(Control& parent, const CheckButtonCreateArgs& args, DWORD kind);
    void setCheck(bool checked);
    HBRUSH onCtlColor(HDC dc, UINT msg) override;
};

class CheckBox : public CheckButton {
public:
    void create(Control& parent, const CheckBoxCreateArgs& args);
    void setChecked(bool checked) { setCheck(checked); }

protected:
    bool onCommand(WORD code) override;
};

// Radio buttons with the same parent form one group.
class RadioButton : public CheckButton {
public:
    void create(Control& parent, const RadioButtonCreateArgs& args);
    void setChecked(bool checked);

protected:
    bool onCommand(WORD code) override;
};

// ---------------------------------------------------------------- edits
struct EditCreateArgs {
    std::string text{};
    Rect bounds{};
    bool readOnly = false;
    bool border = true;
    bool password = false;  // shows a mask for every character typed
    COLORREF color = CLR_INVALID;  // background; CLR_INVALID = the system's
};

class Edit : public Control {
public:
    void create(Control& parent, const EditCreateArgs& args);
    bool readOnly() const;
    void setReadOnly(bool readOnly);
    std::function<void()> onChange;
    // A typed character before the edit takes it; setting it to 0 drops it.
    std::function<void(wchar_t& key)> onKeyPress;
    std::function<void()> onDblClick;
    std::function<void()> onExit;  // the edit lost the focus

protected:
    bool onCommand(WORD code) override;
    HBRUSH onCtlColor(HDC dc, UINT msg) override;
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void createEdit(Control& parent, const std::string& text, const Rect& bounds, DWORD style, bool border,
                    COLORREF color);

private:
    COLORREF color_ = CLR_INVALID;
    BrushHandle brush_;
};

enum class ScrollBars { None, Vertical, Horizontal, Both };

struct MemoCreateArgs {
    std::string text{};              // lines separated by CR LF
    Rect bounds{};
    bool readOnly = false;
    bool border = true;
    bool wordWrap = true;
    ScrollBars scrollBars = ScrollBars::None;
    COLORREF color = CLR_INVALID;
};

class Memo : public Edit {
public:
    void create(Control& parent, const MemoCreateArgs& args);
    // The text as lines (CR LF, CR or LF end a line; no empty last line for a final break).
    std::vector<std::string> lines() const;
    // Replaces the whole text; every line is ended by CR LF.
    void setLines(const std::vector<std::string>& lines);
};

// ---------------------------------------------------------------- containers
struct GroupBoxCreateArgs {
    std::string caption{};
    Rect bounds{};
};

class GroupBox : public Control {
public:
    void create(Control& parent, const GroupBoxCreateArgs& args);

protected:
    HBRUSH onCtlColor(HDC dc, UINT msg) override;
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

enum class Bevel { None, Raised, Lowered };

struct PanelCreateArgs {
    Rect bounds{};
    Bevel bevelOuter = Bevel::Raised;
    Bevel bevelInner = Bevel::None;
};

// A plain container; also the base of the pages of a page control.
class Panel : public Control {
public:
    void create(Control& parent, const PanelCreateArgs& args);

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void createPanel(Control& parent, const Rect& bounds, DWORD style);

private:
    Bevel outer_ = Bevel::None;
    Bevel inner_ = Bevel::None;
};

class PageControl;

// One page of a page control: holds its child controls.
class TabSheet : public Panel {
public:
    void create(PageControl& pageControl, const std::string& caption);
    PageControl* pageControl() const { return pageControl_; }
    int pageIndex() const;

private:
    PageControl* pageControl_ = nullptr;
};

struct PageControlCreateArgs {
    Rect bounds{};
    bool alignClient = false;  // fills the parent's client area
};

class PageControl : public Control {
public:
    void create(Control& parent, const PageControlCreateArgs& args);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    TabSheet* page(int index) const;
    TabSheet* activePage() const;
    int activePageIndex() const;
    void setActivePage(TabSheet& page);
    std::function<void()> onChange;  // the user chose another page

protected:
    bool onNotify(NMHDR* header, LRESULT& result) override;
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    bool managedChildRect(const Control* child, RECT& rect) const override;
    RECT physicalBounds() const override;

private:
    friend class TabSheet;
    void addPage(TabSheet& page, const std::string& caption);
    void layoutPages();
    void showActive();

    bool alignClient_ = false;
    std::vector<TabSheet*> pages_;
};

// ---------------------------------------------------------------- lists and bars
struct ListColumn {
    std::string caption{};
    int width = 100;  // 96-DPI pixels
    bool fixedWidth = false;  // neither the user nor an automatic sizing changes the width
};

struct ListViewCreateArgs {
    Rect bounds{};
    std::vector<ListColumn> columns{};  // report style
    bool multiSelect = true;
    bool gridLines = false;
    bool rowSelect = false;  // the whole row is highlighted
    // The rows' texts are kept here and the control asks for the ones it shows (a virtual
    // list): a hundred thousand rows cost no more to add, scroll or select than ten.
    // One column only.
    bool ownerData = false;
    bool acceptFiles = false;  // files dropped from the shell reach onDropFiles
};

class ListView : public Control {
public:
    void create(Control& parent, const ListViewCreateArgs& args);
    void addColumn(const ListColumn& column);
    int addItem(const std::string& text);
    int itemCount() const;
    std::string itemText(int index, int column = 0) const;
    void deleteItem(int index);
    void clear();
    int selectedIndex() const;  // first selected row, -1 when none
    void setSelected(int index, bool selected);
    int selectedCount() const;
    // Makes `index` the one selected (and focused) row; a position outside the list
    // leaves no row selected.
    void select(int index);
    // Scrolls until the row is wholly visible.
    void ensureVisible(int index);
    // The column's width in physical pixels.
    int columnWidth(int column) const;
    // Rows added while held are kept and shown together when the hold ends (owner data
    // only; one message however many rows). itemCount() and itemText() count them at once.
    void holdRows(bool hold);
    std::function<void()> onDblClick;
    std::function<void()> onItemChanged;  // a row's state changed (the selection included)
    // Files and folders dropped on the list, in the order the shell gives them.
    std::function<void(const std::vector<std::filesystem::path>&)> onDropFiles;

protected:
    void applyDpi() override;
    bool onNotify(NMHDR* header, LRESULT& result) override;
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void showRowCount();

    std::vector<ListColumn> columns_{};
    bool ownerData_ = false;
    std::vector<std::string> rows_;  // owner data: the rows' texts
    bool held_ = false;
    std::wstring shown_;             // owner data: the text last handed to the control
};

struct ProgressBarCreateArgs {
    Rect bounds{};
    bool smooth = true;
    int max = 100;
};

class ProgressBar : public Control {
public:
    void create(Control& parent, const ProgressBarCreateArgs& args);
    void setMax(int max);
    int max() const;
    void setPosition(int position);
    int position() const;
};

// ---------------------------------------------------------------- pictures
struct SpeedButtonCreateArgs {
    Rect bounds{};
    BitmapHandle picture{};  // drawn centred on the button face
    std::string hint{};      // tooltip
    bool flat = true;      // an edge only while the mouse is over it
};

// A button picture of 16 x 16 pixels at 96 DPI, scaled to `dpi`: the button face colour,
// then whatever `draw` paints on it (`at` scales a 96-DPI coordinate). Empty when the
// bitmap cannot be made.
BitmapHandle buttonPicture(int dpi, const std::function<void(HDC dc, int size, const std::function<int(int)>& at)>& draw);

class SpeedButton : public Control {
public:
    void create(Control& parent, SpeedButtonCreateArgs args);
    void click() { if (onClick) onClick(); }
    std::function<void()> onClick;

protected:
    bool onCommand(WORD code) override;
    bool onDrawItem(DRAWITEMSTRUCT* item) override;
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    BitmapHandle picture_{};
    bool flat_ = true;
    bool hot_ = false;
};

struct ImageCreateArgs {
    Rect bounds{};
    IconHandle icon{};
};

class Image : public Control {
public:
    void create(Control& parent, ImageCreateArgs args);
    void setIcon(IconHandle icon);
    HICON icon() const { return icon_.get(); }

private:
    IconHandle icon_{};
};

}  // namespace forms
