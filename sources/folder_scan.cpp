#include "sources/folder_scan.h"

#include "platform/folder_search.h"

namespace folio {

namespace {

void scan(const std::string& folder, ScanHost& host, bool& added) {
    const std::string d = WithoutTrailingSeparator(folder);
    host.entering(d);
    FolderSearch search(d);
    FolderEntry entry;
    while (search.next(entry)) {
        host.processMessages();
        if (host.cancelled()) break;
        if (entry.name == "." || entry.name == "..") continue;
        if (entry.folder) {
            if (!entry.link) scan(d + kPathSeparator + entry.name, host, added);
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
        added = true;
    }
}

}  // namespace

bool ScanFolderTree(const std::string& folder, ScanHost& host) {
    bool added = false;
    scan(folder, host, added);
    return added;
}

}  // namespace folio
