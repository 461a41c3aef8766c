#include "format/container_reader.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <vector>

#include "format/compressfunction.h"
#include "platform/file.h"

// Apart from the reader: the viewer stub reads containers and never restores a document,
// and this part would link the C++ file system library into every output.
namespace folio {

bool ContainerReader::restoreDocument(const std::filesystem::path& target) const {
    if (!ok_) return false;
    bool restored = false;
    try {
        File in(file_.c_str(), File::Mode::Read, File::Share::All);
        File out(target, File::Mode::Create);
        if (in.isOpen() && out.isOpen() && in.seek(layout_.documentOffset)) {
            std::uint64_t left = layout_.documentSize;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(left, kTransferChunk)));
            restored = true;
            while (left > 0) {
                // Chunks are multiples of 12 bytes, so each restarts at key position 0.
                std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, kTransferChunk));
                if (!in.readExact(buffer.data(), chunk)) { restored = false; break; }
                TransformBuffer(buffer.data(), chunk);
                if (!out.writeAll(buffer.data(), chunk)) { restored = false; break; }
                left -= chunk;
            }
            if (!out.close()) restored = false;
        }
    } catch (const std::exception&) {
        restored = false;
    }
    if (!restored) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    return restored;
}

}  // namespace folio
