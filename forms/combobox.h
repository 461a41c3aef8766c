#pragma once
// A combo box: a drop-down list (or an edit with a list), optionally drawn by its owner
// with rows of a fixed or per-item height.
#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"

namespace forms {

enum class ComboStyle { DropDownList, DropDown };
enum class ComboOwnerDraw { None, Fixed, Variable };

struct ComboBoxCreateArgs {
    Rect bounds{};          // the height is the box's own (font or item height); the list shows dropDownRows rows
    ComboStyle style = ComboStyle::DropDownList;
    ComboOwnerDraw ownerDraw = ComboOwnerDraw::None;
    int itemHeight = 0;     // 96-DPI pixels; 0 keeps the system's height (owner-drawn only)
    int dropDownRows = 8;
    std::vector<std::string> items{};
    int itemIndex = -1;
    bool enabled = true;
};

// What an owner-drawn entry is drawn on. The brush is the one the entry's rectangle is
// to be filled with: the highlight colour for the selected entry, the window colour otherwise.
struct ComboDrawItem {
    HDC dc = nullptr;
    RECT rect{};
    int index = -1;          // -1: the closed box with no entry selected
    UINT state = 0;          // ODS_* flags
    HBRUSH brush = nullptr;
};

class ComboBox : public Control {
public:
    void create(Control& parent, const ComboBoxCreateArgs& args);

    int addItem(const std::string& text);
    void clear();
    int itemCount() const;
    std::string itemText(int index) const;
    std::vector<std::string> items() const;
    void setItems(const std::vector<std::string>& items);

    // The selected entry, -1 when none.
    int itemIndex() const;
    void setItemIndex(int index);

    // Row height in 96-DPI pixels. For a fixed height, every row and the closed box; for a
    // variable height, the entry `index` (the closed box with index -1).
    void setItemHeight(int height, int index = 0);
    int itemHeight(int index = 0) const;  // physical pixels, as the control reports it

    // Repaints the closed box and the list.
    void repaint();

    std::function<void()> onChange;                        // the user chose another entry
    std::function<void(const ComboDrawItem&)> onDrawEntry;  // owner-drawn entries
    // Variable height: the height in 96-DPI pixels of a newly added entry.
    std::function<int(int index)> onMeasureEntry;

protected:
    bool onCommand(WORD code) override;
    bool onDrawItem(DRAWITEMSTRUCT* item) override;
    void applyDpi() override;

private:
    void applyItemHeights();

    ComboOwnerDraw ownerDraw_ = ComboOwnerDraw::None;
    int itemHeight_ = 0;
    int dropDownRows_ = 8;
    std::vector<int> heights_{};  // variable height: per entry, 96-DPI pixels
};

}  // namespace forms
