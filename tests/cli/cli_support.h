#pragma once
// Runs the built folioexe-cli as a child process and collects what it printed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "native/pdf_fixture.h"
#include "native/test_support.h"

namespace folio::test {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// Starts the CLI with TMPDIR pointing at `temp`, so its working folders can be checked.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const std::filesystem::path& temp,
               const std::filesystem::path& capture) {
        outFile_ = capture / "stdout.txt";
        errFile_ = capture / "stderr.txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::setenv("TMPDIR", temp.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(FOLIO_CLI));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(FOLIO_CLI, argv.data());
            ::_exit(127);
        }
    }
    void signal(int number) { ::kill(pid_, number); }
    CliRun wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        CliRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readText(outFile_);
        run.err = readText(errFile_);
        return run;
    }

private:
    pid_t pid_ = -1;
    std::filesystem::path outFile_, errFile_;
};

// A PDF of `size` bytes that carries random bytes: every source is opened before it is
// converted (native/pdf_fixture.h).
inline Bytes pdfBytes(std::size_t size, std::uint32_t seed) {
    const std::string pdf = pdfOfSize(size, seed);
    return Bytes(pdf.begin(), pdf.end());
}

// A folder per test with a temp folder for the CLI's working folders inside.
class CliTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        temp_ = dir / "tmp";
        std::filesystem::create_directories(temp_);
    }
    CliRun run(const std::vector<std::string>& args) { return CliProcess(args, temp_, dir).wait(); }
    // Working folders live under <temp>/kestrix/temp; after any run that folder is empty.
    std::vector<std::filesystem::path> leftoverWorkingFolders() const {
        std::vector<std::filesystem::path> left;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(temp_ / "kestrix" / "temp", error))
            left.push_back(entry.path());
        return left;
    }
    std::filesystem::path pdf(const std::string& name, std::size_t size, std::uint32_t seed) {
        std::filesystem::path file = dir / "src" / name;
        std::filesystem::create_directories(file.parent_path());
        writeAll(file, pdfBytes(size, seed));
        return file;
    }
    std::filesystem::path temp_;
};

}  // namespace folio::test
