/*
 * Refuses fullscreen: reports an error, returns 0 and changes nothing.
 */
#include "platform/MemoryWindow.h"

#include "core/Error.h"

int MemoryWindow::EnterFullscreen(std::uint32_t, std::uint32_t)
{
    BaseError(ERROR_FAILED, "fullscreen not supported in a window without a display");
    return 0;
}
