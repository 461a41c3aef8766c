// Opening a source the way the viewer will: what it refuses and why, what it accepts, and what
// opening reads of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/pdf_open.h"
#include "pdf_fixture.h"
#include "test_support.h"

namespace folio {
namespace {

using test::pdfCarrying;
using test::pdfOfSize;
using test::writeText;

class PdfOpen : public test::ScratchTest {};

// A copy of `plain` locked with a user password by Debian's qpdf (AES-256).
std::filesystem::path encrypted(const std::filesystem::path& plain, const std::filesystem::path& out) {
    const std::string command = "qpdf --encrypt user owner 256 -- '" + plain.string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (scripts/install-deps.sh installs qpdf)";
    return out;
}

TEST_F(PdfOpen, RefusesWhatTheViewerCannotShowAndSaysWhy) {
    writeText(dir / "good.pdf", pdfOfSize(5000, 1));
    writeText(dir / "header-only.pdf", "%PDF-1.7\n");
    writeText(dir / "truncated.pdf", test::pdfCutBeforeItsPages());
    writeText(dir / "no-pages.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                    "2 0 obj\n<< /Type /Pages /Count 0 /Kids [] >>\nendobj\n"
                                    "trailer\n<< /Root 1 0 R >>\n%%EOF\n");
    writeText(dir / "plain.pdf", pdfCarrying("the locked document"));
    encrypted(dir / "plain.pdf", dir / "locked.pdf");
    // Bytes before the header, as some producers write them: MuPDF finds its objects all the same.
    writeText(dir / "junk-first.pdf", std::string(900, 'j') + pdfCarrying("late"));

    struct Case {
        const char* name;
        const char* reason;  // nullptr: accepted
        int pages;
        bool needsPassword;
    } cases[] = {
        {"good.pdf", nullptr, 1, false},
        {"junk-first.pdf", nullptr, 1, false},
        {"locked.pdf", nullptr, 0, true},
        {"header-only.pdf", "the source cannot be opened as a PDF (no objects found)", 0, false},
        {"truncated.pdf", "the source has no pages", 0, false},
        {"no-pages.pdf", "the source has no pages", 0, false},
        {"missing.pdf", "the source cannot be opened (No such file or directory)", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<PdfFacts> opened = OpenPdfAsViewer(dir / c.name);
        if (c.reason) {
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.message(), c.reason);
            continue;
        }
        ASSERT_TRUE(opened.ok()) << opened.message();
        EXPECT_EQ(opened->pages, c.pages);
        EXPECT_EQ(opened->needsPassword, c.needsPassword);
    }
}

// A document of 1 GiB (sparse: a stream of zeros between the page and the table) is opened by
// reading its head, its table and its trailer, a few blocks of 16 KiB, not the whole file.
TEST_F(PdfOpen, AHugeDocumentIsNotReadWhole) {
    constexpr std::uint64_t kPayload = 1ull << 30;
    const auto file = dir / "huge.pdf";
    test::writeSparsePdf(file, kPayload);
    ASSERT_GT(std::filesystem::file_size(file), kPayload);
    Result<PdfFacts> opened = OpenPdfAsViewer(file);
    ASSERT_TRUE(opened.ok()) << opened.message();
    EXPECT_EQ(opened->pages, 1);
    // The head and the end of the file: at most four blocks.
    EXPECT_LE(opened->bytesRead, 64u * 1024u);
    EXPECT_GT(opened->bytesRead, 0u);
    std::printf("opening a 1 GiB document read %llu bytes\n", static_cast<unsigned long long>(opened->bytesRead));
}

}  // namespace
}  // namespace folio
