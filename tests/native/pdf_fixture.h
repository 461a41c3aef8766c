#pragma once
// Documents for the tests that MuPDF opens as the viewer does: a real one-page PDF that carries
// the test's bytes in a stream no page uses. Every source is opened before it is converted, so a
// test document must be a PDF, not only start like one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace folio::test {

// A PDF of the given objects, numbered from 1 in order (the first must be the catalog), with
// its cross-reference table.
inline std::string pdfOfObjects(const std::vector<std::string>& bodies) {
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (const std::string& body : bodies) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The PDF around `payload`.
inline std::string pdfCarrying(std::string_view payload) {
    return pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                         "<< /Length " + std::to_string(payload.size()) + " >>\nstream\n" + std::string(payload) +
                             "\nendstream"});
}

// A PDF of exactly `size` bytes (at least the few hundred of the page itself) whose payload is
// random bytes from `seed`.
inline std::string pdfOfSize(std::size_t size, std::uint32_t seed) {
    const std::size_t frame = pdfCarrying({}).size();
    std::size_t payload = size > frame ? size - frame : 0;
    // The payload's length and the table's place are written in digits: take off what they add.
    for (int i = 0; i < 3 && payload > 0; ++i) {
        const std::size_t whole = pdfCarrying(std::string(payload, ' ')).size();
        if (whole == size) break;
        payload = whole > size ? payload - std::min(payload, whole - size) : payload + (size - whole);
    }
    std::mt19937 engine(seed);
    std::string bytes(payload, '\0');
    for (char& b : bytes) b = static_cast<char>(engine() & 0xFF);
    return pdfCarrying(bytes);
}

// A document cut off inside a large stream that stands between its catalog and its page tree:
// MuPDF repairs the file and finds the catalog, but no page.
inline std::string pdfCutBeforeItsPages() {
    return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n"
           "2 0 obj\n<< /Length 50000 >>\nstream\n" + std::string(3000, 'x');
}

// A one-page PDF of a little more than `payload` bytes, most of them a stream of zeros that
// the file system need not store (a sparse file): a huge document made in a moment.
inline void writeSparsePdf(const std::filesystem::path& file, std::uint64_t payload) {
    const std::string head = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    const std::string streamStart = "4 0 obj\n<< /Length " + std::to_string(payload) + " >>\nstream\n";
    const std::string streamEnd = "\nendstream\nendobj\n";
    const std::uint64_t object4 = head.size();
    const std::uint64_t xref = object4 + streamStart.size() + payload + streamEnd.size();
    auto entry = [](std::uint64_t at) {
        char line[24];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
        return std::string(line);
    };
    const std::string tail = streamEnd + "xref\n0 5\n0000000000 65535 f \n" + entry(head.find("1 0 obj")) +
                             entry(head.find("2 0 obj")) + entry(head.find("3 0 obj")) + entry(object4) +
                             "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << head << streamStart;
    out.seekp(static_cast<std::streamoff>(object4 + streamStart.size() + payload));
    out << tail;
}

}  // namespace folio::test
