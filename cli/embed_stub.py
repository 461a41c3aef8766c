#!/usr/bin/env python3
"""Writes a C++ source that carries the viewer stub twice: packed (4-byte size and a zlib
stream, registered as the program's EXEFILE/HEAD resource, as the converter carries it) and
unpacked beside it, so that a conversion writes the stub without inflating it first (that
took longer than copying a large document). Both are included by the assembler (.incbin),
which is far quicker to build than an array in C++ text."""
import os
import struct
import sys
import zlib


def main() -> int:
    src, dst = sys.argv[1], sys.argv[2]
    data = open(src, "rb").read()
    if len(data) < 4:
        print(f"embed_stub: {src} is not a packed stub", file=sys.stderr)
        return 1
    size = struct.unpack("<I", data[:4])[0]
    raw = zlib.decompressobj().decompress(data[4:], size)
    if len(raw) != size:
        print(f"embed_stub: {src} holds {len(raw)} of the {size} bytes it names", file=sys.stderr)
        return 1
    raw_path = os.path.abspath(dst + ".raw.bin")
    packed_path = os.path.abspath(dst + ".packed.bin")
    for path, content in ((raw_path, raw), (packed_path, data)):
        with open(path, "wb") as out:
            out.write(content)

    def incbin(name: str, path: str) -> str:
        quoted = path.replace("\\", "\\\\").replace('"', '\\"')
        return (f'    ".balign 16\\n"\n    "{name}:\\n"\n    ".incbin \\"{quoted}\\"\\n"\n'
                f'    "{name}_end:\\n"\n')

    with open(dst, "w") as out:
        out.write(
            "// Generated from the packed viewer stub; do not edit.\n"
            "#include <cstdint>\n#include <span>\n\n"
            '#include "cli/embedded_stub.h"\n#include "platform/system.h"\n\n'
            '__asm__(".pushsection .rodata\\n"\n'
            + incbin("folio_stub_packed", packed_path)
            + incbin("folio_stub_raw", raw_path)
            + '    ".popsection\\n");\n\n'
            'extern "C" const std::uint8_t folio_stub_packed[], folio_stub_packed_end[];\n'
            'extern "C" const std::uint8_t folio_stub_raw[], folio_stub_raw_end[];\n\n'
            "namespace folio::cli {\n"
            "void registerEmbeddedStub() {\n"
            '    folio::registerOwnResource("EXEFILE", "HEAD",\n'
            "                               std::span<const std::uint8_t>(folio_stub_packed, folio_stub_packed_end));\n"
            "}\n\n"
            "std::span<const std::uint8_t> embeddedStubBytes() {\n"
            "    return std::span<const std::uint8_t>(folio_stub_raw, folio_stub_raw_end);\n"
            "}\n}  // namespace folio::cli\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
