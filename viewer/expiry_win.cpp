/*
 * Decides whether the document may be shown under its protection entry. Without an entry it shows;
 * an unreadable or unparsable entry blocks it with a warning. Otherwise the times seen, kept per
 * entry identity under the current user's registry key, go to checkExpiry, and the updated times
 * are written back.
 */
#include "viewer/expiry_win.h"

#include <windows.h>

#include <string_view>

#include "format/protection.h"
#include "format/viewer_settings.h"
#include "platform/product.h"
#include "platform/registry_key_win.h"
#include "viewer/document_stream_win.h"
#include "viewer/viewer_texts.h"

namespace folio::viewer {

namespace {

void tell(Text id) { MessageBoxW(nullptr, text(id).c_str(), L"FolioEXE", MB_OK | MB_ICONWARNING); }

}  // namespace

bool mayShowDocument(const ContainerReader& reader, unsigned codePage) {
    const ArchiveEntry* found = reader.find(kProtectionName);
    if (!found) return true;
    countOwnFileRead(found->length);
    // At most 4096 bytes are read; the entry's full length counts toward the bytes read from the
    // program's file.
    auto bytes = reader.readEntry(*found, 4096);
    // An entry that cannot be read is no permission to show: whoever damaged it would
    // otherwise have removed the expiry.
    Result<ProtectionEntry> entry =
        bytes ? parseProtectionEntry(splitOptionLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                                      codePage))
              : Result<ProtectionEntry>::failed("unreadable");
    if (!entry) {
        tell(Text::ProtectionDamaged);
        return false;
    }
    // Neither a date nor a day count: no limit, and no seen times are read or written.
    if (!entry->expiresOn && entry->expiresAfterDays == 0) return true;

    RegistryKey seenKey(HKEY_CURRENT_USER, product::kViewerSeenKey);
    SeenTimes seen;
    if (seenKey) {
        RegistryKey::Value kept = seenKey.read(entry->identity.c_str());
        if (kept.found == RegistryKey::Found::Text)
            if (auto times = parseSeenTimes(kept.text)) seen = *times;
    }
    ExpiryVerdict verdict = checkExpiry(*entry, seen, secondsNow(), utcOffsetNow());
    // Stored whether or not the document has expired; without the key nothing is kept.
    if (seenKey) seenKey.write(entry->identity.c_str(), seenTimesText(verdict.seen));
    if (verdict.expired) tell(Text::Expired);
    return !verdict.expired;
}

}  // namespace folio::viewer
