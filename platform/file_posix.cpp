#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folio {

namespace {
thread_local int lastError = 0;
// Records errno as this thread's last file error and passes a result through.
template <typename T>
T failed(T result) {
    lastError = errno;
    return result;
}
}  // namespace

std::string lastFileErrorText() {
    if (lastError == 0) return {};
    char buffer[256];
    // The GNU strerror_r returns its text (maybe not in buffer); the XSI one fills buffer.
    auto text = ::strerror_r(lastError, buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(text), int>) return buffer;
    else return text;
}

void clearFileError() { lastError = 0; }

File::File(const char* path, Mode mode, Share /*share*/) {
    // O_NONBLOCK: a FIFO must never hold the program inside open(); on ordinary files the
    // flag changes nothing.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY; break;
    // Emptied below, and only when it holds something: on ext4, truncating a file that is
    // already empty (the temporary output the builder has just made) marks it for write-back
    // as soon as it is closed, so every build would wait for the disk with its own data.
    case Mode::Create: flags |= O_WRONLY | O_CREAT; break;
    case Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    do {
        fd_ = ::open(path, flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        lastError = errno;
        return;
    }
    // A folder opens for reading on POSIX; treat it as "not a file" like Windows does.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        lastError = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    regular_ = S_ISREG(st.st_mode);
    if (mode == Mode::Create && regular_ && st.st_size != 0 && ::ftruncate(fd_, 0) != 0) {
        lastError = errno;
        ::close(fd_);
        fd_ = -1;
    }
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), regular_(other.regular_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        regular_ = other.regular_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::isOpen() const { return fd_ >= 0; }

bool File::isRegular() const { return fd_ >= 0 && regular_; }

std::optional<std::uint64_t> File::size() const {
    struct stat st {};
    if (fd_ < 0) return std::nullopt;
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return failed(std::nullopt);
    return static_cast<std::uint64_t>(st.st_size);
}

bool File::seek(std::uint64_t offset) {
    if (fd_ < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) return true;
    return failed(false);
}

std::optional<std::uint64_t> File::seekEnd() {
    if (fd_ < 0) return std::nullopt;
    off_t at = ::lseek(fd_, 0, SEEK_END);
    if (at < 0) return failed(std::nullopt);
    return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::position() const {
    if (fd_ < 0) return std::nullopt;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return failed(std::nullopt);
    return static_cast<std::uint64_t>(at);
}

std::optional<std::size_t> File::readSome(void* buffer, std::size_t count) {
    if (fd_ < 0) return std::nullopt;
    for (;;) {
        ssize_t got = ::read(fd_, buffer, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return failed(std::nullopt);
    }
}

bool File::writeAll(const void* buffer, std::size_t count) {
    if (fd_ < 0) return false;
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        ssize_t put = ::write(fd_, at, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return failed(false);
        }
        if (put == 0) return false;
        at += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::close() {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) return failed(false);
    return true;
}

std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto ia = fileIdentityOf(a);
    return ia && ia == fileIdentityOf(b);
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename() replaces a file in one step and refuses to replace a folder with a file.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    return failed(false);
}

// The hold is an exclusive flock: advisory, so the build's own writers pass, and released
// by the system when the holder ends, however it ends.
FileHold::FileHold(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileHold::~FileHold() { release(); }

FileHold::FileHold(FileHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileHold::held() const { return fd_ >= 0; }

void FileHold::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool removeUnheldFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return failed(false);
    struct stat opened {}, named {};
    bool removed = false;
    // The lock is free only when no holder is alive; the name must still be this file.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(path.c_str()) == 0 || failed(false);
    else
        failed(false);
    ::close(fd);
    return removed;
}

}  // namespace folio
