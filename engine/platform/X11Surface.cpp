/*
 * Shows software-rendered frames in an X11 window. Each frame is first kept in a memory surface,
 * then scaled nearest-neighbour to the window's current client size. It is then converted to the
 * pixel layout of the window's visual and sent with XPutImage. All X calls of one frame run inside
 * one error trap, and any failure makes the present report false.
 */
#include "platform/X11Surface.h"

#include "platform/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstddef>

namespace {

constexpr unsigned long kRedMask = 0xff0000;
constexpr unsigned long kGreenMask = 0x00ff00;
constexpr unsigned long kBlueMask = 0x0000ff;

// One 8-bit channel placed into a visual's channel mask, scaled to the mask's width with
// rounding.
unsigned long IntoMask(std::uint32_t channel, unsigned long mask)
{
    // A visual without this channel gets 0 from it.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    // The channel is rescaled from 0..255 to the mask's range with rounding, then shifted into
    // place. For the mask 0xf800, maximum is 31 and 128 becomes (128·31 + 127) / 255 = 16, placed
    // as 16 << 11.
    return ((channel * maximum + 127) / 255) << shift;
}

// Turns X8R8G8B8 pixels into pixel values of the window's visual, in place. Bits of a
// 32-bit deep window outside the colour masks (its alpha) are set, so the frame is opaque.
void ToVisualPixels(std::vector<std::uint32_t>& image, const Visual& visual, int depth)
{
    const unsigned long colourBits = visual.red_mask | visual.green_mask | visual.blue_mask;
    // With masks ff0000, ff00 and ff, a 32-bit window gets 0xff000000 set in every pixel;
    // shallower windows get no extra bits.
    const std::uint32_t opaque = depth == 32 ? static_cast<std::uint32_t>(~colourBits) : 0u;
    // A visual already laid out as X8R8G8B8 skips the per-channel scaling and only has its top
    // byte replaced.
    const bool direct = visual.red_mask == kRedMask && visual.green_mask == kGreenMask && visual.blue_mask == kBlueMask;
    for (std::uint32_t& pixel : image) {
        if (direct) {
            pixel = (pixel & 0x00ffffffu) | opaque;
            continue;
        }
        const unsigned long value = IntoMask((pixel >> 16) & 0xffu, visual.red_mask) |
                                    IntoMask((pixel >> 8) & 0xffu, visual.green_mask) |
                                    IntoMask(pixel & 0xffu, visual.blue_mask);
        pixel = static_cast<std::uint32_t>(value) | opaque;
    }
}

// The frame scaled nearest-neighbour to targetWidth x targetHeight: target pixel (x, y)
// takes source pixel (x · width / targetWidth, y · height / targetHeight).
void ScaleNearest(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t targetWidth,
                  std::uint32_t targetHeight, std::vector<std::uint32_t>& target)
{
    target.resize(static_cast<std::size_t>(targetWidth) * targetHeight);
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < targetHeight; ++y) {
        // Products are taken in 64 bits so that large sizes cannot overflow. For example, 640
        // source columns shown 1280 wide map target column 3 to source column 1.
        const std::uint64_t sourceY = static_cast<std::uint64_t>(y) * height / targetHeight;
        const std::uint32_t* row = pixels + sourceY * width;
        for (std::uint32_t x = 0; x < targetWidth; ++x)
            target[at++] = row[static_cast<std::uint64_t>(x) * width / targetWidth];
    }
}

} // namespace

bool X11Surface::PresentFrame(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height)
{
    // Keeping comes first: a frame the memory surface refuses is not shown. After Disconnect,
    // frames are still kept but show returns false.
    if (!m_kept.PresentFrame(pixels, width, height)) return false;
    return show(pixels, width, height);
}

bool X11Surface::LastFrame(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height) const
{
    return m_kept.LastFrame(pixels, width, height);
}

bool X11Surface::show(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height)
{
    if (m_display == nullptr) return false;
    X11ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, m_window, &attributes) == 0 || trap.Failed()) return false;
    // A zero-sized client area is refused, which also keeps ScaleNearest from dividing by zero.
    if (attributes.width <= 0 || attributes.height <= 0 || attributes.visual == nullptr) return false;
    const auto clientWidth = static_cast<std::uint32_t>(attributes.width);
    const auto clientHeight = static_cast<std::uint32_t>(attributes.height);
    ScaleNearest(pixels, width, height, clientWidth, clientHeight, m_image);
    ToVisualPixels(m_image, *attributes.visual, attributes.depth);

    // The image wraps m_image directly, 32 bits per pixel in the machine's byte order; XInitImage
    // then fills in its function pointers.
    XImage image{};
    image.width = attributes.width;
    image.height = attributes.height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(m_image.data());
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = attributes.depth;
    image.bytes_per_line = attributes.width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = attributes.visual->red_mask;
    image.green_mask = attributes.visual->green_mask;
    image.blue_mask = attributes.visual->blue_mask;
    if (XInitImage(&image) == 0) return false;
    // A graphics context is made and freed for each frame.
    GC context = XCreateGC(m_display, m_window, 0, nullptr);
    if (context == nullptr) return false;
    XPutImage(m_display, m_window, context, &image, 0, 0, 0, 0, clientWidth, clientHeight);
    XFreeGC(m_display, context);
    // Errors from XPutImage show up only through the trap, so the trap decides success.
    return !trap.Failed();
}
