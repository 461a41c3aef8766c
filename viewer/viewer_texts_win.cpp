/*
 * Chooses the reader's language once and turns the table's texts, plain or with printf forms
 * filled in, into wide strings for Windows calls.
 */
#include <windows.h>

#include <cstdio>

#include "platform/text.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer {

Language readerLanguage() {
    // Computed on the first call only: a later change to the variable has no effect during the
    // run.
    static const Language language = [] {
        wchar_t tag[32] = {};
        Language chosen;
        if (GetEnvironmentVariableW(L"FOLIOVIEWER_LANGUAGE", tag, 32) && languageFromTag(narrow(tag), &chosen)) return chosen;
        return languageForLangId(GetUserDefaultUILanguage());
    }();
    return language;
}

std::wstring text(Text id) {
    return widen(std::string(textIn(readerLanguage(), id)));
}

std::wstring formattedText(Text id, int a, int b) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, textIn(readerLanguage(), id).data(), a, b);
    return widen(buffer);
}

}  // namespace folio::viewer
