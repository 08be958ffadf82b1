// The chart of report sections, grabbed offscreen as the tests grab it: size, where the points
// land, colours of the series, limits and grid, and the y range it picks by itself.
#include "report/MiniPlot.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Plot area of the 640 x 480 chart: left 60, top 60, right 579, bottom 419.
constexpr int plotLeft = 60;
constexpr int plotBottom = 419;

QList<int> zeroToTen()
{
    QList<int> x;
    for (int i = 0; i <= 10; ++i)
        x.append(i);
    return x;
}

QList<double> filled(int count, double value)
{
    return QVector<double>(count, value).toList();
}

QImage grabbed(MiniPlot& plot)
{
    return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isGrey(QRgb pixel)
{
    return qAbs(qRed(pixel) - 150) < 12 && qRed(pixel) == qGreen(pixel) &&
           qGreen(pixel) == qBlue(pixel);
}

int countInRow(const QImage& image, int y, bool (*test)(QRgb), int fromX = 0, int toX = 639)
{
    int count = 0;
    for (int x = fromX; x <= toX; ++x)
        count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

std::unique_ptr<MiniPlot> pathLossPlot()
{
    auto plot = std::make_unique<MiniPlot>();
    plot->setTitle(QStringLiteral("Path Loss"));
    plot->setXLabel(QStringLiteral("Frequency (MHz)"));
    plot->setYLabel(QStringLiteral("Loss (dB)"));
    plot->setXValues(zeroToTen());
    plot->setYMin(0);
    plot->setYMax(10);
    return plot;
}

} // namespace

TEST(MiniPlot, GrabsToTheChartSizeWhateverTheTexts)
{
    MiniPlot empty;
    EXPECT_EQ(empty.grab().size(), QSize(640, 480));

    auto plot = pathLossPlot();
    plot->setTitle(QString(300, QLatin1Char('W')));
    plot->setData(QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9});
    EXPECT_EQ(grabbed(*plot).size(), QSize(640, 480));
}

TEST(MiniPlot, SeriesInBlackLimitsInRedOverAGreyGrid)
{
    auto plot = pathLossPlot();
    plot->setData(filled(11, 5.0));
    plot->setLowerLimits(filled(11, 2.0));
    plot->setUpperLimits(filled(11, 8.0));
    const QImage image = grabbed(*plot);

    // Value v sits at int(419 - v / 10 * 360); the last point lies one step short of the right
    // edge: 60 + 520 * 10 / 11 = 532.
    const int dataY = 239, lowerY = 347, upperY = 131;
    for (int x : {plotLeft, 300, 532}) {
        EXPECT_TRUE(isBlack(image.pixel(x, dataY))) << x;
        EXPECT_TRUE(isRed(image.pixel(x, lowerY))) << x;
        EXPECT_TRUE(isRed(image.pixel(x, upperY))) << x;
    }
    EXPECT_FALSE(isBlack(image.pixel(560, dataY)));
    EXPECT_FALSE(isRed(image.pixel(560, upperY)));
    // Grid: vertical lines every 52 pixels, horizontal every 36, grey between the series.
    EXPECT_TRUE(isGrey(image.pixel(plotLeft + 52, 100)));
    EXPECT_TRUE(isGrey(image.pixel(300, plotBottom - 36)));
    EXPECT_TRUE(isBlack(image.pixel(579, 300))) << "frame on the right";
    // The title is drawn above the plot area, centred.
    int titleInk = 0;
    for (int y = 10; y < 40; ++y)
        titleInk += countInRow(image, y, isBlack, 250, 390);
    EXPECT_GT(titleInk, 20);
}

TEST(MiniPlot, PointsStepByTheWidthOverTheNumberOfPoints)
{
    auto plot = pathLossPlot();
    QList<double> spike = filled(11, 0.0);
    spike[1] = 10.0; // the top of the range: row 419 - 360 = 59, just above the frame
    plot->setData(spike);
    const QImage image = grabbed(*plot);

    // Point 1 of 11 lies at int(60 + 520 / 11) = 107; right of the tick at the left edge, the
    // spike touches row 59 (the top grid line) only there.
    EXPECT_TRUE(isBlack(image.pixel(107, 59)));
    EXPECT_EQ(countInRow(image, 59, isBlack, plotLeft + 10), 1);
}

TEST(MiniPlot, ShortSeriesEndEarlyAndEmptyLimitsDrawNothing)
{
    auto plot = pathLossPlot();
    plot->setData(QList<double>{5, 5, 5, 5, 5});
    plot->setUpperLimits(filled(30, 8.0)); // cut at the 11 x values
    const QImage image = grabbed(*plot);

    // Point 4 of 11 is at int(60 + 520 * 4 / 11) = 249.
    EXPECT_TRUE(isBlack(image.pixel(249, 239)));
    EXPECT_FALSE(isBlack(image.pixel(260, 239)));
    EXPECT_EQ(countInRow(image, 131, isRed), 532 - plotLeft + 1);
    int red = 0;
    for (int y = 0; y < 480; ++y)
        red += y == 131 ? 0 : countInRow(image, y, isRed);
    EXPECT_EQ(red, 0) << "no lower-limit line";
}

TEST(MiniPlot, UnsetEndsScaleToTheValuesWithHeadroom)
{
    MiniPlot plot;
    plot.setXValues(zeroToTen());
    // Values from 3 to 7: the range becomes ceil(3 - 1) = 2 to floor(7 + 1) = 8.
    plot.setData(QList<double>{3, 7, 3, 7, 3, 7, 3, 7, 3, 7, 3});
    const QImage image = grabbed(plot);
    // 3 at int(419 - 1/6 * 360) = 359 and 7 at int(419 - 5/6 * 360) = 119; points 1 and 2
    // at x = 107 and 154.
    EXPECT_TRUE(isBlack(image.pixel(107, 119)));
    EXPECT_TRUE(isBlack(image.pixel(154, 359)));

    // A fixed end stays; the other still scales (limits count toward their own end).
    MiniPlot fixedTop;
    fixedTop.setXValues(zeroToTen());
    fixedTop.setYMax(13);
    fixedTop.setData(filled(11, 8.0));
    fixedTop.setLowerLimits(filled(11, 4.0));
    const QImage second = grabbed(fixedTop);
    // Range 3 to 13: 8 at int(419 - 0.5 * 360) = 239, 4 at int(419 - 0.1 * 360) = 383.
    EXPECT_TRUE(isBlack(second.pixel(300, 239)));
    EXPECT_TRUE(isRed(second.pixel(300, 383)));
}

TEST(MiniPlot, DegenerateInputDrawsWithoutCrashing)
{
    MiniPlot noPoints;
    EXPECT_EQ(grabbed(noPoints).size(), QSize(640, 480));

    MiniPlot flat;
    flat.setXValues(zeroToTen());
    flat.setYMin(5);
    flat.setYMax(5);
    flat.setData(QList<double>{5, qQNaN(), 5, 1e300, -1e300, 5, 5, 5, 5, 5, 5});
    const QImage image = grabbed(flat);
    EXPECT_EQ(image.size(), QSize(640, 480));
    // The empty range opens to 4..6, so the flat value sits in the middle.
    EXPECT_TRUE(isBlack(image.pixel(320, 239)));
}
