/*
 * Gives the native tests a fresh scratch folder for each test, whole-file byte and text I/O,
 * seeded random bytes, little-endian word reads and a progress view that records what it is shown.
 * ScratchTest makes its folder in SetUp and removes it in TearDown, so files a test writes with
 * writeAll last only for that test. RecordingView keeps the last position it was given, so
 * barPosition reflects the most recent showProgress. Its processMessages can run a hook set by the
 * test.
 */
#pragma once
// Helpers shared by the native tests: a scratch folder per test and whole-file I/O.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "format/progress.h"

namespace folio::test {

using Bytes = std::vector<std::uint8_t>;

// A missing or unreadable file gives empty Bytes rather than an error.
inline Bytes readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::filesystem::path& file) {
    Bytes bytes = readAll(file);
    return std::string(bytes.begin(), bytes.end());
}

// An existing file is truncated; write failures pass silently.
inline void writeAll(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    writeAll(file, Bytes(text.begin(), text.end()));
}

// The same seed always gives the same bytes, so tests repeat exactly; low and high are inclusive.
inline Bytes randomBytes(std::size_t count, std::uint32_t seed, int low = 0, int high = 255) {
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> pick(low, high);
    Bytes out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(pick(engine));
    return out;
}

// Reads little-endian. at() throws std::out_of_range when fewer than four bytes remain.
inline std::uint32_t wordAt(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes.at(offset)) | (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

// A fresh folder for one test, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A '/' in a test name would turn the folder name into a nested path.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test runs that happen at the same time out of each other's folders.
        dir = std::filesystem::temp_directory_path() / ("folio-native-" + std::to_string(::getpid()) + "-" + name);
        // Clears anything left behind by an earlier run that crashed.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are restored first so that folders a test made read-only can still be
        // removed. The error_code overloads keep TearDown from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
};

// Records what the progress reports show and lets a test act inside the message pump.
class RecordingView : public ProgressView {
public:
    int barPosition() const override { return position; }
    void showProgress(int newPosition, const std::string& percent) override {
        position = newPosition;
        shown.push_back(newPosition);
        texts.push_back(percent);
    }
    // Lets a test act inside the message pump, through onPump, while counting each pump.
    void processMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    int position = 0;
    int pumps = 0;
    std::vector<int> shown;
    std::vector<std::string> texts;
    std::function<void()> onPump;
};

}  // namespace folio::test
