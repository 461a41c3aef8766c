#pragma once
// Pictures through GDI+ (JPEG, GIF, PNG, BMP, ICO, WMF, EMF, TIFF): a loaded picture with
// its size that draws itself scaled, and a control that shows one.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "forms/control.h"

namespace Gdiplus {
class Image;
}

namespace forms {

class Picture {
public:
    Picture();
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;

    // The picture in the file, or an empty picture when the file cannot be read or is not
    // a picture GDI+ reads. The file is read into memory and not kept open.
    static Picture load(const std::filesystem::path& file);
    // The picture in the bytes (a whole picture file's contents); empty when they are none.
    static Picture fromBytes(const void* bytes, std::size_t count);

    bool empty() const;
    explicit operator bool() const { return !empty(); }
    // Size in pixels; 0 for an empty picture.
    int width() const;
    int height() const;
    // Draws the picture stretched to `target` (device pixels), blending its alpha over what
    // the DC already holds.
    void draw(HDC dc, const RECT& target) const;
    Gdiplus::Image* image() const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

struct PictureBoxCreateArgs {
    Rect bounds{};
    bool autoSize = false;      // the control takes the picture's size
    bool proportional = false;  // a larger picture is scaled down to fit, keeping its proportions
    bool handCursor = false;
    bool visible = true;
};

// Shows a picture. The background under it is the button face unless set otherwise.
class PictureBox : public Control {
public:
    void create(Control& parent, const PictureBoxCreateArgs& args);
    // Shows the picture in the file; false (and the old picture kept) when it does not load.
    bool loadFromFile(const std::filesystem::path& file);
    void setPicture(Picture picture);
    const Picture& picture() const { return picture_; }
    // The colour painted under the picture; CLR_NONE paints nothing, so a picture's see-through
    // parts show what the window already holds.
    void setBackground(COLORREF color);
    // Where the picture is drawn in the control, in device pixels (empty without a picture).
    RECT pictureRect() const;
    std::function<void()> onClick;

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void fitToPicture();
    void paint(HDC dc);

    Picture picture_;
    bool autoSize_ = false;
    bool proportional_ = false;
    bool handCursor_ = false;
    bool pressed_ = false;
    COLORREF background_ = CLR_INVALID;  // CLR_INVALID: the button face
};

}  // namespace forms
