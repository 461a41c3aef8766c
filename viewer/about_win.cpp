/*
 * Builds the About box's text from product facts and language-dependent lines, then shows it in an
 * information message box over the given window.
 */
#include "viewer/about_win.h"

#include "platform/product.h"
#include "platform/text.h"

namespace folio::viewer {

std::wstring aboutText(Language language) {
    auto line = [language](Text id) { return widen(textIn(language, id)); };
    // The name, viewer line and version come first, then licence and contents, then the source
    // line with the web site, and the publisher last.
    return widen(product::kName) + L" " + line(Text::AboutViewer) + L" " + widen(product::kVersion) + L"\n\n" +
           line(Text::AboutLicence) + L"\n" + line(Text::AboutContains) + L"\n\n" + line(Text::AboutSource) + L" " +
           widen(product::kWebSite) + L"\n" + line(Text::AboutPublisher);
}

void showAbout(HWND owner) {
    MessageBoxW(owner, aboutText(readerLanguage()).c_str(), text(Text::About).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace folio::viewer
