/*
 * Shows a picture in a topmost popup window and runs its own message loop until that window is
 * destroyed. showSplash sizes the window to the picture, capped at the screen, and picks how it is
 * composited: a PNG through UpdateLayeredWindow with its own alpha, a GIF with a colour key, any
 * other picture painted with one alpha for the whole window. Clicks and timers reach SplashFade
 * through splashProc, and Splash::apply carries out the opacity, timer and close actions it
 * returns. The Splash lives on showSplash's stack and the window keeps a pointer to it, so the
 * window must be gone before showSplash returns.
 */
#include "viewer/splash_window_win.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>

#include <gdiplus.h>

#include "platform/handles.h"
#include "platform/gdiplus_session_win.h"
#include "viewer/splash_fade.h"
#include "viewer/startup_trace_win.h"

namespace folio::viewer {

namespace {

constexpr const wchar_t* kClassName = L"FolioViewerPicture";
// Painted behind a GIF and made see-through by the colour key, so any picture pixel of exactly
// this colour turns see-through as well.
constexpr COLORREF kGifKey = RGB(0, 1, 0);

// Display, FadeIn and FadeOut become ids 1, 2 and 3, keeping 0 unused; WM_TIMER maps them back
// with wp - 1.
UINT_PTR timerId(SplashTimer t) { return static_cast<UINT_PTR>(t) + 1; }

struct Splash {
    std::unique_ptr<Gdiplus::Image> image;
    PictureKind kind = PictureKind::Other;
    // A placeholder that waits for a click; showSplash replaces it before the window exists.
    SplashFade fade{false, false, true, 0};
    int width = 0, height = 0;
    HWND hwnd = nullptr;

    void setAlpha(int alpha) {
        if (kind == PictureKind::Png) {
            updatePng(static_cast<BYTE>(alpha));
            return;
        }
        // The layered style is added on first use, for pictures whose window was not created
        // layered.
        LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(hwnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
    }

    // A PNG is drawn with its own alpha channel: the window takes the picture's pixels.
    void updatePng(BYTE alpha) {
        win::WindowDC screen(nullptr);
        win::DibSection dib(screen.get(), width, height);
        // If the DIB cannot be made, the window keeps its last content and alpha.
        if (!dib) return;
        {
            // The inner scope destroys the Graphics and Bitmap, ending GDI+'s drawing into the
            // DIB's bits, before UpdateLayeredWindow reads them.
            Gdiplus::Bitmap target(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(dib.bits()));
            Gdiplus::Graphics g(&target);
            g.Clear(Gdiplus::Color(0, 0, 0, 0));
            g.DrawImage(image.get(), 0, 0, width, height);
        }
        POINT src{0, 0};
        SIZE size{width, height};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
        UpdateLayeredWindow(hwnd, screen.get(), nullptr, &size, dib.dc(), &src, 0, &blend, ULW_ALPHA);
    }

    void apply(const SplashActions& a) {
        // Alpha is set before the timers change, and closing comes last because DestroyWindow ends
        // the window and the loop.
        if (a.opacity) setAlpha(*a.opacity);
        else if (a.layered && kind == PictureKind::Other) setAlpha(fade.opacity());
        if (a.stop) KillTimer(hwnd, timerId(*a.stop));
        if (a.start) SetTimer(hwnd, timerId(*a.start), static_cast<UINT>(std::max(1, a.intervalMs)), nullptr);
        if (a.close) DestroyWindow(hwnd);
    }
};

LRESULT CALLBACK splashProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_NCCREATE stores the Splash, which is why every handler checks it.
    auto* s = reinterpret_cast<Splash*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        break;
    }
    case WM_ERASEBKGND:
        if (s && s->kind == PictureKind::Gif) {
            RECT r;
            GetClientRect(hwnd, &r);
            win::BrushHandle key(CreateSolidBrush(kGifKey));
            FillRect(reinterpret_cast<HDC>(wp), &r, key.get());
        }
        // Reporting the background as erased keeps Windows from clearing it, since WM_PAINT covers
        // the whole client area.
        return 1;
    case WM_PAINT: {
        win::PaintDC dc(hwnd);
        // A PNG window's pixels are set only by UpdateLayeredWindow; the PaintDC still validates
        // the area.
        if (s && s->kind != PictureKind::Png) {
            // Drawn off screen first so that a fade never shows a half-drawn picture.
            // The bitmap before the DC: the DC lets go of it before it is deleted.
            win::BitmapHandle bmp(CreateCompatibleBitmap(dc.get(), s->width, s->height));
            win::MemoryDC mem(dc.get());
            mem.select(bmp.get());
            RECT r{0, 0, s->width, s->height};
            {
                win::BrushHandle back(CreateSolidBrush(s->kind == PictureKind::Gif ? kGifKey : RGB(255, 255, 255)));
                FillRect(mem.get(), &r, back.get());
            }
            {
                Gdiplus::Graphics g(mem.get());
                g.DrawImage(s->image.get(), 0, 0, s->width, s->height);
            }
            BitBlt(dc.get(), 0, 0, s->width, s->height, mem.get(), 0, 0, SRCCOPY);
        }
        return 0;
    }
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (s) s->apply(s->fade.click());
        return 0;
    case WM_TIMER:
        // Only ids 1 to 3 belong to SplashFade.
        if (s && wp >= 1 && wp <= 3) s->apply(s->fade.onTimer(static_cast<SplashTimer>(wp - 1)));
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}


}  // namespace

class DecodedPicture {
public:
    std::unique_ptr<Gdiplus::Image> image;
};

std::shared_ptr<DecodedPicture> decodeSplash(const std::vector<std::uint8_t>& picture) {
    auto decoded = std::make_shared<DecodedPicture>();
    decoded->image = folio::loadGdiplusPicture(picture.data(), picture.size()).image;
    // The loader gave no image, so there is nothing to show.
    if (!decoded->image) return nullptr;
    // GDI+ decodes a picture when it is first drawn: drawn once now into a bitmap of its
    // own (alpha kept), showing it later costs only the copy to the screen.
    UINT w = decoded->image->GetWidth(), h = decoded->image->GetHeight();
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h), PixelFormat32bppPARGB);
    // If the bitmap or the drawing fails, the image is kept as loaded, and GDI+ decodes it on its
    // first showing.
    if (bitmap->GetLastStatus() == Gdiplus::Ok) {
        Gdiplus::Graphics g(bitmap.get());
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        if (g.DrawImage(decoded->image.get(), 0, 0, static_cast<INT>(w), static_cast<INT>(h)) == Gdiplus::Ok)
            decoded->image = std::move(bitmap);
    }
    return decoded;
}

void showSplash(const std::vector<std::uint8_t>& picture, const SplashOptions& options) {
    auto decoded = decodeSplash(picture);
    if (decoded) showSplash(*decoded, options);
}

void showSplash(DecodedPicture& picture, const SplashOptions& options) {
    // The image is moved into the window, so a DecodedPicture shows only once; a second call
    // returns at once.
    if (!picture.image) return;
    Splash s;
    s.image = std::move(picture.image);
    s.kind = pictureKindOf(options.imageName);
    s.fade = SplashFade(options.fadeIn, options.fadeOut, !options.autoClose, options.seconds);
    // Pictures larger than the screen are shown at the screen's size.
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // A 3000 by 2000 picture on a 1920 by 1080 screen gets a 1920 by 1080 window and is drawn
    // stretched into it; the floor of 1 guards against zero metrics.
    s.width = static_cast<int>(std::min<UINT>(s.image->GetWidth(), std::max(1, screenW)));
    s.height = static_cast<int>(std::min<UINT>(s.image->GetHeight(), std::max(1, screenH)));

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = splashProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);  // a second picture finds the class registered

    DWORD ex = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    // Fade-in needs the layered style from the start so that alpha 0 applies before the first
    // showing.
    if (s.kind == PictureKind::Png || s.kind == PictureKind::Gif || options.fadeIn) ex |= WS_EX_LAYERED;
    // A capped picture fills the screen, giving x and y of 0.
    int x = (screenW - s.width) / 2, y = (screenH - s.height) / 2;
    s.hwnd = CreateWindowExW(ex, kClassName, L"", WS_POPUP, x, y, s.width, s.height, nullptr, nullptr, instance, &s);
    if (!s.hwnd) return;
    traceMark("picture: window made");
    if (s.kind == PictureKind::Gif) SetLayeredWindowAttributes(s.hwnd, kGifKey, 255, LWA_COLORKEY);
    SplashActions first = s.fade.show();
    // The PNG is drawn at full alpha first so the window has content; apply then sets the
    // fade-in's starting opacity of 0.
    if (s.kind == PictureKind::Png) s.updatePng(255);
    s.apply(first);
    // The picture is shown without taking the focus.
    ShowWindow(s.hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(s.hwnd);

    MSG msg;
    while (IsWindow(s.hwnd)) {
        BOOL r = GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT was taken from the queue here, so it is posted again for the caller's loop, and
        // the window is destroyed.
        if (r == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (IsWindow(s.hwnd)) DestroyWindow(s.hwnd);
            break;
        }
        if (r < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace folio::viewer
