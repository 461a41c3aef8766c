#include "sources/folder_scan.h"

#include <optional>
#include <set>

#include "platform/file.h"
#include "platform/folder_search.h"
#include "platform/text.h"

namespace folio {

namespace {

struct Walk {
    ScanHost& host;
    bool added = false;
    // Every folder entered, by identity: links and junctions are followed wherever they
    // lead, and one that leads to a folder already entered (an enclosing one, or one
    // reached before by another way) is not entered again, so every walk ends.
    std::set<FileIdentity> entered;
};

void scan(const std::string& folder, Walk& walk, bool throughLink) {
    const std::string d = WithoutTrailingSeparator(folder);
    const std::optional<FileIdentity> identity = fileIdentityOf(pathFromUtf8(d));
    // A link whose target cannot be told apart is left alone: it might lead back.
    if (identity ? !walk.entered.insert(*identity).second : throughLink) return;
    ScanHost& host = walk.host;
    host.entering(d);
    FolderSearch search(d);
    FolderEntry entry;
    while (search.next(entry)) {
        host.processMessages();
        if (host.cancelled()) break;
        if (entry.name == "." || entry.name == "..") continue;
        if (entry.folder) {
            scan(d + kPathSeparator + entry.name, walk, entry.link);
            continue;
        }
        host.processMessages();
        if (host.cancelled()) break;
        // Most files of a tree are not PDF files: their names alone rule them out, before
        // any path is put together.
        if (UpperExtension(entry.name) != ".PDF") continue;
        std::string path = d + kPathSeparator + entry.name;
        if (!IsPdfSourcePath(path, entry.name)) continue;
        SourceList& list = host.list();
        if (list.Contains(path)) continue;
        host.processMessages();
        list.Append(path);
        host.processMessages();
        walk.added = true;
    }
}

}  // namespace

bool ScanFolderTree(const std::string& folder, ScanHost& host) {
    Walk walk{host};
    scan(folder, walk, false);
    return walk.added;
}

}  // namespace folio
