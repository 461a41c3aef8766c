#pragma once
// The password prompt: a small modal dialog that asks for a document's user password, in the
// reader's language (viewer_texts.h), the text masked. Its rules are password_prompt.h.
#include <windows.h>

#include <functional>
#include <string>

namespace folio::viewer {

// Asks until `accept` takes a password (true) or the person gives up with Esc, Cancel or the
// close box (false). After a wrong password the dialog says so and takes the next one only
// after passwordPauseSeconds. The password is never kept: every buffer that held it, the edit
// box's included, is wiped once `accept` has seen it (`accept` must not keep it either).
bool askDocumentPassword(HWND owner, const std::function<bool(const std::string& utf8)>& accept);

}  // namespace folio::viewer
