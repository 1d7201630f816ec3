// Pictures written by the engine open in an ordinary image reader (Qt's) with the colours
// and orientation their producer meant.
#include "assets/ImageFile.h"
#include "assets/Texture.h"

#include <QColor>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Producer order: red, green, blue in bytes 0 to 2, row 0 the top row.
QColor ProducerColour(std::uint32_t x, std::uint32_t row) { return QColor(40 * x, 60 * row + 10, 255 - 20 * x); }

TEST(WrittenBmpViewerTest, QtReadsTheSizeColoursAndOrientation)
{
    // The directory name carries the process id, so separate test processes do not share it.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("vek_viewer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    // An odd width gives rows with fill bytes.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{5, 3}, {4, 4}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // The texture has 4 bytes per pixel; only bytes 0 to 2 are set, leaving the fourth at the
        // zero a new texture starts with.
        Texture texture(width, height);
        for (std::uint32_t row = 0; row < height; ++row) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const QColor colour = ProducerColour(x, row);
                // Index (row x width + x) x 4 stores row 0 first, the row the producer means as
                // the top.
                std::uint8_t* pixel = &texture.pixels[(row * width + x) * 4];
                pixel[0] = static_cast<std::uint8_t>(colour.red());
                pixel[1] = static_cast<std::uint8_t>(colour.green());
                pixel[2] = static_cast<std::uint8_t>(colour.blue());
            }
        }
        const std::string path = (directory / "written.bmp").string();
        // Every size writes to the same name, replacing the previous picture.
        ASSERT_EQ(ImageFile::WriteBMP(texture, path.c_str()), ERROR_NONE);

        QImageReader reader(QString::fromStdString(path));
        // Checks that Qt identifies the written file as BMP.
        EXPECT_EQ(reader.format(), "bmp");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        ASSERT_EQ(image.width(), static_cast<int>(width));
        ASSERT_EQ(image.height(), static_cast<int>(height));
        for (std::uint32_t row = 0; row < height; ++row) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // rgb() drops the stored alpha, so the zero fourth byte plays no part; an
                // upside-down file would fail for any height above 1.
                EXPECT_EQ(image.pixelColor(static_cast<int>(x), static_cast<int>(row)).rgb(), ProducerColour(x, row).rgb())
                    << x << "," << row;
            }
        }
    }
    std::filesystem::remove_all(directory);
}

} // namespace
