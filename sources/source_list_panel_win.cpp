// The source list of the Convert page and the commands that fill and empty it.
#include "sources/source_list_panel_win.h"

#include <system_error>

#include "platform/folder_search.h"
#include "platform/text.h"
#include "sources/folder_scan_win.h"

void SourceListPanel::create(forms::TabSheet& page) {
    Label1.create(page, {.caption = "PDF格式文件：", .bounds = {24, 4, 0, 0}});
    // One column held at 350 pixels; one whole path per row, one row selected at a time and
    // highlighted across the row even while the list has no focus.
    ListView1.create(page, {.bounds = {24, 26, 377, 135},
                            .columns = {{.caption = "文件列表", .width = 350, .fixedWidth = true}},
                            .multiSelect = false,
                            .gridLines = true,
                            .rowSelect = true,
                            .ownerData = true,
                            .acceptFiles = true});
    bitb1.create(page, {.caption = "添加文件", .bounds = {408, 24, 73, 25}});
    bitb2.create(page, {.caption = "添加文件夹", .bounds = {408, 52, 73, 25}});
    BitBtn9.create(page, {.caption = "添加文件夹", .bounds = {408, 80, 73, 25}});
    bitb3.create(page, {.caption = "删除", .bounds = {408, 108, 73, 25}, .enabled = false});
    bitb4.create(page, {.caption = "删除所有", .bounds = {408, 136, 73, 25}, .enabled = false});

    ListView1.onDblClick = [this] { ListView1DblClick(); };
    ListView1.onItemChanged = [this] { UpdateButtons(); };
    ListView1.onDropFiles = [this](const std::vector<std::filesystem::path>& dropped) { ListView1DropFiles(dropped); };

    OpenDialog1 = {.filters = {{"PDF files", "*.pdf;*.PDF"}}, .filterIndex = 1, .multiSelect = true,
                   .defaultExtension = "pdf"};

    bitb1.onClick = [this] { bitb1Click(); };
    bitb2.onClick = [this] { bitb2Click(); };
    BitBtn9.onClick = [this] { BitBtn9Click(); };
    bitb3.onClick = [this] { bitb3Click(); };
    bitb4.onClick = [this] { bitb4Click(); };
}

void SourceListPanel::UpdateButtons() {
    const bool any = ListView1.itemCount() > 0;
    bitb4.setEnabled(any);
    bitb3.setEnabled(any && ListView1.selectedIndex() >= 0);
}

namespace {

// Scrolls the selected entry, if any, fully into view.
void revealSelection(forms::ListView& list) {
    const int selected = list.selectedIndex();
    if (selected >= 0) list.ensureVisible(selected);
}

}  // namespace

void SourceListPanel::bitb1Click() {
    const auto chosen = forms::dialogs().openFiles(window_.hwnd(), OpenDialog1);
    if (chosen.empty()) return;
    for (const auto& file : chosen) {
        const std::string path = folio::utf8FromPath(file);
        if (!sourceList.Contains(path)) sourceList.Append(path);
    }
    // Also when every file was listed already: the entry that was last becomes the selected one.
    ListView1.select(ListView1.itemCount() - 1);
    UpdateButtons();
    revealSelection(ListView1);
}

void SourceListPanel::bitb2Click() {
    const auto picked = forms::dialogs().browseForFolder(window_.hwnd(), "Please select PDF file folder");
    if (!picked) return;
    const std::string folder = folio::WithoutTrailingSeparator(folio::utf8FromPath(*picked));
    folio::FolderSearch search(folder);
    folio::FolderEntry entry;
    bool added = false, anyPdf = false;
    while (search.next(entry)) {
        if (entry.folder) continue;  // this folder only
        const std::string path = folder + folio::kPathSeparator + entry.name;
        if (!folio::IsPdfSourcePath(path, entry.name)) continue;
        anyPdf = true;
        if (sourceList.Contains(path)) continue;
        sourceList.Append(path);
        added = true;
    }
    if (!anyPdf) return;  // a folder without PDF files leaves the list as it was, scrolled as it was
    if (added) ListView1.select(ListView1.itemCount() - 1);
    revealSelection(ListView1);
}

// Runs the folder scan dialog over one folder tree; true when it appended anything.
bool SourceListPanel::scanFolderTree(const std::filesystem::path& folder) {
    Form8->Memo1.setText("");
    Form8->sourceList = &sourceList;
    Form8->scanFolder = folio::WithoutTrailingSeparator(folio::utf8FromPath(folder));
    Form8->Timer1.setEnabled(true);
    Form8->showModal();
    return Form8->added;
}

void SourceListPanel::BitBtn9Click() {
    if (!Form8) return;
    const auto picked = forms::dialogs().browseForFolder(window_.hwnd(), "Please select PDF file folder");
    if (!picked) return;
    if (scanFolderTree(*picked)) ListView1.select(ListView1.itemCount() - 1);
    revealSelection(ListView1);
}

void SourceListPanel::ListView1DropFiles(const std::vector<std::filesystem::path>& dropped) {
    bool pdfDropped = false, added = false;
    for (const auto& item : dropped) {
        std::error_code error;
        if (std::filesystem::is_directory(item, error)) {
            if (!Form8) continue;
            added = scanFolderTree(item) || added;
            if (!Form8->completed) break;  // Cancel ends the whole drop
        } else if (std::filesystem::is_regular_file(item, error) &&
                   folio::UpperExtension(folio::utf8FromPath(item.filename())) == ".PDF") {
            pdfDropped = true;
            const std::string path = folio::utf8FromPath(item);
            if (!sourceList.Contains(path)) sourceList.Append(path);
        }
    }
    if (!pdfDropped && !added) return;
    // As Add files: the last entry becomes the selected one, also when every dropped
    // file was listed already.
    ListView1.select(ListView1.itemCount() - 1);
    UpdateButtons();
    revealSelection(ListView1);
}

void SourceListPanel::bitb3Click() {
    const int removed = ListView1.selectedIndex();
    if (removed >= 0) sourceList.Delete(removed);
    ListView1.select(folio::SelectionAfterDelete(removed, ListView1.itemCount()));
    UpdateButtons();
}

// A double-click deletes as bitb3 does, whether or not that button is enabled.
void SourceListPanel::ListView1DblClick() { bitb3Click(); }

void SourceListPanel::bitb4Click() {
    sourceList.Clear();
    UpdateButtons();
}
