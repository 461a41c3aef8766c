#pragma once
// The places where the reader left documents, kept in the current user's registry under the
// product's key (product.h: kViewerPlacesKey), one value per document named by its identity.
#include <optional>
#include <string>

#include "viewer/reading_place.h"

namespace folio::viewer {

// The place kept for a document; nothing when there is none or it is damaged.
std::optional<ReadingPlace> loadReadingPlace(const std::string& identity);

// Keeps a document's place as the most recently read one; the least recently read places
// beyond kPlacesKept, and values that are not places, are removed. Nothing happens when the
// registry refuses (the reader simply starts at the top next time).
void saveReadingPlace(const std::string& identity, ReadingPlace place);

}  // namespace folio::viewer
