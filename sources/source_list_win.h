#pragma once
// The source list held by a list view: one row per document, its text the full path.
#include <string>
#include <string_view>
#include <unordered_set>

#include "forms/controls.h"
#include "sources/source_list.h"

class ListViewSourceList final : public folio::SourceList {
public:
    explicit ListViewSourceList(forms::ListView& view) : view_(view) {}
    int Count() const override { return view_.itemCount(); }
    std::string Entry(int index) const override { return view_.itemText(index); }
    void Append(const std::string& path) override;
    // Asking the list view for every row's text would make a scan that adds n documents
    // take n² window messages; a set of the texts answers at once.
    bool Contains(std::string_view path) const override;
    void HoldDisplay(bool hold) override { view_.holdRows(hold); }
    void Delete(int index);
    void Clear();

private:
    // The rows are changed only through this object; should the count ever disagree, the
    // set is built again from the rows.
    void sync() const;

    forms::ListView& view_;
    // Looked up by string_view, without making a string of the path first.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    mutable std::unordered_multiset<std::string, TextHash, std::equal_to<>> texts_;
};
