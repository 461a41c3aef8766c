#pragma once
// The names inside an Output EXE: the option files as the builder writes them into its
// working folder, the archive names they are packed under, and the resource that carries
// the viewer stub. The builder, the viewer stub and inspect all take the names from here.
#include <string>

namespace folio {

// Option files in the working folder (text, although they end in ".dll").
inline constexpr const char* kMainOptionFile = "winsetbrower.dll";
inline constexpr const char* kWindowOptionFile = "winoptions.dll";
inline constexpr const char* kWatermarkOptionFile = "wateroptions.dll";
inline constexpr const char* kBeforeOptionFile = "trmack1.dll";
inline constexpr const char* kAfterOptionFile = "trmack2.dll";
inline constexpr const char* kCodePageFile = "codepage.dll";

// Archive names: "option\" and the file name.
inline constexpr const char* kMainOptionName = "option\\winsetbrower.dll";
inline constexpr const char* kWindowOptionName = "option\\winoptions.dll";
inline constexpr const char* kWatermarkOptionName = "option\\wateroptions.dll";
inline constexpr const char* kBeforeOptionName = "option\\trmack1.dll";
inline constexpr const char* kAfterOptionName = "option\\trmack2.dll";
// The ANSI code page the option files and the directory are written in, as one decimal
// line; packed only when it is not kDefaultTextCodePage, so that outputs in the default
// code page keep their bytes. Viewers that do not know it never look it up.
inline constexpr const char* kCodePageName = "option\\codepage.dll";
// The code page of outputs that carry no code page entry: simplified Chinese.
inline constexpr unsigned kDefaultTextCodePage = 936;
// The watermark picture, packed byte for byte in its own format.
inline constexpr const char* kWatermarkImageName = "option\\wateroptionimage.dll";

// The digits of the splash pictures' archive names: "option\1.jpg" before the document,
// "option\2.jpg" after it.
inline constexpr char kBeforeDigit = '1';
inline constexpr char kAfterDigit = '2';
// The archive name of a splash picture: "option\" + digit + the picture's extension.
inline std::string splashImageName(char digit, const std::string& extension) {
    return std::string("option\\") + digit + extension;
}

// True for the archive names of the five option files.
inline bool isOptionFileName(const std::string& name) {
    return name == kMainOptionName || name == kWindowOptionName || name == kWatermarkOptionName ||
           name == kBeforeOptionName || name == kAfterOptionName;
}

// The viewer stub inside the converter: resource type and name.
inline constexpr const char* kStubResourceType = "exefile";
inline constexpr const char* kStubResourceName = "head";

}  // namespace folio
