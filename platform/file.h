#pragma once
// A file opened for one operation and closed when it goes out of scope. 64-bit offsets on
// every platform; short reads and writes are reported, never ignored.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace folio {

// The separator paths are joined with on this platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

class File {
public:
    enum class Mode {
        Read,    // existing file, read only
        Write,   // existing file, write only, not truncated
        Create,  // create or truncate, write only
        CreateNew,  // create a file that does not exist yet, write only; fails if anything is there
    };
    // NoWriters: no other opener may write or delete while we hold the file; readers may
    // (Windows only; POSIX has no mandatory sharing modes). A reader must stay possible so
    // that a FileHold on a build's temporary output does not lock the build itself out.
    enum class Share { All, NoWriters };

    File() = default;
    File(const std::filesystem::path& path, Mode mode, Share share = Share::All)
        : File(path.c_str(), mode, share) {}
    // The same for a path in the system's own form (wide on Windows): the viewer stub opens
    // its files this way and so links none of the C++ file system library.
    File(const std::filesystem::path::value_type* nativePath, Mode mode, Share share = Share::All);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opening never waits: a FIFO or device opens without blocking (and a FIFO without a
    // writer or reader fails at once). Callers that need file contents ask isRegular().
    bool isOpen() const;
    // An ordinary file on disk: not a FIFO, device, socket or console.
    bool isRegular() const;
    std::optional<std::uint64_t> size() const;
    bool seek(std::uint64_t offset);
    // Moves to the end; returns the new position (the file's length).
    std::optional<std::uint64_t> seekEnd();
    std::optional<std::uint64_t> position() const;
    // Reads up to count bytes; returns how many were read (0 at the end), or nullopt on error.
    std::optional<std::size_t> readSome(void* buffer, std::size_t count);
    // True only when exactly count bytes were read.
    bool readExact(void* buffer, std::size_t count);
    // True only when every byte was written.
    bool writeAll(const void* buffer, std::size_t count);
    // Closes now; false when the system reports an error (data may not have been written).
    bool close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // HANDLE; nullptr when closed
#else
    int fd_ = -1;
#endif
    bool regular_ = false;
};

// The system's reason for the last failed file operation of this thread (open, read, write,
// seek, close, replaceFile), in English, for example "No space left on device"; "" when
// nothing failed since clearFileError().
std::string lastFileErrorText();
void clearFileError();

// A path field names a choice only when it names an existing file: hint texts, folders and
// missing files do not.
bool isExistingFile(const std::filesystem::path& file);

// What makes a file or folder itself, whatever names and links lead to it: device and inode;
// volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
// The identity of what the path names, through links; nothing when it cannot be read.
std::optional<FileIdentity> fileIdentityOf(const std::filesystem::path& path);

// True when both paths name one existing file, by identity, whatever the names, links or
// letter case.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Moves `from` to `to` in one step, replacing a file that stands at `to` (never a folder):
// readers see either the old file or the new one, never a part of it.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// While it lives, marks an existing file as in use by this process, so that
// removeUnheldFile leaves it alone; a process that is killed leaves no mark. Writers that
// open the file with Share::All or Share::NoWriters are not hindered. On Windows the mark
// is an open handle, which the Windows resource updater (it wants the file to itself) and
// a rename must not meet: release() first.
class FileHold {
public:
    FileHold() = default;
    explicit FileHold(const std::filesystem::path& path);
    ~FileHold();
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool held() const;
    void release();

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // HANDLE
#else
    int fd_ = -1;
#endif
};

// Removes a file (never a folder or a link's target) that no process holds: no FileHold is
// on it, and on Windows no other handle either. False when it is held or cannot be removed.
bool removeUnheldFile(const std::filesystem::path& path);

// Little-endian 32-bit word helpers used by the container writer and reader.
inline void putWord(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}
inline std::uint32_t getWord(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

}  // namespace folio
