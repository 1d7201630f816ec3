/*
 * Writes the last frame presented to a window's software surface to a BMP file. SaveFrame fetches
 * the X8R8G8B8 pixels and their size and checks the pixel count against width times height. It
 * then repacks each pixel into a Texture for ImageFile::WriteBMP, and each failure is reported
 * through BaseError with the path.
 */
#include "render/FrameSaver.h"

#include "assets/ImageFile.h"
#include "assets/Texture.h"
#include "core/Error.h"
#include "platform/SoftwareSurface.h"
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// X8R8G8B8 pixels, top row first, in the picture writer's layout: red, green, blue in bytes
// 0, 1, 2 and memory row 0 written as the top row.
void FillPicture(Texture& picture, const std::vector<std::uint32_t>& frame)
{
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::uint8_t* pixel = &picture.pixels[i * 4];
        // Red sits in bits 16 to 23, so 0x00336699 becomes the bytes 0x33, 0x66, 0x99, 0xff.
        pixel[0] = static_cast<std::uint8_t>(frame[i] >> 16);
        pixel[1] = static_cast<std::uint8_t>(frame[i] >> 8);
        pixel[2] = static_cast<std::uint8_t>(frame[i]);
        pixel[3] = 0xff;
    }
}

} // namespace

ERROR_CODE SaveFrame(Window* window, const char* path)
{
    // A null path becomes empty, so both the error messages and WriteBMP get a string.
    if (path == nullptr) path = "";
    if (window == nullptr) return BaseError(ERROR_FAILED, "cannot save the frame to '%s': there is no window", path);
    const std::shared_ptr<SoftwareSurface> surface = window->GetSoftwareSurface();
    std::vector<std::uint32_t> frame;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (surface == nullptr || !surface->LastFrame(frame, width, height))
        return BaseError(ERROR_FAILED, "cannot save the frame to '%s': no frame has been presented yet", path);
    if (frame.size() != static_cast<std::size_t>(width) * height)
        return BaseError(ERROR_FAILED, "cannot save the frame to '%s': the frame is incomplete", path);
    Texture picture(width, height);
    FillPicture(picture, frame);
    return ImageFile::WriteBMP(picture, path);
}
