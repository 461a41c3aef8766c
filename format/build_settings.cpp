#include "format/build_settings.h"

#include <string>

#include "platform/product.h"

namespace folio {

// Strings are built whole and moved in: assigning a literal in place makes GCC 12 report a
// bogus overlapping copy (-Wrestrict) in the optimised Windows build.
BuildSettings initialBuildSettings() {
    BuildSettings s;
    s.viewer.titleText = std::string("-为您提供有用的知识");
    s.viewer.webAddress = std::string(product::kWebSite);

    // The picture fields start with a hint text, which names no file: no picture chosen.
    for (SplashImage* image : {&s.before, &s.after}) {
        image->show = false;
        image->file.clear();
        image->fadeIn = false;
        image->closeAfterSeconds = true;
        image->seconds = std::string("3");
        image->waitForClick = false;
        image->fadeOut = false;
    }

    WatermarkSettings& w = s.watermark;
    w.kind = WatermarkKind::None;
    w.webAddress = std::string(product::kWebSite);
    w.text = std::string("请在这里输入你的水印！");
    w.left = std::string("0");
    w.top = std::string("0");
    w.everySeconds = std::string("60");
    w.hideAfterSeconds = std::string("5");
    w.transparentBackground = false;
    w.font.name = std::string("宋体");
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
    w.imageLeft = std::string("0");
    w.imageTop = std::string("0");
    w.imageTransparency = 0;

    s.icon.replace = false;
    s.icon.file.clear();
    s.autorun = false;
    s.codePage = 0;
    return s;
}

}  // namespace folio
