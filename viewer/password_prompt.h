#pragma once
// The portable rules of the password prompt (password_prompt_win.h): how long a person waits
// after wrong passwords, and how a password leaves memory.
#include <string>

namespace folio::viewer {

// The longest pause between two attempts, in seconds.
inline constexpr int kLongestPasswordPause = 16;

// The seconds to wait before the next attempt after `wrong` wrong passwords in a row: none
// after the first (a typing mistake), then 1, 2, 4, 8 ... up to kLongestPasswordPause.
int passwordPauseSeconds(int wrong);

// Overwrites the text's characters with zeros (the compiler may not drop the writes) and
// empties it. For every buffer that held a password.
void wipe(std::string& text);
void wipe(std::wstring& text);

}  // namespace folio::viewer
