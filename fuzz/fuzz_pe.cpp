// PE images: the resource reader, the writer (unchanged, grown and emptied tables, each
// read back), the checksum, and the icon replacement through our own PE writer.
#include <cstring>

#include "convert/icon_replace.h"
#include "convert/pe_resources.h"
#include "fuzz_support.h"

using namespace folio;

namespace {

// The writer refuses what it does not understand; any other failure is a finding.
void writeAndReadBack(std::span<const std::uint8_t> image, const ResourceTable& table) {
    try {
        std::vector<std::uint8_t> out = writePeResources(image, table);
        if (readPeResources(out) != table) fuzz::finding("the written image reads back differently");
        peChecksum(out);
    } catch (const PeFormatError& e) {
        if (std::strstr(e.what(), "does not read back") || std::strstr(e.what(), "outside the new image"))
            fuzz::finding(e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Bytes icon = fuzz::readFile(FOLIO_FUZZ_ICON_FIXTURE);
    std::span<const std::uint8_t> image(data, size);

    ResourceTable table;
    try {
        table = readPeResources(image);
        peChecksum(image);
    } catch (const PeFormatError&) {
        return 0;
    }
    writeAndReadBack(image, table);
    ResourceTable grown = table;
    grown[ResourceKey{ResourceName::number(10), ResourceName::named(u"FUZZ"), 1033}] = std::vector<std::uint8_t>(5000, 0xA5);
    writeAndReadBack(image, grown);
    writeAndReadBack(image, ResourceTable{});

    const std::filesystem::path exe = fuzz::scratch() / "image.exe";
    const std::filesystem::path ico = fuzz::scratch() / "three.ico";
    fuzz::writeFile(exe, data, size);
    fuzz::writeFile(ico, icon.data(), icon.size());
    std::unique_ptr<ResourceUpdater> updater = makePortableResourceUpdater();
    if (ReplaceMainIconWith(*updater, exe, ico)) readPeResources(fuzz::readFile(exe));
    return 0;
}
