/*
 * Draws a line chart into a fixed 640 x 480 rectangle whose plot area sits 60 pixels inside it.
 * The setters only store texts and series. paintEvent does all the work: the x grid and labels
 * from the first and last x values, then autoscale() settles yMin and yMax, then the y grid, the
 * frame, the three polylines and the title and axis labels. Because autoscale() runs on every
 * paint and overwrites yMin and yMax, only setYMin and setYMax can hold an end of the range fixed.
 */
#include "report/MiniPlot.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

constexpr int gridLines = 10;
constexpr int tickLength = 7;
// Points far outside the plot are pinned here instead of overflowing the pixel coordinates.
constexpr double farOutside = 100000.0;

// A font sized in pixels reports a point size of -1, so 9 points is used as the base; a base of 9
// gives a 14-point title and an 11-point label font.
QFont sizedFont(const QFont& base, int extraPoints)
{
    const int basePoints = base.pointSize() > 0 ? base.pointSize() : 9;
    return QFont(base.family(), basePoints + extraPoints);
}

// Smallest (or largest) finite value of the series, or nothing when none is finite.
bool extreme(const QList<double>& a, const QList<double>& b, bool largest, double* result)
{
    // *result is written only for finite values, so the caller's value is left as it was when both
    // series hold only NaN or infinities.
    bool found = false;
    for (const QList<double>* series : {&a, &b}) {
        for (double value : *series) {
            if (!std::isfinite(value))
                continue;
            if (!found || (largest ? value > *result : value < *result))
                *result = value;
            found = true;
        }
    }
    return found;
}

} // namespace

// This relies on margin and drawingRect being declared before plotArea. The result is the plot
// area (60,60)-(580,420), 520 x 360 pixels.
MiniPlot::MiniPlot()
    : QWidget(nullptr), plotArea(drawingRect.adjusted(margin, margin, -margin, -margin))
{
}

MiniPlot::~MiniPlot() = default;

void MiniPlot::setTitle(const QString& text)
{
    title = text;
}

void MiniPlot::setXLabel(const QString& label)
{
    xLabel = label;
}

void MiniPlot::setYLabel(const QString& label)
{
    yLabel = label;
}

void MiniPlot::setXValues(const QList<int>& values)
{
    xValues = values;
}

void MiniPlot::setData(const QList<double>& values)
{
    data = values;
}

void MiniPlot::setLowerLimits(const QList<double>& values)
{
    lowerLimits = values;
}

void MiniPlot::setUpperLimits(const QList<double>& values)
{
    upperLimits = values;
}

void MiniPlot::setYMin(double value)
{
    yMin = value;
    autoscaleBottom = false;
}

void MiniPlot::setYMax(double value)
{
    yMax = value;
    autoscaleTop = false;
}

void MiniPlot::autoscale()
{
    double value = 0.0;
    // With a headroom of 1, a smallest value of 3.4 gives ceil(2.4) = 3 and a largest value of 7.2
    // gives floor(8.2) = 8. The range ends on whole numbers and still contains the data.
    if (autoscaleBottom && extreme(data, lowerLimits, false, &value))
        yMin = std::ceil(value - autoscaleHeadroom);
    if (autoscaleTop && extreme(data, upperLimits, true, &value))
        yMax = std::floor(value + autoscaleHeadroom);
    // An empty range would put every point at infinity: open it up around its value.
    if (yMax == yMin || !std::isfinite(yMax - yMin)) {
        // For example, both ends fixed at 5 become 4 and 6.
        const double centre = std::isfinite(yMin) ? yMin : 0.0;
        yMin = centre - autoscaleHeadroom;
        yMax = centre + autoscaleHeadroom;
    }
}

QVector<QPoint> MiniPlot::seriesPoints(const QList<double>& series) const
{
    const int n = xValues.size();
    const int count = std::min(n, series.size());
    QVector<QPoint> points;
    points.reserve(count);
    // Points are spaced by their index, not by their x value: with n = 10, index 5 lands at left +
    // 260. Values beyond xValues.size() are dropped. Non-finite values are skipped, so the
    // polyline joins their neighbours directly.
    for (int j = 0; j < count; ++j) {
        const double value = series.at(j);
        if (!std::isfinite(value))
            continue;
        const double x = plotArea.left() + static_cast<double>(plotArea.width()) * j / n;
        const double y = plotArea.bottom() - (value - yMin) / (yMax - yMin) * plotArea.height();
        // The clamp happens before the int cast, so a value far off-scale cannot overflow the int.
        points.append(
            QPoint(static_cast<int>(x), static_cast<int>(std::clamp(y, -farOutside, farOutside))));
    }
    return points;
}

void MiniPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont baseFont = painter.font();
    const QFont titleFont = sizedFont(baseFont, 5);
    const QFont labelFont = sizedFont(baseFont, 2);
    const QPen blackPen(Qt::black);
    const QPen greyPen(QColor(150, 150, 150));
    const QPen redPen(Qt::red);

    painter.fillRect(drawingRect, QColor(0, 0, 0, 20));

    const int left = plotArea.left();
    const int top = plotArea.top();
    const int right = plotArea.right();
    const int bottom = plotArea.bottom();

    // Vertical grid with the x labels.
    const int firstX = xValues.isEmpty() ? 0 : xValues.first();
    const int lastX = xValues.isEmpty() ? 0 : xValues.last();
    const int stepX = plotArea.width() / gridLines;
    // The label step is truncated. For x values 0 to 25 the step is 2, so the last label reads 20,
    // not 25.
    const int xStep = (lastX - firstX) / gridLines;
    for (int i = 0; i <= gridLines; ++i) {
        const int x = left + i * stepX;
        painter.setPen(greyPen);
        painter.drawLine(QLine(x, bottom, x, top));
        painter.setPen(blackPen);
        painter.drawLine(QLine(x, bottom, x, bottom - tickLength));
        painter.drawText(QPoint(x, bottom + margin / 3),
                         QString::asprintf("%d", firstX + i * xStep));
    }

    // This must run before the y labels and the series are drawn, since both use yMin and yMax.
    autoscale();

    // Horizontal grid with the y labels.
    const int stepY = plotArea.height() / gridLines;
    for (int i = 0; i <= gridLines; ++i) {
        const int y = bottom - i * stepY;
        painter.setPen(greyPen);
        painter.drawLine(QLine(left, y, right, y));
        painter.setPen(blackPen);
        painter.drawLine(QLine(left, y, left + tickLength, y));
        painter.drawText(QPoint(static_cast<int>(left - 0.65 * margin), y),
                         QString::asprintf("%.2f", yMin + i * (yMax - yMin) / gridLines));
    }

    painter.drawLine(plotArea.topLeft(), plotArea.bottomLeft());
    painter.drawLine(plotArea.bottomLeft(), plotArea.bottomRight());
    painter.drawLine(plotArea.topLeft(), plotArea.topRight());
    painter.drawLine(plotArea.topRight(), plotArea.bottomRight());

    painter.drawPolyline(seriesPoints(data));
    painter.setPen(redPen);
    painter.drawPolyline(seriesPoints(lowerLimits));
    painter.drawPolyline(seriesPoints(upperLimits));
    painter.setPen(blackPen);

    const QPoint centre = plotArea.center();
    painter.setFont(titleFont);
    // The title is centred on the plot area's centre and drawn at a baseline of margin / 2 = 30.
    painter.drawText(
        QPoint(centre.x() - QFontMetrics(titleFont).horizontalAdvance(title) / 2, margin / 2),
        title);
    painter.setFont(labelFont);
    const QFontMetrics labelMetrics(labelFont);
    painter.drawText(QPoint(centre.x() - labelMetrics.horizontalAdvance(xLabel) / 2,
                            static_cast<int>(0.7 * margin + bottom)),
                     xLabel);
    // After a -90 degree rotation, x runs upward from the top edge. This x centres the label on
    // the plot's vertical middle, and y places it 18 pixels from the left edge.
    painter.rotate(-90);
    painter.drawText(
        QPoint(-labelMetrics.horizontalAdvance(yLabel) / 2 - margin - plotArea.height() / 2,
               static_cast<int>(0.3 * margin)),
        yLabel);
    // Rotating back restores the painter for any later drawing.
    painter.rotate(90);
}
