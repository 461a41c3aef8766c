/*
 * Pairs a native up-down control with an Edit, keeping the edit's text as the value the user sees.
 * min_, max_ and position_ are held here: writeEdit formats the position into the edit, position()
 * parses the edit back and clamps it, and onNotify steps from that parsed value. The native
 * control is given the range and position, but its own stepping is refused, so every change passes
 * through setPosition.
 */
#include "forms/updown.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "forms/controls.h"
#include "forms/dpi.h"

namespace forms {

namespace {
// Width used when the given bounds have none.
constexpr int kUpDownWidth = 16;

// A whole number with an optional sign and nothing else around it.
bool parseWhole(std::string text, long long& value) {
    // Commas are dropped anywhere and spaces trimmed only at the ends: " +1,000 " parses as 1000,
    // while an all-space text fails.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // from_chars does not accept a leading '+', so it is skipped here.
    if (*first == '+') ++first;
    auto [ptr, error] = std::from_chars(first, last, value);
    // ptr == last rejects trailing text such as "12a"; values beyond long long fail with an error.
    return error == std::errc() && ptr == last;
}
}  // namespace

void UpDown::create(Control& parent, const UpDownCreateArgs& args) {
    min_ = args.min;
    max_ = args.max;
    increment_ = args.increment;
    thousands_ = args.thousands;
    // The bounds are sorted first, since std::clamp needs low <= high and min may exceed max.
    position_ = std::clamp(args.position, std::min(min_, max_), std::max(min_, max_));
    CreateParams p;
    p.parent = &parent;
    p.className = UPDOWN_CLASSW;
    // No UDS_SETBUDDYINT: the edit's text is written here, so it reads the same on every system.
    p.style = WS_VISIBLE | UDS_ARROWKEYS;
    p.bounds = args.bounds;
    if (p.bounds.width == 0) p.bounds.width = kUpDownWidth;
    createWindow(p);
    SendMessageW(hwnd(), UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
    SendMessageW(hwnd(), UDM_SETPOS32, 0, position_);
    // An increment of 0 or below becomes a step of 1.
    UDACCEL accel{0, static_cast<UINT>(increment_ > 0 ? increment_ : 1)};
    SendMessageW(hwnd(), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    if (args.associate) {
        associate(*args.associate);
        writeEdit(position_);
    }
}

void UpDown::associate(Edit& edit) {
    associate_ = &edit;
    placeBesideEdit();
}

void UpDown::placeBesideEdit() {
    if (!associate_) return;
    const Rect& e = associate_->bounds();
    // Example: an edit at left 10, width 80 puts the up-down at left 90, with the edit's top and
    // height, keeping its own width if it has one.
    Rect b{e.left + e.width, e.top, bounds().width > 0 ? bounds().width : kUpDownWidth, e.height};
    setBounds(b);
}

void UpDown::applyDpi() {
    Control::applyDpi();
    // The edit has been rescaled, so the up-down is moved to its new right edge.
    placeBesideEdit();
}

void UpDown::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    SendMessageW(hwnd(), UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
    // Re-clamps the current position into the new range and rewrites the edit.
    setPosition(position_);
}

void UpDown::writeEdit(int value) {
    if (!associate_) return;
    // The sign is taken off through long long so INT_MIN negates without overflow.
    const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // With grouping, 1234567 has 7 digits; a comma goes before index 1 (6 left) and index 4 (3
        // left), giving "1,234,567".
        if (thousands_ && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    associate_->setText(text);
}

int UpDown::position() {
    if (associate_) {
        long long value = 0;
        if (parseWhole(associate_->text(), value)) {
            long long low = std::min(min_, max_), high = std::max(min_, max_);
            // Clamped as long long before narrowing, so a huge typed number cannot overflow int.
            position_ = static_cast<int>(std::clamp(value, low, high));
            SendMessageW(hwnd(), UDM_SETPOS32, 0, position_);
        }
    }
    // Unparsable text leaves position_ and the edit unchanged.
    return position_;
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, std::min(min_, max_), std::max(min_, max_));
    SendMessageW(hwnd(), UDM_SETPOS32, 0, position_);
    writeEdit(position_);
}

bool UpDown::onNotify(NMHDR* header, LRESULT& result) {
    if (header->code != UDN_DELTAPOS) return false;
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    // Step from what the edit shows now, which the user may have typed.
    int current = position();
    long long next = static_cast<long long>(current) + change->iDelta;
    next = std::clamp<long long>(next, std::min(min_, max_), std::max(min_, max_));
    result = 1;  // the control's own position is kept in step here
    // At a limit the clamped step equals the current value, so nothing is written and onClick does
    // not fire.
    if (next != current) {
        setPosition(static_cast<int>(next));
        if (onClick) onClick();
    }
    return true;
}

}  // namespace forms
