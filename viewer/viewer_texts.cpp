/*
 * Holds every viewer text in English and simplified Chinese, and looks a text up by its id. It
 * also maps a Windows language id, or a language tag such as "zh-CN", onto one of the two
 * languages. The Windows side in viewer_texts_win.cpp picks the reader's language once with these
 * two functions and then asks textIn for the text in that language.
 */
#include "viewer/viewer_texts.h"

#include <array>
#include <cctype>

namespace folio::viewer {

namespace {

// One row of the table: an id with its UTF-8 text in each language. Both are string literals, so
// they stay valid for the whole run.
struct Entry {
    Text id;
    const char* english;
    const char* chinese;
};

// Rows may stand in any order, since textIn scans them all. An id without a row gets the empty
// view, as Text::Count does. In the printf forms the Chinese text keeps the %d in the same order
// as the English one, because formattedText passes its arguments in one order: Searching takes the
// page, then the page count, in both languages.
constexpr Entry kTexts[] = {
    {Text::FitWidth, "Fit width", "适合宽度"},
    {Text::FitPage, "Fit page", "适合页面"},
    {Text::ZoomOut, "Zoom out", "缩小"},
    {Text::ZoomIn, "Zoom in", "放大"},
    {Text::Previous, "Previous", "上一页"},
    {Text::Next, "Next", "下一页"},
    {Text::FullScreen, "Full screen", "全屏"},
    {Text::GoToPage, "Go to page...", "转到页..."},
    {Text::Back, "Back", "后退"},
    {Text::Forward, "Forward", "前进"},
    {Text::NoDocument, "This program does not contain a readable document.", "本程序不包含可以读取的文档。"},
    {Text::OpenFailed, "The document could not be opened.", "无法打开文档。"},
    {Text::PasswordProtected, "The document is protected by a password.", "文档受密码保护。"},
    {Text::PasswordTitle, "Password", "输入密码"},
    {Text::PasswordEnter, "Enter the password to open it:", "请输入密码以打开文档："},
    {Text::PasswordWrong, "The password is wrong. Please try again.", "密码不正确，请重新输入。"},
    {Text::PasswordWait, "The password is wrong. Try again in %d s.", "密码不正确，请在 %d 秒后重试。"},
    {Text::PasswordOk, "OK", "确定"},
    {Text::Cancel, "Cancel", "取消"},
    {Text::NoPages, "The document has no pages.", "文档没有页面。"},
    {Text::OutOfMemory, "There is not enough memory to show the document.", "内存不足，无法显示文档。"},
    {Text::PageNotShown, "This page cannot be shown.", "此页无法显示。"},
    {Text::OutlineButton, "Outline", "目录"},
    {Text::OutlineTip, "Show or hide the outline (F9)", "显示或隐藏目录 (F9)"},
    {Text::FindButton, "Find", "查找"},
    {Text::FindTip, "Find text (Ctrl+F)", "查找文字 (Ctrl+F)"},
    {Text::FindLabel, "Find:", "查找:"},
    {Text::FindPrevious, "Previous match", "上一个"},
    {Text::FindNext, "Next match", "下一个"},
    {Text::FindClose, "Close", "关闭"},
    {Text::Searching, "Searching... page %d of %d", "正在查找… 第 %d 页，共 %d 页"},
    {Text::MatchOf, "%d of %d", "第 %d 个，共 %d 个"},
    {Text::MatchesSoFar, "%d found so far...", "已找到 %d 个…"},
    {Text::NoMatches, "No matches", "未找到"},
    {Text::SearchStopped, "Search stopped (%d found)", "已停止查找 (找到 %d 个)"},
    {Text::Copy, "Copy", "复制"},
    {Text::CopyForbidden, "Copy (not allowed by this document)", "复制（此文档不允许复制）"},
    {Text::SelectAll, "Select page", "全选本页"},
    {Text::Expired, "This document has expired and can no longer be viewed.", "此文档已过期，无法再查看。"},
    {Text::ProtectionDamaged, "The protection information of this program is damaged: the document cannot be shown.",
     "本程序的保护信息已损坏，无法显示文档。"},
    {Text::Print, "Print", "打印"},
    {Text::PrintTip, "Print (Ctrl+P)", "打印 (Ctrl+P)"},
    {Text::PrintNotAllowed, "The document's permissions do not allow printing.", "此文档的权限不允许打印。"},
    {Text::PrintPageOf, "Page %d of %d", "第 %d 页，共 %d 页"},
    {Text::PrintFailed, "The document could not be printed.", "无法打印文档。"},
    {Text::About, "About", "关于"},
    {Text::AboutViewer, "viewer", "阅读器"},
    {Text::AboutLicence, "Free software under the GNU AGPL 3.0 or later.", "自由软件，许可证为 GNU AGPL 3.0 或更高版本。"},
    {Text::AboutContains, "It contains MuPDF (AGPL) and other libraries: FreeType, jbig2dec, OpenJPEG, libjpeg-turbo, zlib.",
     "本程序包含 MuPDF（AGPL）及其他程序库：FreeType、jbig2dec、OpenJPEG、libjpeg-turbo、zlib。"},
    {Text::AboutSource, "Source code:", "源代码："},
    {Text::AboutPublisher, "The publisher who gave you this program must also provide its source on request.",
     "向您提供本程序的发布者也必须应您的要求提供其源代码。"},
    {Text::PageNumberTip, "Page number", "页码"},
    {Text::PageCountAfterBox, "/ %d", "共 %d 页"},
    {Text::RotateLeft, "Rotate left", "向左旋转"},
    {Text::RotateRight, "Rotate right", "向右旋转"},
    {Text::Continuous, "Continuous", "连续滚动"},
    {Text::SinglePage, "Single page", "单页"},
    {Text::Facing, "Facing pages", "双页"},
    {Text::Book, "Book view (cover alone)", "书本视图（封面单独）"},
    {Text::NightMode, "Night mode", "夜间模式"},
    {Text::Presentation, "Presentation", "演示模式"},
    {Text::MoreTip, "More commands", "更多命令"},
};

}  // namespace

std::string_view textIn(Language language, Text id) {
    // The first row whose id matches decides the result.
    for (const Entry& e : kTexts)
        if (e.id == id) return language == Language::Chinese ? e.chinese : e.english;
    return {};
}

Language languageForLangId(unsigned langId) {
    // A LANGID's primary language is its low ten bits. For example, 0x0804 (Chinese, PRC) and
    // 0x0404 (Chinese, Taiwan) both give 0x004, which means Chinese. 0x0409 (English, US) gives
    // 0x009, which means English.
    constexpr unsigned kPrimaryMask = 0x3FF, kLangChinese = 0x04;  // PRIMARYLANGID, LANG_CHINESE
    return (langId & kPrimaryMask) == kLangChinese ? Language::Chinese : Language::English;
}

bool languageFromTag(std::string_view tag, Language* language) {
    std::string primary;
    // Only the part before the first '-' or '_' counts, and it is lowercased, so "ZH_tw" gives
    // "zh". The cast to unsigned char keeps std::tolower from being handed a negative value.
    for (char c : tag) {
        if (c == '-' || c == '_') break;
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // *language is written only on a match. On false the caller's value stays as it was. An empty
    // tag gives an empty primary part and so false.
    if (primary == "zh") *language = Language::Chinese;
    else if (primary == "en") *language = Language::English;
    else return false;
    return true;
}

}  // namespace folio::viewer
