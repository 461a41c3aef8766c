#pragma once
// The source list's rules, apart from the window that shows it: which files of a folder
// are taken, what counts as the same entry, and which entry is selected after a delete.
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/text_rules.h"

namespace folio {

// The list of source documents as the commands and the folder scan use it.
class SourceList {
public:
    virtual ~SourceList() = default;
    virtual int Count() const = 0;
    virtual std::string Entry(int index) const = 0;
    // Adds an entry at the end. Callers ask Contains first.
    virtual void Append(const std::string& path) = 0;
    // True when an entry has exactly this text: the whole path, letter case included.
    virtual bool Contains(std::string_view path) const;
    // While held, appended entries are counted at once but shown together when the hold
    // ends: a scan that appends thousands redraws the list once per batch.
    virtual void HoldDisplay(bool hold) { (void)hold; }
};

// A file that the folder commands add: `path` holds no "~$" anywhere (Office's lock files
// and folders of them), and `fileName` ends in ".pdf" in any letter case.
bool IsPdfSourcePath(std::string_view path, std::string_view fileName);

// The folder text with any trailing separators removed ("C:\" gives "C:").
std::string WithoutTrailingSeparator(std::string_view folder);
// The folder text ending in exactly one separator, as the output folder field holds it.
std::string WithOneTrailingSeparator(std::string_view folder);

// After deleting the entry at `removed` (-1: nothing was selected, nothing removed), the
// entry to select in a list of `remaining` entries: the one that stood above the removed
// entry, or the new first entry when the first was removed; -1 for none.
int SelectionAfterDelete(int removed, int remaining);

}  // namespace folio
