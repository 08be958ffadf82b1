// Draws a test set-up as a block diagram: labelled boxes for the instruments, the device under
// test highlighted, pads, splitters, couplers, DC blocks and terminations as their usual
// symbols, cables with their labels, the caption and the steps underneath. Drawn with vectors
// at whatever size it is given, so it stays sharp at every scale.
#pragma once

#include "session/SetupLayout.h"

#include <QImage>
#include <QPainter>

class SetupDiagram
{
public:
    explicit SetupDiagram(const vtsim::SetupDescription& description);

    const SetupLayout& layout() const { return m_layout; }
    // Scales the drawing to fit target, keeping its proportions, centred.
    void paint(QPainter& painter, const QRectF& target) const;
    // The drawing on a white picture of that size (device-independent pixels times ratio).
    QImage render(const QSize& size, qreal devicePixelRatio = 1.0) const;

    // The face and size the layout is measured in.
    static QFont diagramFont();

private:
    void paintNode(QPainter& painter, const SetupLayout::Node& node) const;
    void paintPart(QPainter& painter, const SetupLayout::Node& node) const;

    SetupLayout m_layout;
};
