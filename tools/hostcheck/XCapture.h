#pragma once

#include "SkinCheck.h"

#include <X11/Xlib.h>

namespace hostcheck
{
/** The pixels of an X window (with the windows inside it) as RGB bytes; empty when the
    window cannot be read. Works on 24- and 32-bit true-colour visuals. */
RgbImage captureWindow (Display* display, Window window, int width, int height);
} // namespace hostcheck
