/*
 * The about box is a fixed-size dialog whose panel shows the program's 32 x 32 icon, name,
 * version, maker line and rights. Two blue, underlined labels pass a link to the opener given to
 * the constructor: the support mail link or the web site. The constructor creates the window
 * first, then the panel and the controls inside it, then wires the two clicks. The destructor
 * destroys the window handle.
 */
#include "app/aboutfr_win.h"

#include "app/main_window_win.h"
#include "platform/product.h"

namespace {

BOOL CALLBACK loadFirstIcon32(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    *reinterpret_cast<HICON*>(param) = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 32, 32, 0));
    // Returning FALSE stops the enumeration after the first icon group, so only that one is
    // loaded.
    return FALSE;
}

forms::IconHandle programIcon32() {
    // The program's own icon at 32 x 32: the first icon group of the executable.
    HICON found = nullptr;
    EnumResourceNamesW(forms::moduleInstance(), RT_GROUP_ICON, loadFirstIcon32, reinterpret_cast<LONG_PTR>(&found));
    // This fallback runs when the module has no icon group or loading fails; CopyImage gives a new
    // handle to the system application icon at the 32 x 32 size asked for.
    if (!found) found = static_cast<HICON>(CopyImage(LoadIconW(nullptr, IDI_APPLICATION), IMAGE_ICON, 32, 32, 0));
    return forms::IconHandle(found);
}

forms::FontDesc linkFont() {
    forms::FontDesc font = forms::defaultFontDesc();
    font.underline = true;
    font.color = RGB(0, 0, 255);
    return font;
}

}  // namespace

Tform4::Tform4(std::function<void(const std::string&)> openLink) : openLink_(std::move(openLink)) {
    create({.caption = "关于",
            .clientWidth = 296,
            .clientHeight = 203,
            .border = forms::BorderStyle::Dialog,
            .borderIcons = forms::biSystemMenu,
            .centred = true});

    Panel1.create(*this, {.bounds = {8, 8, 281, 161}, .bevelOuter = forms::Bevel::Lowered, .bevelInner = forms::Bevel::Raised});
    ProgramIcon.create(Panel1, {.bounds = {8, 8, 32, 32}, .icon = programIcon32()});
    ProductName.create(Panel1, {.caption = forms::application().title, .bounds = {88, 16, 0, 0}});
    Version.create(Panel1, {.caption = folio::product::kVersionText, .bounds = {88, 34, 0, 0}});
    Copyright.create(Panel1, {.caption = folio::product::kMakerLine, .bounds = {88, 52, 0, 0}});
    Label3.create(Panel1, {.caption = "Email:", .bounds = {8, 84, 0, 0}});
    // The label shows only the address, but a click opens the full mail link with the product name
    // as subject.
    Comments.create(Panel1, {.caption = folio::product::kSupportMail, .bounds = {72, 84, 0, 0}, .font = linkFont(), .handCursor = true});
    Label4.create(Panel1, {.caption = "Web Site:", .bounds = {8, 104, 0, 0}});
    Label5.create(Panel1, {.caption = folio::product::kWebHost, .bounds = {72, 104, 0, 0}, .font = linkFont(), .handCursor = true});
    Label6.create(Panel1, {.caption = folio::product::kRights, .bounds = {8, 134, 0, 0}});
    OKButton.create(*this, {.caption = "OK", .bounds = {111, 174, 75, 25}, .isDefault = true, .modalResult = forms::mrOk});

    Comments.onClick = [this] { CommentsClick(); };
    Label5.onClick = [this] { Label5Click(); };
}

Tform4::~Tform4() { destroyHandle(); }

void Tform4::CommentsClick() {
    // With no opener set, clicks on either link do nothing.
    if (openLink_) openLink_(TForm1::mailLink());
}

void Tform4::Label5Click() {
    if (openLink_) openLink_(folio::product::kWebSite);
}
