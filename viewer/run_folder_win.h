#pragma once
// Earlier viewers restored the document into a private folder of each run under
// %TEMP%\FolioEXE, marked as in use by a lock file held open without sharing. The viewer
// now reads the document from its own file and writes nothing there; it only removes the
// folders that runs of earlier viewers left behind (crashed or killed ones).
#include <string>

namespace folio::viewer {

std::wstring runFoldersBase();
// Removes the folders of runs that ended without cleaning up; a folder whose lock is still
// held (its viewer runs) stays. Returns how many were removed.
int removeLeftoverRunFolders();

}  // namespace folio::viewer
