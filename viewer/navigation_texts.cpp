/*
 * A table indexed by NavText holds each text in Chinese and English; navigationText picks one
 * column, and the static assertion ties the table's length to NavText::Count.
 */
#include "viewer/navigation_texts.h"

namespace folio::viewer {

namespace {

struct Entry {
    const char* chinese;
    const char* english;
};

// The entries must stand in the enum's order, since the enum's value is the index; an entry added
// to one without the other fails to compile.
constexpr Entry kTexts[] = {
    {"目录", "Outline"},
    {"显示或隐藏目录 (F9)", "Show or hide the outline (F9)"},
    {"查找", "Find"},
    {"查找文字 (Ctrl+F)", "Find text (Ctrl+F)"},
    {"查找:", "Find:"},
    {"上一个", "Previous"},
    {"下一个", "Next"},
    {"关闭", "Close"},
    {"正在查找… 第 %d 页，共 %d 页", "Searching… page %d of %d"},
    {"第 %d 个，共 %d 个", "%d of %d"},
    {"已找到 %d 个…", "%d found so far…"},
    {"未找到", "No matches"},
    {"已停止查找 (找到 %d 个)", "Search stopped (%d found)"},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<int>(NavText::Count));

}  // namespace

const char* navigationText(NavText id, bool chinese) {
    const Entry& e = kTexts[static_cast<int>(id)];
    return chinese ? e.chinese : e.english;
}

}  // namespace folio::viewer
