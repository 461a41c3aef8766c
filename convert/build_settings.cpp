/*
 * Builds the defaults of a new set of build settings. Both splash pictures are off with no file,
 * the watermark kind is None with its text, font, colours and positions prefilled, and the icon is
 * not replaced. Autorun is off.
 */
#include "convert/build_settings.h"

#include "app/product.h"

namespace folio {

BuildSettings initialBuildSettings() {
    BuildSettings s;
    s.viewer.titleText = "-为您提供有用的知识";
    s.viewer.webAddress = product::kWebSite;

    // The picture fields start with a hint text, which names no file: no picture chosen.
    for (SplashImage* image : {&s.before, &s.after}) {
        image->show = false;
        image->file.clear();
        image->fadeIn = false;
        image->closeAfterSeconds = true;
        // Numeric fields such as seconds, left, top and everySeconds are held as text.
        image->seconds = "3";
        image->waitForClick = false;
        image->fadeOut = false;
    }

    WatermarkSettings& w = s.watermark;
    w.kind = WatermarkKind::None;
    w.webAddress = product::kWebSite;
    w.text = "请在这里输入你的水印！";
    w.left = "0";
    w.top = "0";
    w.everySeconds = "60";
    w.hideAfterSeconds = "5";
    w.transparentBackground = false;
    w.font.name = "宋体";
    w.font.height = -16;
    w.font.size = 12;
    w.font.pixelsPerInch = 96;
    w.font.pitch = 0;
    w.font.style = kBold;
    w.font.color = 0x00808000;  // teal
    w.font.charset = 134;
    w.backgroundColor = 0x0000FFFF;  // yellow
    w.positionMode = 0;
    w.periodic = false;
    w.horizontalIndex = 0;
    w.verticalIndex = 0;
    w.imageFile.clear();
    w.imageLeft = "0";
    w.imageTop = "0";
    w.imageTransparency = 0;

    // No icon replacement and no file, so nothing outside the settings is read for the icon.
    s.icon.replace = false;
    s.icon.file.clear();
    s.autorun = false;
    s.codePage = 0;
    return s;
}

}  // namespace folio
