#include "viewer/password_prompt.h"

namespace folio::viewer {

int passwordPauseSeconds(int wrong) {
    if (wrong <= 1) return 0;
    int seconds = 1;
    for (int i = 2; i < wrong && seconds < kLongestPasswordPause; ++i) seconds *= 2;
    return seconds < kLongestPasswordPause ? seconds : kLongestPasswordPause;
}

namespace {
template <class Text>
void wipeText(Text& text) {
    // Through a volatile pointer: stores to memory about to be released are otherwise dead.
    volatile auto* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}
}  // namespace

void wipe(std::string& text) { wipeText(text); }
void wipe(std::wstring& text) { wipeText(text); }

}  // namespace folio::viewer
