// Whole output files: the container reader (layout, every entry, the restored document),
// `inspect` in both forms, and the viewer's parsers on every option file it finds.
#include <string>

#include "cli/inspect.h"
#include "format/container_reader.h"
#include "fuzz_support.h"
#include "format/viewer_settings.h"

using namespace folio;

// The reader opens the input's bytes from a scratch file named output.exe; `inspect` later reads
// the same path, so both see identical bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch() / "output.exe";
    fuzz::writeFile(file, data, size);

    ContainerReader reader(file);
    if (reader.ok()) {
        const ContainerLayout& layout = reader.layout();
        // The regions must follow one another and stay inside the file. With the document at 0 and
        // 100 bytes long, an archive at 100 passes, while one at 99 is a finding.
        if (layout.documentOffset + layout.documentSize > layout.archiveOffset || layout.archiveOffset > layout.directoryOffset ||
            layout.directoryOffset + layout.directoryLength > layout.fillerOffset || layout.fillerOffset > size)
            fuzz::finding("the layout points outside the file");
        for (const ArchiveEntry& entry : layout.entries) {
            auto bytes = reader.readEntry(entry.name);
            if (!bytes) continue;
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            // Every entry is parsed as option text in code page 936, whatever it holds, so any
            // readable entry reaches each viewer parser.
            Lines lines = splitOptionLines(text, 936);
            parseMainOptions(lines);
            parseWindowOptions(lines);
            parseSplashOptions(lines);
            parseWatermarkOptions(lines, 936);
        }
        const std::filesystem::path restored = fuzz::scratch() / "restored.pdf";
        // The size is compared only when the restore succeeds.
        if (reader.restoreDocument(restored) && std::filesystem::file_size(restored) != layout.documentSize)
            fuzz::finding("the restored document has the wrong size");
    }

    auto inspection = cli::inspectOutput(file, 936);
    // `inspect` must accept exactly the files the reader accepts.
    if (inspection.ok() != reader.ok()) fuzz::finding("inspect and the reader disagree");
    if (inspection) {
        // The text form is built only to run its code; the result is dropped.
        cli::inspectionText(*inspection);
        if (!fuzz::JsonCheck::valid(cli::inspectionJson(*inspection))) fuzz::finding("inspect --json wrote invalid JSON");
    }
    return 0;
}
