#pragma once
// A horizontal track bar (the common control "msctls_trackbar32") with a position held
// within its range. OnChange follows every change of the position, whether the user moved
// the thumb or the program set it.
#include <functional>

#include "forms/control.h"

namespace forms {

struct TrackBarCreateArgs {
    Rect bounds{};
    int min = 0;
    int max = 10;
    int position = 0;
    bool visible = true;
};

class TrackBar : public Control {
public:
    void create(Control& parent, const TrackBarCreateArgs& args);
    int min() const;
    int max() const;
    int position() const;
    // Held within the range, as the control holds it.
    void setPosition(int position);
    std::function<void()> onChange;

protected:
    // The control reports the user's moves to its parent only; the thumb moves inside
    // this window's own message handling, so a changed position is noticed here.
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void noticeChange();
    int lastPosition_ = 0;
};

}  // namespace forms
