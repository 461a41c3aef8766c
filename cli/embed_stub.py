#!/usr/bin/env python3
"""Writes a C++ source that holds the packed viewer stub as an array and registers it as
the program's EXEFILE/HEAD resource."""
import sys


def main() -> int:
    src, dst = sys.argv[1], sys.argv[2]
    data = open(src, "rb").read()
    if len(data) < 4:
        print(f"embed_stub: {src} is not a packed stub", file=sys.stderr)
        return 1
    rows = []
    for i in range(0, len(data), 24):
        rows.append(",".join(str(b) for b in data[i:i + 24]))
    body = ",\n".join(rows)
    with open(dst, "w") as out:
        out.write(
            "// Generated from the packed viewer stub; do not edit.\n"
            "#include <cstdint>\n#include <span>\n\n"
            '#include "cli/embedded_stub.h"\n#include "platform/system.h"\n\n'
            "namespace {\nconst std::uint8_t kHead[] = {\n" + body + "\n};\n}  // namespace\n\n"
            "namespace folio::cli {\n"
            "void registerEmbeddedStub() {\n"
            '    folio::registerOwnResource("EXEFILE", "HEAD", std::span<const std::uint8_t>(kHead, sizeof kHead));\n'
            "}\n}  // namespace folio::cli\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
