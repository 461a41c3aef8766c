/*
 * Reads a password line from a file or standard input, and signs a finished program with
 * osslsigncode. On Windows signing always fails with a message. Elsewhere the tool is first found
 * on PATH, then forked with two pipes: one carries the password on the child's descriptor 3, the
 * other collects its standard output and error. The signed copy is written beside the file under a
 * ".signed" name and renamed over it only after a clean exit, so a failure leaves the file
 * untouched.
 */
#include "cli/signing.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/text.h"

namespace folio::cli {

// Only the first line is read. An empty file or empty input gives an empty password, not a
// failure.
Result<std::string> readPasswordLine(const std::string& file, const std::string& flag) {
    std::string line;
    if (file == "-") {
        std::getline(std::cin, line);
    } else {
        std::ifstream in(pathFromUtf8(file), std::ios::binary);
        if (!in) return Result<std::string>::failed(flag + ": cannot read " + file);
        std::getline(in, line);
    }
    // Lets CRLF files give the same password as LF ones: "abc\r\n" reads as "abc\r" from getline
    // and becomes "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

#ifdef _WIN32

Status signOutput(const SigningKey&, const std::filesystem::path&) {
    return Status::failed("signing needs osslsigncode, which this build of folioexe-cli does not run");
}

#else

namespace {

// The program's full path from PATH, found before forking (the child may only exec).
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Each ':'-separated entry is tried in order. For "a:b" the candidates are "a/name" and then
    // "b/name"; after the last entry, end is the size and start goes past it.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // The first executable match wins. An empty result is what signOutput reports as "not
        // installed".
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The last non-empty line of what the tool said: its reason.
std::string lastLine(const std::string& text) {
    // Trailing newlines and spaces are skipped first. For "x\nerror: bad\n" end lands on the 'd'
    // and start on the '\n' before "error", giving "error: bad".
    std::size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos) return {};
    std::size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

Status signOutput(const SigningKey& key, const std::filesystem::path& file) {
    const std::string tool = findOnPath("osslsigncode");
    if (tool.empty()) return Status::failed("the output could not be signed (osslsigncode is not installed)");
    // For example, "out.exe" is signed into "out.exe.signed".
    const std::filesystem::path signedFile = file.string() + ".signed";
    // The password's end of a pipe becomes the child's descriptor 3.
    std::vector<std::string> args = {tool, "sign", "-pkcs12", key.pkcs12.string(), "-readpass", "/dev/fd/3", "-h", "sha256"};
    if (!key.timestampUrl.empty()) args.insert(args.end(), {"-ts", key.timestampUrl});
    args.insert(args.end(), {"-in", file.string(), "-out", signedFile.string()});
    // execv needs a null-terminated array of mutable char pointers. They point into `args`, which
    // lives until the function returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int password[2], said[2];
    // Close-on-exec keeps every pipe end out of the tool except those dup2'd onto 1, 2 and 3.
    if (::pipe2(password, O_CLOEXEC) != 0) return Status::failed("the output could not be signed (no pipe)");
    if (::pipe2(said, O_CLOEXEC) != 0) {
        ::close(password[0]);
        ::close(password[1]);
        return Status::failed("the output could not be signed (no pipe)");
    }
    pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec in a program with threads.
        ::dup2(said[1], STDOUT_FILENO);
        ::dup2(said[1], STDERR_FILENO);
        // If the read end already is 3, dup2(3, 3) would leave close-on-exec set, so the flag is
        // cleared here instead.
        if (password[0] == 3) ::fcntl(3, F_SETFD, 0);
        else ::dup2(password[0], 3);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(password[0]);
    ::close(said[1]);
    // The parent's copies of the child's ends are closed before fork failure is checked, so no
    // path leaks them.
    if (child < 0) {
        ::close(password[1]);
        ::close(said[0]);
        return Status::failed("the output could not be signed (no process)");
    }
    std::string line = key.password + "\n";
    ssize_t written = ::write(password[1], line.data(), line.size());
    (void)written;  // a tool that stopped early says why below
    // Zeroes the local copy of the password once it has been written.
    std::fill(line.begin(), line.end(), '\0');
    ::close(password[1]);
    std::string output;
    char buffer[4096];
    // End of file comes only when the child's copies of the write end close. Reading everything
    // before waitpid means a talkative tool never blocks on a full pipe.
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ignored;
    // Success needs a normal exit with status 0 and the signed file present as a regular file.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::is_regular_file(signedFile, ignored)) {
        std::filesystem::remove(signedFile, ignored);
        std::string reason = lastLine(output);
        return Status::failed("the output could not be signed (osslsigncode: " + (reason.empty() ? "failed" : reason) + ")");
    }
    // The rename replaces `file` in one step. If it fails, the signed copy is removed and the
    // original stays.
    std::filesystem::rename(signedFile, file, ignored);
    if (ignored) {
        std::filesystem::remove(signedFile, ignored);
        return Status::failed("the output could not be signed (the signed program could not take its place)");
    }
    return {};
}

#endif

}  // namespace folio::cli
