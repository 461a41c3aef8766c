/*
 * Walks one folder with FindFirstFileExW and FindNextFileW. The first entry arrives together with
 * the search handle, so it waits in `data`, marked pending, until next hands it out; later calls
 * fetch each further entry. Kinds come from the attributes the search returns, without opening the
 * entry.
 */
#include "platform/folder_search.h"

#include <windows.h>

#include "platform/text.h"

namespace folio {

struct FolderSearch::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false;  // `data` holds an entry not yet handed out
};

FolderSearch::FolderSearch(const std::string& folder) : state_(std::make_unique<State>()) {
    std::wstring pattern = widen(folder + "\\*.*");
    // The basic information level skips the short 8.3 names, which nobody here reads.
    state_->handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state_->data, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A failed start leaves nothing pending, and next then ends at once.
    state_->pending = state_->handle != INVALID_HANDLE_VALUE;
}

FolderSearch::~FolderSearch() {
    if (state_->handle != INVALID_HANDLE_VALUE) FindClose(state_->handle);
}

bool FolderSearch::next(FolderEntry& entry) {
    if (!state_->pending) {
        if (state_->handle == INVALID_HANDLE_VALUE || !FindNextFileW(state_->handle, &state_->data)) return false;
    }
    // Cleared before use so that the following call fetches a new entry instead of repeating this
    // one.
    state_->pending = false;
    entry.name = narrow(state_->data.cFileName);
    entry.folder = (state_->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.link = (state_->data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
}

}  // namespace folio
