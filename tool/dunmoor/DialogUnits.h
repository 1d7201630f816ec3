#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels for a font the way dialog templates are laid out: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The pixel rectangle of a control placed at x, y with the given size, all in dialog
    // units. Corners are converted separately, as the dialog manager does.
    QRect ToPixels(int x, int y, int width, int height) const;
    int ToPixelsX(int x) const;
    int ToPixelsY(int y) const;

    int BaseX() const { return baseX; }
    int BaseY() const { return baseY; }

private:
    int baseX;
    int baseY;
};
