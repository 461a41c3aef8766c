#pragma once
// The walk of the folder scan: depth-first through a folder tree, appending every PDF file
// not yet listed. It runs on the window thread and hands control to the window's message
// pump before every entry, so that the dialog repaints and its Cancel button works.
#include <string>

#include "sources/source_list.h"

namespace folio {

class ScanHost {
public:
    virtual ~ScanHost() = default;
    // The scan entered `folder` (the status line shows it).
    virtual void entering(const std::string& folder) = 0;
    // Handles the window messages waiting now.
    virtual void processMessages() = 0;
    virtual bool cancelled() const = 0;
    virtual SourceList& list() = 0;
};

// Scans `folder` and everything beneath it. Links, junctions and mount points are followed
// wherever they lead, but no folder is entered twice (by identity: volume serial number and
// file index on Windows, device and inode elsewhere), so a link back to an enclosing folder
// ends the walk there. Returns true when at least one entry was appended.
bool ScanFolderTree(const std::string& folder, ScanHost& host);

}  // namespace folio
