#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folio {

File::File(const std::filesystem::path& path, Mode mode, Share /*share*/) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Write: flags |= O_WRONLY; break;
    case Mode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    do {
        fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) {
        // A folder opens for reading on POSIX; treat it as "not a file" like Windows does.
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::isOpen() const { return fd_ >= 0; }

std::optional<std::uint64_t> File::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool File::seek(std::uint64_t offset) {
    if (fd_ < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::optional<std::uint64_t> File::seekEnd() {
    if (fd_ < 0) return std::nullopt;
    off_t at = ::lseek(fd_, 0, SEEK_END);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> File::position() const {
    if (fd_ < 0) return std::nullopt;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
}

std::optional<std::size_t> File::readSome(void* buffer, std::size_t count) {
    if (fd_ < 0) return std::nullopt;
    for (;;) {
        ssize_t got = ::read(fd_, buffer, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::nullopt;
    }
}

bool File::readExact(void* buffer, std::size_t count) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        auto got = readSome(at, count);
        if (!got || *got == 0) return false;
        at += *got;
        count -= *got;
    }
    return true;
}

bool File::writeAll(const void* buffer, std::size_t count) {
    if (fd_ < 0) return false;
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        ssize_t put = ::write(fd_, at, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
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
    return result == 0;
}

}  // namespace folio
