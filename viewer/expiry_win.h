#pragma once
// The expiry of an output, on the reader's machine: the rule of format/protection.h applied
// to this machine's clock and to the times the viewers here have seen the output, which the
// current user's registry keeps (HKCU\SOFTWARE\kestrix\folioexe1\Viewer\Seen, one value per
// output, named by the output's identity). A deterrent: whoever clears that key or the
// clock of a machine where it never ran reopens the output.
#include "format/container_reader.h"

namespace folio::viewer {

// Whether the output may be shown: yes without a protection entry or an expiry; otherwise
// the times seen are brought up to date and, when the output has expired (or its entry is
// damaged), the reader is told so in a message box and the answer is no.
bool mayShowDocument(const ContainerReader& reader, unsigned codePage);

}  // namespace folio::viewer
