/*
 * Measures the font once. The horizontal base is the average width of the 52 letters and the
 * vertical base the line height. Dialog units are then scaled by base/4 and base/8, rounded half
 * away from zero.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace {

const char AVERAGE_WIDTH_SAMPLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// value * numerator / denominator, rounded to the nearest integer.
int ScaleRounded(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // Rounds half away from zero. For example 7 * 3 / 2 = 10.5 becomes 11, and -10.5 becomes -11;
    // the long long product keeps large values from overflowing.
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int sampleWidth = metrics.horizontalAdvance(QString::fromLatin1(AVERAGE_WIDTH_SAMPLE));
    // The sample has 52 letters, so dividing by 26 gives twice the average, and (+1)/2 rounds it
    // to one average. Example: a width of 312 gives 12, so baseX is 6.
    baseX = (sampleWidth / 26 + 1) / 2;
    baseY = metrics.height();
    // Both bases are at least 1, so a font with zero metrics still yields non-empty geometry.
    if (baseX < 1) baseX = 1;
    if (baseY < 1) baseY = 1;
}

int DialogUnits::ToPixelsX(int x) const { return ScaleRounded(x, baseX, 4); }

int DialogUnits::ToPixelsY(int y) const { return ScaleRounded(y, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const
{
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    // Corners are rounded separately. With baseX 6, x = 1 and width 1, left is 1.5 rounded to 2
    // and right is 3, so the width is 1 rather than 2.
    return QRect(left, top, ToPixelsX(x + width) - left, ToPixelsY(y + height) - top);
}
