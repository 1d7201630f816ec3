#pragma once

// The picture reader and writer. It also keeps the two texture scaling settings that shrink
// textures loaded with scaling allowed.
class ImageFile {
public:
    // factor applies to both sides when 0 < factor < 1; maximumSize bounds the larger side
    // after scaling (0: no bound).
    static void SetScaling(float factor, unsigned maximumSize);
    static float ScaleFactor();
    static unsigned MaximumSize();
};
