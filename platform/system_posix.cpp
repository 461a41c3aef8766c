/*
 * POSIX versions of the operating-system seams, built so that their results match the Windows
 * ones. The temporary folder ends with a separator, the GUID text has the braced upper-case form,
 * and the file size is cut to its low 32 bits as in a directory-search record. Resources cannot
 * come from the executable, so startup code registers byte arrays in a process-wide map guarded by
 * a mutex, keyed by type and name in ASCII lower case; a lookup finds only what was registered
 * before it. Opening a target runs xdg-open in a detached grandchild process.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/file.h"

namespace folio {

namespace {

// The cast to unsigned char keeps bytes above 0x7F valid for std::tolower. In the C locale only A
// to Z change, so "ICON" and "icon" give the same key.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The spans do not own their bytes: the registered arrays must stay valid as long as they can be
// looked up.
struct ResourceRegistry {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::span<const std::uint8_t>> entries;
};

// A function-local static is built on first use, so registrations made from static initialisers in
// other files do not depend on the order of initialisation.
ResourceRegistry& registry() {
    static ResourceRegistry instance;
    return instance;
}

}  // namespace

std::string TempFolderPath() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder = fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp";
    // folder is never empty here, so back() always has a character to read. TMPDIR=/var/tmp gives
    // "/var/tmp/"; an unset or empty TMPDIR gives "/tmp/".
    if (folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string NewGuidText() {
    std::uint8_t bytes[16];
    File source("/dev/urandom", File::Mode::Read);
    if (!source.readExact(bytes, sizeof bytes)) return {};
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 38 characters (32 hex digits, 4 hyphens and 2 braces) plus the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Mirrors what a directory search would report: -1 for a path that cannot be made absolute or does
// not exist, and 0 for a folder.
std::int32_t FileSizeOf(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return -1;
    auto status = std::filesystem::status(absolute, error);
    if (error || !std::filesystem::exists(status)) return -1;
    if (std::filesystem::is_directory(status)) return 0;  // a directory search reports folders as size 0
    // A 3,000,000,000-byte file gives -1,294,967,296, and a file of 4 GiB plus 5 bytes gives 5.
    auto size = std::filesystem::file_size(absolute, error);
    if (error) return -1;
    // The low 32 bits, as the search record's size field holds them.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

void registerOwnResource(const std::string& type, const std::string& name, std::span<const std::uint8_t> data) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    // A later registration of the same type and name, in any letter case, replaces the earlier
    // span.
    r.entries[{lowerAscii(type), lowerAscii(name)}] = data;
}

std::optional<std::span<const std::uint8_t>> ownResource(const std::string& type, const std::string& name) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.entries.find({lowerAscii(type), lowerAscii(name)});
    if (found == r.entries.end()) return std::nullopt;
    return found->second;
}

bool deleteFolderTree(const std::filesystem::path& folder) {
    std::error_code error;
    // symlink_status lets a dangling link count as present, and remove_all removes a link itself,
    // not what it points to. An empty or absent path gives false.
    if (folder.empty() || !std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return false;
    std::filesystem::remove_all(folder, error);
    return !error;
}

std::filesystem::path moduleFolder() {
    std::error_code error;
    // On Linux, /proc/self/exe is a link to the running executable. When it cannot be read, the
    // result is an empty path.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path();
}

bool shellOpen(const std::string& target) {
    // Two forks so that the opener is not our child and leaves no zombie behind; the
    // target is passed as one argument, never through a shell.
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The standard streams go to /dev/null, so the opener neither reads from nor writes to
            // this program's terminal.
            int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                ::dup2(devNull, STDIN_FILENO);
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
            }
            ::execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    // The wait is only for the intermediate child and is retried when a signal interrupts it. That
    // child exits with 0 once the grandchild is forked and with 1 when that fork fails, so true
    // means only that the grandchild was forked. The outcome of xdg-open, even a failed exec
    // (127), is not seen here.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace folio
