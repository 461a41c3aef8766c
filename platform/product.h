#pragma once
// Product constants shown in the about box, the menus and the defaults of a few fields.
#include "folio_version.h"  // generated from the project's version

namespace folio::product {
inline constexpr const char* kName = "FolioEXE";
inline constexpr const char* kMaker = "Kestrix";
inline constexpr const char* kVersion = FOLIO_VERSION;
inline constexpr const char* kVersionText = "Version: " FOLIO_VERSION;
inline constexpr const char* kWebSite = "https://www.kestrix.com/";
inline constexpr const char* kWebHost = "www.kestrix.com";
// The product's key under HKEY_CURRENT_USER: the converter's stored defaults, and below it
// what the viewers remember (kViewerPlacesKey).
inline constexpr const wchar_t* kRegistryKey = L"SOFTWARE\\kestrix\\folioexe1";
// Where each document was left, one value per document (viewer/reading_place.h).
inline constexpr const wchar_t* kViewerPlacesKey = L"SOFTWARE\\kestrix\\folioexe1\\Viewer\\Places";
// When each output with an expiry was first and last shown, one value per output
// (format/protection.h).
inline constexpr const wchar_t* kViewerSeenKey = L"SOFTWARE\\kestrix\\folioexe1\\Viewer\\Seen";
// The viewer's own preferences, the same for every document (the outline panel's width,
// night mode).
inline constexpr const wchar_t* kViewerKey = L"SOFTWARE\\kestrix\\folioexe1\\Viewer";
inline constexpr const char* kSupportMail = "support@kestrix.com";
inline constexpr const char* kMakerLine = "Kestrix Software";
// The program is free software under the AGPL: the line names the licence, as the version
// resources do, instead of reserving rights the licence gives away.
inline constexpr const char* kRights = "Copyright (C) 2026 Kestrix. GNU AGPL 3.0 or later.";
}  // namespace folio::product
