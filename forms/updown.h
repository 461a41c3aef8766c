#pragma once
// An up-down button pair bound to an edit: its arrows step the number in the edit, and the
// position is read back from the edit's text.
#include <functional>

#include "forms/control.h"

namespace forms {

class Edit;

struct UpDownCreateArgs {
    Rect bounds{};           // ignored for the position while associated: it sits right of the edit
    Edit* associate = nullptr;
    int min = 0;
    int max = 100;
    int position = 0;
    int increment = 1;
    bool thousands = false;  // digit grouping in the edit's text
};

class UpDown : public Control {
public:
    void create(Control& parent, const UpDownCreateArgs& args);

    // Binds the up-down to `edit` and puts it at the edit's right edge, as high as the edit.
    void associate(Edit& edit);
    Edit* associated() const { return associate_; }

    int min() const { return min_; }
    int max() const { return max_; }
    void setRange(int min, int max);

    // The position as the associated edit's text gives it now, brought into the range; when
    // the text is not a number, the last position. The edit's text is left as it is.
    int position();
    void setPosition(int position);

    std::function<void()> onClick;  // an arrow changed the position

protected:
    bool onNotify(NMHDR* header, LRESULT& result) override;
    void applyDpi() override;

private:
    void placeBesideEdit();
    void writeEdit(int value);

    Edit* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    bool thousands_ = false;
};

}  // namespace forms
