#pragma once
// The viewer stub as the converter carries it (4-byte size and a zlib stream), compiled
// into this program on systems without resources and registered as EXEFILE/HEAD.
namespace folio::cli {
void registerEmbeddedStub();
}
