#pragma once
// Small seams to the operating system, one implementation for Win32 and one for POSIX.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace folio {

// TempFolderPath: the user's temporary folder as the platform reports it (with its
// trailing separator on Windows).
std::string TempFolderPath();
// NewGuidText: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; "" when it fails.
std::string NewGuidText();
// FileSizeOf: size of the first directory-search match of the absolute path, as a signed
// 32-bit value; -1 when nothing is found.
std::int32_t FileSizeOf(const std::filesystem::path& path);

// The program's own resource of the given type and name (matched without case), or nothing.
std::optional<std::span<const std::uint8_t>> ownResource(const std::string& type, const std::string& name);
#ifndef _WIN32
// POSIX programs carry their resources as arrays and register them at start.
void registerOwnResource(const std::string& type, const std::string& name, std::span<const std::uint8_t> data);
#endif

// Deletes a folder with everything in it, silently and permanently. True on success.
bool deleteFolderTree(const std::filesystem::path& folder);

// Folder of the running executable, without trailing separator.
std::filesystem::path moduleFolder();

// Opens a document, URL or mailto link with its default handler ("open", shown normally).
// The result is returned but callers may ignore it.
bool shellOpen(const std::string& target);

}  // namespace folio
