/*
 * Implements File, FileHold and the file helpers on Windows handles. Every failing call goes
 * through failed(), which stores GetLastError in a per-thread slot; lastFileErrorText turns that
 * slot into UTF-8 text and clearFileError resets it. File and FileHold each own at most one
 * handle, null when closed, handed over by moves and closed by their destructors. The identity
 * helpers and removeUnheldFile open short-lived handles of their own.
 */
#include "platform/file.h"

#include <windows.h>

namespace folio {

namespace {
HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }
// 2^30 bytes fits a DWORD with room to spare. readSome returns a short count above it and writeAll
// loops, so 3 GiB is written in three calls.
constexpr DWORD kMaxIo = 1u << 30;  // ReadFile/WriteFile take a DWORD count

thread_local DWORD lastError = 0;
template <typename T>
T failed(T result) {
    lastError = ::GetLastError();
    // A failure the system left without a code is stored as ERROR_GEN_FAILURE, so
    // lastFileErrorText never reads it as no failure.
    if (lastError == 0) lastError = ERROR_GEN_FAILURE;
    return result;
}

// FormatMessageW allocates the text, which is freed with LocalFree. Trailing line breaks and
// spaces are cut, and WideCharToMultiByte runs twice: first for the UTF-8 length, then to fill.
// The result is empty when the system has no text for that code in that language.
std::string systemText(DWORD code, DWORD language) {
    wchar_t* text = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length > 0 && text) {
        std::wstring wide(text, length);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
        int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes));
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), bytes, nullptr, nullptr);
    }
    if (text) ::LocalFree(text);
    return out;
}

// The identity of an existing file or folder; false when it cannot be opened.
bool fileIdentity(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks only for metadata, and BACKUP_SEMANTICS lets a folder open. Sharing everything
    // means no other opener is turned away.
    HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BOOL ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    return ok != 0;
}
}  // namespace

std::string lastFileErrorText() {
    if (lastError == 0) return {};
    // The program's messages are English; the system's own language is the fallback.
    std::string text = systemText(lastError, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) text = systemText(lastError, 0);
    if (text.empty()) text = "system error " + std::to_string(lastError);
    return text;
}

void clearFileError() { lastError = 0; }

// Read asks for read access and every other mode for write only; NoWriters shares reading alone.
// Create maps to CREATE_ALWAYS, which empties an existing file, and CreateNew maps to CREATE_NEW;
// Read and Write open only existing files. On failure handle_ stays null and the error is
// recorded.
File::File(const wchar_t* path, Mode mode, Share share) {
    DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_WRITE;
    DWORD shareMode = share == Share::NoWriters ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    DWORD disposition = mode == Mode::Create ? CREATE_ALWAYS : mode == Mode::CreateNew ? CREATE_NEW : OPEN_EXISTING;
    HANDLE h = ::CreateFileW(path, access, shareMode, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failed(0);
        return;
    }
    handle_ = h;
    // Pipes, consoles and character devices report other types, so isRegular is false for them.
    regular_ = ::GetFileType(h) == FILE_TYPE_DISK;
}

File::~File() { close(); }

// The source is left closed so that its destructor does not close the handle a second time.
File::File(File&& other) noexcept : handle_(other.handle_), regular_(other.regular_) { other.handle_ = nullptr; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        regular_ = other.regular_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool File::isOpen() const { return handle_ != nullptr; }

bool File::isRegular() const { return handle_ != nullptr && regular_; }

std::optional<std::uint64_t> File::size() const {
    LARGE_INTEGER value{};
    if (!handle_) return std::nullopt;
    if (!::GetFileSizeEx(asHandle(handle_), &value) || value.QuadPart < 0) return failed(std::nullopt);
    return static_cast<std::uint64_t>(value.QuadPart);
}

bool File::seek(std::uint64_t offset) {
    // An offset above INT64_MAX cannot be a LONGLONG, so it is refused without recording an error.
    if (!handle_ || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (::SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN)) return true;
    return failed(false);
}

std::optional<std::uint64_t> File::seekEnd() {
    if (!handle_) return std::nullopt;
    LARGE_INTEGER zero{}, at{};
    if (!::SetFilePointerEx(asHandle(handle_), zero, &at, FILE_END)) return failed(std::nullopt);
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::optional<std::uint64_t> File::position() const {
    if (!handle_) return std::nullopt;
    LARGE_INTEGER zero{}, at{};
    if (!::SetFilePointerEx(asHandle(handle_), zero, &at, FILE_CURRENT)) return failed(std::nullopt);
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::optional<std::size_t> File::readSome(void* buffer, std::size_t count) {
    if (!handle_) return std::nullopt;
    DWORD got = 0;
    // One ReadFile call only: a count above kMaxIo is cut to it, so callers must expect fewer
    // bytes than asked. A result of 0 means the end of the file.
    DWORD ask = count > kMaxIo ? kMaxIo : static_cast<DWORD>(count);
    if (!::ReadFile(asHandle(handle_), buffer, ask, &got, nullptr)) return failed(std::nullopt);
    return static_cast<std::size_t>(got);
}

bool File::writeAll(const void* buffer, std::size_t count) {
    if (!handle_) return false;
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        DWORD put = 0;
        DWORD ask = count > kMaxIo ? kMaxIo : static_cast<DWORD>(count);
        if (!::WriteFile(asHandle(handle_), at, ask, &put, nullptr)) return failed(false);
        // A write that moves no bytes ends the loop instead of repeating forever; no error is
        // recorded.
        if (put == 0) return false;
        at += put;
        count -= put;
    }
    return true;
}

bool File::close() {
    if (!handle_) return true;
    BOOL ok = ::CloseHandle(asHandle(handle_));
    // Cleared even when CloseHandle fails, so the destructor never closes it again.
    handle_ = nullptr;
    if (!ok) return failed(false);
    return true;
}

std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!fileIdentity(path, info)) return std::nullopt;
    // The two halves join into one index: high 1 and low 2 give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto ia = fileIdentityOf(a);
    // The check on ia keeps two paths that both cannot be read from comparing equal as two empty
    // values.
    return ia && ia == fileIdentityOf(b);
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // MoveFileEx replaces a file in one step on one volume and refuses to replace a folder.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    return failed(false);
}

// The hold is a handle with read access that shares everything: writers, readers and a
// rename pass, but an opener that wants the file to itself does not.
FileHold::FileHold(const std::filesystem::path& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A path that cannot be opened leaves the hold empty, so held() is false, and no error is
    // recorded.
    if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

FileHold::~FileHold() { release(); }

FileHold::FileHold(FileHold&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool FileHold::held() const { return handle_ != nullptr; }

void FileHold::release() {
    if (handle_) ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
}

bool removeUnheldFile(const std::filesystem::path& path) {
    // Opening without sharing fails while any handle with access to the data is open; the
    // file goes when this one handle closes.
    HANDLE h = ::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed(false);
    BY_HANDLE_FILE_INFORMATION info{};
    // OPEN_REPARSE_POINT opened a link as itself, so a link shows the reparse attribute and is
    // kept, like a folder. A failed query also counts as not plain.
    const bool plainFile = ::GetFileInformationByHandle(h, &info) &&
                           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (!plainFile) {
        // Not ours to remove: cancel the deletion before the handle closes.
        FILE_DISPOSITION_INFO keep{FALSE};
        ::SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep);
    }
    // True only for a plain file whose handle closed; for anything else, the cancelled deletion
    // makes the result false.
    return ::CloseHandle(h) && plainFile;
}

}  // namespace folio
