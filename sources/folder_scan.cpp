#include "sources/folder_scan.h"

#include <optional>
#include <set>
#include <vector>

#include "platform/file.h"
#include "platform/folder_search.h"
#include "platform/text.h"

namespace folio {

namespace {

// The folders a walk has entered, by identity: links and junctions are followed wherever
// they lead, and one that leads to a folder already entered (an enclosing one, or one
// reached before by another way) is not entered again, so every walk ends. Only a link can
// lead to a folder twice, and telling a folder's identity costs the system a call (under
// Wine, more than reading the folder), so none is asked for until the walk meets its first
// link: then every folder entered so far is identified, and each one entered after it.
class EnteredFolders {
public:
    // True the first time a folder is met; `throughLink` says whether a link led to it.
    bool enterFirstTime(const std::string& folder, bool throughLink) {
        if (throughLink && !linksMet_) {
            linksMet_ = true;
            for (const std::string& earlier : unidentified_)
                if (auto identity = fileIdentityOf(pathFromUtf8(earlier))) identities_.insert(*identity);
            unidentified_ = {};
        }
        if (!linksMet_) {
            unidentified_.push_back(folder);
            return true;
        }
        const std::optional<FileIdentity> identity = fileIdentityOf(pathFromUtf8(folder));
        // A link whose target cannot be told apart is left alone: it might lead back.
        if (!identity) return !throughLink;
        return identities_.insert(*identity).second;
    }

private:
    bool linksMet_ = false;
    std::vector<std::string> unidentified_;  // entered before the first link
    std::set<FileIdentity> identities_;
};

struct Walk {
    ScanHost& host;
    bool added = false;
    EnteredFolders entered;
};

void scan(const std::string& folder, Walk& walk, bool throughLink) {
    const std::string d = WithoutTrailingSeparator(folder);
    if (!walk.entered.enterFirstTime(d, throughLink)) return;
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
    Walk walk{host, false, {}};
    scan(folder, walk, false);
    return walk.added;
}

}  // namespace folio
