#pragma once
// Every text the viewer shows, in the reader's language: simplified Chinese when the user's
// interface language is Chinese, English otherwise. One table holds both languages.
#include <string>
#include <string_view>

namespace folio::viewer {

enum class Language { English, Chinese };

enum class Text {
    FitWidth,
    FitPage,
    ZoomOut,
    ZoomIn,
    Previous,
    Next,
    FullScreen,
    GoToPage,
    Back,
    Forward,
    NoDocument,
    OpenFailed,
    PasswordProtected,
    // the password prompt
    PasswordTitle,
    PasswordEnter,
    PasswordWrong,
    PasswordWait,   // printf: seconds
    PasswordOk,
    Cancel,  // the password prompt's and the print progress window's
    NoPages,
    OutOfMemory,
    PageNotShown,
    // the outline panel and the find bar
    OutlineButton,
    OutlineTip,
    FindButton,
    FindTip,
    FindLabel,
    FindPrevious,
    FindNext,
    FindClose,
    Searching,      // printf: page, pages
    MatchOf,        // printf: match, matches
    MatchesSoFar,   // printf: matches (the search still runs)
    NoMatches,
    SearchStopped,  // printf: matches found before the stop
    // selecting and copying text
    Copy,
    CopyForbidden,  // the Copy item of a document that forbids copying
    SelectAll,
    // an output past its expiry, or whose protection entry is damaged
    Expired,
    ProtectionDamaged,
    // printing
    Print,
    PrintTip,
    PrintNotAllowed,
    PrintPageOf,  // printf: page, pages
    PrintFailed,
    // the About box (its button, menu item and title), and the page box's tooltip
    About,
    AboutViewer,
    AboutLicence,
    AboutContains,
    AboutSource,
    AboutPublisher,
    PageNumberTip,
    PageCountAfterBox,  // printf: pages (after the page box: "/ 12")
    // the views
    RotateLeft,
    RotateRight,
    Continuous,
    SinglePage,
    Facing,
    Book,
    NightMode,
    Presentation,
    // the toolbar's button for the commands that do not fit in a narrow window
    MoreTip,
    Count  // not a text
};

// The text in the given language (UTF-8); empty only for Text::Count. The view is of a
// string literal, so its data() ends with a NUL: the printf forms (marked above, each %d an
// int) can be handed to snprintf as they are.
std::string_view textIn(Language language, Text id);

// The language for a Windows language id (GetUserDefaultUILanguage): its primary language
// decides, whatever the region (Chinese of the mainland, Taiwan, Hong Kong, Singapore ...).
Language languageForLangId(unsigned langId);
// "zh", "zh-CN", "zh_TW" ... give Chinese; "en", "en-US" English; anything else nothing.
bool languageFromTag(std::string_view tag, Language* language);

// The reader's language (Windows only): FOLIOVIEWER_LANGUAGE when it names one, which lets
// a test or a reader choose it, else the user's interface language.
Language readerLanguage();
// The text in the reader's language, for Windows' wide-character calls.
std::wstring text(Text id);
// A printf form of the table (one of those marked above) filled in, in the reader's language.
std::wstring formattedText(Text id, int a, int b = 0);

}  // namespace folio::viewer
