/*
 * Asks for a document password in a modal dialog built in memory, and hands each entry to the
 * caller's `accept` function. askDocumentPassword fills a Template with five controls and passes a
 * Prompt on its own stack to DialogBoxIndirectParamW. promptProc keeps that Prompt in DWLP_USER
 * from WM_INITDIALOG on, so later messages find it. On OK the password is taken out of the edit
 * box, offered to `accept` and wiped. A refusal counts as a wrong attempt and may start a
 * one-second timer that counts pauseLeft down, while showPause keeps the status line and the
 * input's enabled state in step.
 */
#include "viewer/password_prompt_win.h"

#include <cstdio>
#include <vector>

#include "platform/handles.h"
#include "platform/text.h"
#include "viewer/dpi_win.h"
#include "viewer/password_prompt.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer {

namespace {

constexpr int kMessageId = 100, kPasswordId = 101, kStatusId = 102;
constexpr UINT_PTR kPauseTimer = 1;

struct Prompt {
    // Points at the caller's function; it stays valid because the dialog is modal and ends before
    // askDocumentPassword returns.
    const std::function<bool(const std::string&)>* accept = nullptr;
    int wrong = 0;         // wrong passwords in a row
    // While above zero, OK and the edit box are disabled and OK commands are ignored.
    int pauseLeft = 0;     // seconds until the next attempt is taken
    win::FontHandle font;  // the system's message font, as the viewer's own controls use
};

// The dialog's template in memory: a caption, the message, the masked edit box, a status line
// and the two buttons, in dialog units.
class Template {
public:
    // `items` must equal the number of item() calls that follow, since cdit tells the dialog
    // manager how many item templates to read.
    Template(const std::wstring& title, short cx, short cy, WORD items) {
        DLGTEMPLATE head{};
        head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND;
        head.cdit = items;
        head.cx = cx;
        head.cy = cy;
        add(&head, sizeof head);
        word(0);  // no menu
        word(0);  // the standard dialog class
        text(title);
    }
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const std::wstring& caption) {
        while (words_.size() % 2) word(0);  // every item starts on a DWORD
        DLGITEMTEMPLATE it{};
        it.style = style | WS_CHILD | WS_VISIBLE;
        it.x = x;
        it.y = y;
        it.cx = cx;
        it.cy = cy;
        it.id = id;
        add(&it, sizeof it);
        // 0xFFFF followed by an atom names a predefined class: 0x0080 button, 0x0081 edit, 0x0082
        // static.
        word(0xFFFF);
        word(atom);
        text(caption);
        word(0);  // no creation data
    }
    // Valid only while this Template lives and no words are added, because push_back may
    // reallocate.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void add(const void* p, std::size_t bytes) {
        const auto* w = static_cast<const WORD*>(p);
        // DLGTEMPLATE and DLGITEMTEMPLATE are both 18 bytes, so dividing by sizeof(WORD) drops
        // nothing.
        words_.insert(words_.end(), w, w + bytes / sizeof(WORD));
    }
    void word(WORD w) { words_.push_back(w); }
    void text(const std::wstring& s) {
        for (wchar_t c : s) word(static_cast<WORD>(c));
        word(0);
    }
    std::vector<WORD> words_;
};

void showPause(HWND dialog, Prompt& prompt) {
    std::wstring status;
    if (prompt.pauseLeft > 0) {
        char line[160];
        // The localized text is the format and pauseLeft its number; anything past 159 characters
        // is cut off.
        std::snprintf(line, sizeof line, std::string(textIn(readerLanguage(), Text::PasswordWait)).c_str(), prompt.pauseLeft);
        status = widen(line);
    } else if (prompt.wrong > 0) {
        status = text(Text::PasswordWrong);
    }
    SetDlgItemTextW(dialog, kStatusId, status.c_str());
    const bool taking = prompt.pauseLeft == 0;
    EnableWindow(GetDlgItem(dialog, IDOK), taking);
    EnableWindow(GetDlgItem(dialog, kPasswordId), taking);
    if (taking) SetFocus(GetDlgItem(dialog, kPasswordId));
}

// The edit box's text, taken out of it: the box is emptied (its buffer overwritten first).
std::string takePassword(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    // One extra character for the terminator that GetWindowTextW always writes.
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, wide.data(), length + 1);
    wide.resize(static_cast<std::size_t>(length));
    // Same-length spaces overwrite the control's own copy of the characters before it is emptied.
    std::wstring blank(static_cast<std::size_t>(length), L' ');
    SetWindowTextW(edit, blank.c_str());
    SetWindowTextW(edit, L"");
    std::string utf8 = narrow(wide);
    wipe(wide);
    return utf8;
}

INT_PTR CALLBACK promptProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto* prompt = reinterpret_cast<Prompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        prompt = reinterpret_cast<Prompt*>(lp);
        SetWindowLongPtrW(dialog, DWLP_USER, lp);
        prompt->font = interfaceFont(windowDpi(dialog));
        if (prompt->font)
            for (int id : {kMessageId, kPasswordId, kStatusId, IDOK, IDCANCEL})
                SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(prompt->font.get()), FALSE);
        // Caps the password at 256 characters.
        SendDlgItemMessageW(dialog, kPasswordId, EM_LIMITTEXT, 256, 0);
        SetFocus(GetDlgItem(dialog, kPasswordId));
        // FALSE keeps the dialog manager from moving the focus set just above.
        return FALSE;  // the focus is set
    }
    case WM_TIMER:
        if (wp == kPauseTimer && prompt->pauseLeft > 0) {
            // With pauseLeft 2, one tick shows 1 and the next reaches 0, stops the timer and
            // re-enables input.
            if (--prompt->pauseLeft == 0) KillTimer(dialog, kPauseTimer);
            showPause(dialog, *prompt);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            // Enter still sends IDOK while the button is disabled.
            if (prompt->pauseLeft > 0) return TRUE;  // Enter during the pause
            std::string password = takePassword(GetDlgItem(dialog, kPasswordId));
            const bool accepted = (*prompt->accept)(password);
            wipe(password);
            if (accepted) {
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            ++prompt->wrong;
            // With 3 wrong in a row this gives 2 seconds; after the first wrong one it gives 0, so
            // no timer starts.
            prompt->pauseLeft = passwordPauseSeconds(prompt->wrong);
            if (prompt->pauseLeft > 0) SetTimer(dialog, kPauseTimer, 1000, nullptr);
            showPause(dialog, *prompt);
            return TRUE;
        }
        case IDCANCEL:  // Esc, the Cancel button and the close box
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

bool askDocumentPassword(HWND owner, const std::function<bool(const std::string&)>& accept) {
    Prompt prompt;
    prompt.accept = &accept;
    // 230 by 92 dialog units and five items, one for each item() call below.
    Template dialog(text(Text::PasswordTitle), 230, 92, 5);
    dialog.item(SS_LEFT, 8, 8, 214, 24, kMessageId, 0x0082,
                text(Text::PasswordProtected) + L"\n" + text(Text::PasswordEnter));
    dialog.item(ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 34, 214, 14, kPasswordId, 0x0081, L"");
    dialog.item(SS_LEFT, 8, 52, 214, 12, kStatusId, 0x0082, L"");
    dialog.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 70, 52, 15, IDOK, 0x0080, text(Text::PasswordOk));
    dialog.item(BS_PUSHBUTTON | WS_TABSTOP, 170, 70, 52, 15, IDCANCEL, 0x0080, text(Text::Cancel));
    const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner, promptProc,
                                                   reinterpret_cast<LPARAM>(&prompt));
    // A failed dialog returns -1 and Esc returns IDCANCEL; both give false.
    return answer == IDOK;
}

}  // namespace folio::viewer
