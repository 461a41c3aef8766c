#pragma once
// Helpers of the icon and PE resource tests: synthetic .ico files, the PE fixtures, and the
// independent pefile reader (tests/pe_check.py) run on a result.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace folio::test {

// One image of a synthetic icon file; the payload is opaque to the replacement.
struct IconImage {
    std::uint8_t width = 16, height = 16, colours = 0;
    std::uint16_t planes = 1, bits = 32;
    Bytes payload;
};

inline void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An .ico file: header, directory, then the images in order.
inline Bytes makeIcon(const std::vector<IconImage>& images, std::uint16_t type = 1) {
    Bytes out;
    put16(out, 0);
    put16(out, type);
    put16(out, static_cast<std::uint16_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const IconImage& i : images) {
        out.push_back(i.width);
        out.push_back(i.height);
        out.push_back(i.colours);
        out.push_back(0);
        put16(out, i.planes);
        put16(out, i.bits);
        put32(out, static_cast<std::uint32_t>(i.payload.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(i.payload.size());
    }
    for (const IconImage& i : images) out.insert(out.end(), i.payload.begin(), i.payload.end());
    return out;
}

inline std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(FOLIO_TEST_DATA) / name; }

inline std::string crcText(const Bytes& bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    return text;
}

// A resource line as pe_check.py prints it.
inline std::string resourceLine(const std::string& type, const std::string& name, int language, const Bytes& bytes) {
    return type + "|" + name + "|" + std::to_string(language) + "|" + std::to_string(bytes.size()) + "|" + crcText(bytes);
}

struct PeCheck {
    int status = -1;                 // 0: the image passed every layout check
    std::vector<std::string> lines;  // resources, or FAIL lines
    std::string output;
};

inline PeCheck runPeCheck(const std::filesystem::path& exe) {
    PeCheck result;
    std::string command = std::string(FOLIO_PE_CHECK) + " '" + exe.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) result.lines.push_back(line);
    return result;
}

}  // namespace folio::test
