#include "platform/file.h"

#include <windows.h>

namespace folio {

namespace {
HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }
constexpr DWORD kMaxIo = 1u << 30;  // ReadFile/WriteFile take a DWORD count
}  // namespace

File::File(const std::filesystem::path& path, Mode mode, Share share) {
    DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_WRITE;
    DWORD shareMode = share == Share::Exclusive ? 0 : (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    DWORD disposition = mode == Mode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE h = ::CreateFileW(path.c_str(), access, shareMode, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

File::~File() { close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

bool File::isOpen() const { return handle_ != nullptr; }

std::optional<std::uint64_t> File::size() const {
    LARGE_INTEGER value{};
    if (!handle_ || !::GetFileSizeEx(asHandle(handle_), &value) || value.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value.QuadPart);
}

bool File::seek(std::uint64_t offset) {
    if (!handle_ || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(asHandle(handle_), to, nullptr, FILE_BEGIN) != 0;
}

std::optional<std::uint64_t> File::seekEnd() {
    if (!handle_) return std::nullopt;
    LARGE_INTEGER zero{}, at{};
    if (!::SetFilePointerEx(asHandle(handle_), zero, &at, FILE_END)) return std::nullopt;
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::optional<std::uint64_t> File::position() const {
    if (!handle_) return std::nullopt;
    LARGE_INTEGER zero{}, at{};
    if (!::SetFilePointerEx(asHandle(handle_), zero, &at, FILE_CURRENT)) return std::nullopt;
    return static_cast<std::uint64_t>(at.QuadPart);
}

std::optional<std::size_t> File::readSome(void* buffer, std::size_t count) {
    if (!handle_) return std::nullopt;
    DWORD got = 0;
    DWORD ask = count > kMaxIo ? kMaxIo : static_cast<DWORD>(count);
    if (!::ReadFile(asHandle(handle_), buffer, ask, &got, nullptr)) return std::nullopt;
    return static_cast<std::size_t>(got);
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
    if (!handle_) return false;
    const auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        DWORD put = 0;
        DWORD ask = count > kMaxIo ? kMaxIo : static_cast<DWORD>(count);
        if (!::WriteFile(asHandle(handle_), at, ask, &put, nullptr) || put == 0) return false;
        at += put;
        count -= put;
    }
    return true;
}

bool File::close() {
    if (!handle_) return true;
    BOOL ok = ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
    return ok != 0;
}

}  // namespace folio
