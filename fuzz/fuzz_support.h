/*
 * Gives the fuzz targets a per-process scratch folder that is removed at exit, whole-file byte I/O
 * that aborts on failure, and `finding`, which aborts with a message. It also has a strict UTF-8
 * test and a recursive-descent JSON checker. `JsonCheck::valid` runs `isUtf8` first, so the string
 * scanner can pass bytes at or above 0x80 through unchecked.
 */
#pragma once
// What the fuzz targets share: a private scratch folder in memory-backed storage, files
// written from the fuzzer's bytes, the fixtures read once, and the checks that turn a wrong
// result into a finding (libFuzzer reports every abort with its input).
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace folio::fuzz {

using Bytes = std::vector<std::uint8_t>;

// $FOLIO_FUZZ_TMP, else /dev/shm when it exists, else the temporary folder; one folder per
// process, so parallel runs do not meet.
inline const std::filesystem::path& scratch() {
    // The lambda runs once, on the first call, so the folder and its exit handler are set up once
    // per process.
    static const std::filesystem::path folder = [] {
        std::filesystem::path base;
        if (const char* env = std::getenv("FOLIO_FUZZ_TMP")) base = env;
        else if (std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
        else base = std::filesystem::temp_directory_path();
        std::filesystem::path f = base / ("folio-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        std::atexit([] {
            std::error_code ignored;
            // By exit `folder` is already initialised, so this call returns the same path. The
            // error_code overload keeps `remove_all` from throwing during exit.
            std::filesystem::remove_all(scratch(), ignored);
        });
        return f;
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    // `trunc` stops a shorter input from keeping the tail of the previous run's file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed write stops the run rather than letting the target read a stale or partial file.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    // `istreambuf_iterator` copies raw bytes and skips no whitespace.
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // Lead bytes 0xC0 and 0xC1 can only give overlong two-byte forms, and 0xF5 and above
        // exceed U+10FFFF, so all of these fall to `return false`. `n` counts the continuation
        // bytes.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // `i + n` is the index of the last continuation byte. With a size of 3, i = 1 and n = 2,
        // index 3 is out of range and the sequence is rejected.
        if (i + n >= s.size()) return false;  // the sequence runs past the end
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, so it is an overlong form and is rejected.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A strict JSON checker (RFC 8259 grammar, UTF-8 text): true when `text` is one JSON value.
class JsonCheck {
public:
    static bool valid(std::string_view text) {
        if (!isUtf8(text)) return false;
        JsonCheck c(text);
        c.blank();
        if (!c.value(0)) return false;
        c.blank();
        // Anything left after the value fails. For "1 2" the check stops at the 2.
        return c.at_ == text.size();
    }

private:
    explicit JsonCheck(std::string_view t) : t_(t) {}
    bool more() const { return at_ < t_.size(); }
    char peek() const { return more() ? t_[at_] : '\0'; }
    void blank() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    bool word(std::string_view w) {
        if (t_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool digits() {
        std::size_t from = at_;
        while (more() && peek() >= '0' && peek() <= '9') ++at_;
        return at_ > from;
    }
    bool number() {
        eat('-');
        // A leading 0 takes no further digits, so "[01]" fails when its closing bracket is
        // expected.
        if (eat('0')) {
        } else if (!digits()) {
            return false;
        }
        // A fraction needs at least one digit, so "1." fails.
        if (eat('.') && !digits()) return false;
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (!eat('+')) eat('-');
            if (!digits()) return false;
        }
        return true;
    }
    bool string() {
        if (!eat('"')) return false;
        while (more()) {
            unsigned char c = static_cast<unsigned char>(t_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            // A backslash at the end reads as '\0', which is not an escape, so the string fails.
            char e = peek();
            ++at_;
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++at_)
                    if (!more() || !std::isxdigit(static_cast<unsigned char>(peek()))) return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    bool value(int depth) {
        // The depth cap bounds the recursion, so nesting deeper than 64 counts as invalid.
        if (depth > 64) return false;
        blank();
        char c = peek();
        if (c == '{') return members(depth, '}', true);
        if (c == '[') return members(depth, ']', false);
        if (c == '"') return string();
        if (c == 't') return word("true");
        if (c == 'f') return word("false");
        if (c == 'n') return word("null");
        // Any other character reaches `number`, which fails because it finds no digit.
        return number();
    }
    bool members(int depth, char close, bool object) {
        // Skips the opening bracket that `value` has already peeked.
        ++at_;
        blank();
        if (eat(close)) return true;
        for (;;) {
            blank();
            if (object) {
                if (!string()) return false;
                blank();
                if (!eat(':')) return false;
            }
            if (!value(depth + 1)) return false;
            blank();
            if (eat(close)) return true;
            // After a comma the loop demands another member, so "[1,]" fails in `number`.
            if (!eat(',')) return false;
        }
    }

    std::string_view t_;
    std::size_t at_ = 0;
};

}  // namespace folio::fuzz
