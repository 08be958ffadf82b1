// A small line chart for report sections: one measured series (black) and optional lower and
// upper limits (red) over integer x values, with title, axis labels and an 11 x 11 grid. Tests
// fill one, grab it to an image and add the image to their section; it is never shown.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class MiniPlot : public QWidget
{
public:
    MiniPlot();
    ~MiniPlot() override;

    void setTitle(const QString& title);
    void setXLabel(const QString& label);
    void setYLabel(const QString& label);
    void setXValues(const QList<int>& values);
    void setData(const QList<double>& values);
    void setLowerLimits(const QList<double>& values);
    void setUpperLimits(const QList<double>& values);
    // Fixing an end of the y range turns its autoscaling off.
    void setYMin(double value);
    void setYMax(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void autoscale();
    QVector<QPoint> seriesPoints(const QList<double>& series) const;

    int margin = 60;
    QRect drawingRect{0, 0, 640, 480};
    QRect plotArea;
    QString title;
    QString xLabel;
    QString yLabel;
    QList<int> xValues;
    QList<double> data;
    QList<double> lowerLimits;
    QList<double> upperLimits;
    double yMin = 0.0;
    double yMax = 100.0;
    bool autoscaleBottom = true;
    bool autoscaleTop = true;
    double autoscaleHeadroom = 1.0;
};
