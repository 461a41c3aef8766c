#pragma once
// Every setting the output builder needs, as plain values. The converter fills them from
// the main window's controls at the moment of use; folioexe-cli fills them from flags.
#include <filesystem>
#include <string>

#include "format/font_text.h"
#include "format/protection.h"

namespace folio {

// Convert page, options group.
struct ViewerOptions {
    std::string titleText;        // Edit23
    bool fileNameInTitle = false; // CheckBox19
    bool fullScreen = false;      // CheckBox26
    bool contextMenu = false;     // CheckBox29
    bool openWebOnClose = false;  // CheckBox3
    std::string webAddress;       // Edit24
};

// Logo page, one of the two splash pictures.
struct SplashImage {
    bool show = false;               // CheckBox6 / CheckBox7
    std::filesystem::path file;      // Edit3 / Edit7 (a placeholder text counts as no file)
    bool fadeIn = false;             // CheckBox4 / CheckBox9
    bool closeAfterSeconds = true;   // RadioButton1 / RadioButton3
    std::string seconds = "3";       // Edit5 / Edit8, as typed
    bool waitForClick = false;       // RadioButton2 / RadioButton4
    bool fadeOut = false;            // CheckBox5 / CheckBox10
};

enum class WatermarkKind { None, Text, Image };  // RadioButton16 / 14 / 15

struct WatermarkSettings {
    WatermarkKind kind = WatermarkKind::None;
    std::string webAddress;             // Edit31
    // text watermark
    std::string text;                   // Edit32
    std::string left = "0", top = "0";  // Edit33, Edit34
    std::string everySeconds = "60";    // Edit35
    std::string hideAfterSeconds = "5"; // Edit36
    bool transparentBackground = false; // CheckBox28
    FontSpec font;                      // Edit32's font
    std::uint32_t backgroundColor = 0x0000FFFF;  // Edit32's colour
    int positionMode = 0;               // 0 RadioButton21, 1 RadioButton22, 2 RadioButton23
    bool periodic = false;              // CheckBox37
    int horizontalIndex = 0;            // ComboBox1 item index (-1: none)
    int verticalIndex = 0;              // ComboBox2 item index
    // image watermark
    std::filesystem::path imageFile;    // Edit37
    std::string imageLeft = "0", imageTop = "0";  // Edit38, Edit39
    int imageTransparency = 0;          // TrackBar1
};

struct IconChoice {
    bool replace = false;          // CheckBox8
    std::filesystem::path file;    // Edit6
};

struct BuildSettings {
    ViewerOptions viewer;
    SplashImage before;  // shown before the document
    SplashImage after;   // shown after the document
    WatermarkSettings watermark;
    IconChoice icon;
    bool autorun = false;     // CheckBox1
    unsigned codePage = 0;    // ANSI code page of the text files; 0 = the system's
    ProtectionSettings protection;  // the 保护 page; none by default
};

// The values the controls hold when the main window is first built. Groups whose pages are
// not built yet are read from here by the converter.
BuildSettings initialBuildSettings();

}  // namespace folio
