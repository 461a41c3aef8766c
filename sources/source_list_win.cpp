// The source list held by a list view.
#include "sources/source_list_win.h"

// Only the sizes are compared: a set holding as many texts as the view has rows is taken as
// current, otherwise it is rebuilt from every row.
void ListViewSourceList::sync() const {
    const int count = view_.itemCount();
    if (static_cast<int>(texts_.size()) == count) return;
    texts_.clear();
    for (int i = 0; i < count; ++i) texts_.insert(view_.itemText(i));
}

// Syncing first means the insert below lands in a set that already matches the rows before this
// one.
void ListViewSourceList::Append(const std::string& path) {
    sync();
    view_.addItem(path);
    texts_.insert(path);
}

bool ListViewSourceList::Contains(std::string_view path) const {
    sync();
    return texts_.find(path) != texts_.end();
}

void ListViewSourceList::Delete(int index) {
    sync();
    if (index < 0 || index >= view_.itemCount()) return;
    // Erases a single copy of the text, so if the same path stands in two rows it still counts as
    // contained.
    if (auto found = texts_.find(view_.itemText(index)); found != texts_.end()) texts_.erase(found);
    view_.deleteItem(index);
}

void ListViewSourceList::Clear() {
    view_.clear();
    texts_.clear();
}
