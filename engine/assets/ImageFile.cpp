#include "assets/ImageFile.h"

namespace {
float g_scaleFactor = 1.0f;
unsigned g_maximumSize = 0;
}

void ImageFile::SetScaling(float factor, unsigned maximumSize)
{
    g_scaleFactor = factor;
    g_maximumSize = maximumSize;
}

float ImageFile::ScaleFactor() { return g_scaleFactor; }

unsigned ImageFile::MaximumSize() { return g_maximumSize; }
