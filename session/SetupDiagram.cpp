/*
 * Paints a SetupLayout, measured once in diagramFont when the diagram is built, as vector shapes.
 * paint maps the layout's own coordinates into any target with one uniform scale and draws in
 * layers: cables first, then boxes and part symbols over them, then cable labels on white patches,
 * then the notes. render only wraps paint in a white image for a device pixel ratio. Every
 * position comes from the layout; this code picks the colours, pens and the shape drawn for each
 * kind of part.
 */
#include "session/SetupDiagram.h"

#include <QPainterPath>

namespace {

const QColor kInk(40, 40, 40);
const QColor kBoxFill(235, 241, 250);
const QColor kDutFill(255, 236, 179);
const QColor kDutEdge(214, 120, 0);
const QColor kSwitchFill(228, 244, 228);
const QColor kCable(30, 70, 160);

} // namespace

// The layout is measured in this font once; paint only scales the finished geometry, so text and
// boxes keep their proportions at every size.
SetupDiagram::SetupDiagram(const vtsim::SetupDescription& description)
    : m_layout(description, diagramFont())
{
}

QFont SetupDiagram::diagramFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    return font;
}

QImage SetupDiagram::render(const QSize& size, qreal devicePixelRatio) const
{
    // The image has size times ratio pixels while the painter works in size units: 400×300 at
    // ratio 2 is 800×600 pixels, painted through a 400×300 target. The fill is needed because a
    // new QImage's pixels are not initialised.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void SetupDiagram::paint(QPainter& painter, const QRectF& target) const
{
    const QSizeF size = m_layout.size();
    // An empty layout or target draws nothing and leaves the painter untouched; this also keeps
    // the scale below from dividing by zero.
    if (size.isEmpty() || target.isEmpty())
        return;
    // The smaller ratio makes the whole drawing fit: a 600×300 layout in a 300×300 target scales
    // by 0.5 to 300×150, and the translation puts its top-left at (0, 75).
    const qreal scale = qMin(target.width() / size.width(), target.height() / size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(target.center() - QPointF(size.width(), size.height()) * scale / 2);
    painter.scale(scale, scale);

    // Cables come first so that the boxes and symbols drawn next lie over their ends; a cable with
    // a step number is dashed.
    for (const SetupLayout::Wire& w : m_layout.wires()) {
        QPen pen(kCable, 2.0);
        if (w.step > 0)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(w.line);
        painter.setBrush(kCable);
        painter.setPen(Qt::NoPen);
        for (const QPointF& end : {w.line.first(), w.line.last()})
            painter.drawEllipse(end, 3.0, 3.0);
    }
    for (const SetupLayout::Node& n : m_layout.nodes()) {
        if (n.isPart)
            paintPart(painter, n);
        else
            paintNode(painter, n);
    }
    painter.setFont(m_layout.smallFont());
    // The labels are a later pass so that their white patches hide any cable or box edge running
    // under them.
    for (const SetupLayout::Wire& w : m_layout.wires()) {
        if (w.label.isEmpty())
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(w.labelRect);
        painter.setPen(kCable);
        painter.drawText(w.labelRect, Qt::AlignCenter, w.label);
    }
    painter.setPen(kInk);
    // The first note gets the main font and is centred; every later one is small and left-aligned,
    // wrapped within the rectangle the layout gave it.
    for (int i = 0; i < m_layout.notes().size(); ++i) {
        const auto& note = m_layout.notes()[i];
        painter.setFont(i == 0 ? m_layout.font() : m_layout.smallFont());
        painter.drawText(note.second,
                         (i == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextWordWrap,
                         note.first);
    }
    painter.restore();
}

void SetupDiagram::paintNode(QPainter& painter, const SetupLayout::Node& n) const
{
    // The device under test gets a thicker orange edge and a yellow fill, a switch a green fill,
    // any other box the light blue one.
    const bool dut = n.kind == QLatin1String("dut");
    const bool isSwitch = n.kind == QLatin1String("switch");
    painter.setPen(QPen(dut ? kDutEdge : kInk, dut ? 3.0 : 1.5));
    painter.setBrush(dut ? kDutFill : isSwitch ? kSwitchFill : kBoxFill);
    painter.drawRoundedRect(n.rect, 6, 6);
    painter.setPen(kInk);
    painter.setFont(m_layout.boldFont());
    painter.drawText(n.labelRect, Qt::AlignHCenter | Qt::TextWordWrap, n.label);
    painter.setFont(m_layout.smallFont());
    for (const SetupLayout::Connector& c : n.connectors) {
        painter.drawText(c.labelRect,
                         (c.leftSide ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, c.name);
    }
}

void SetupDiagram::paintPart(QPainter& painter, const SetupLayout::Node& n) const
{
    const QRectF r = n.rect;
    const QPointF c = r.center();
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Lines from every port to the middle, then the part's own mark over them.
    auto toMiddle = [&] {
        for (const SetupLayout::Connector& con : n.connectors)
            painter.drawLine(con.anchor, c);
    };
    const QString& kind = n.kind;
    // The pad's white body is drawn over the port lines, so they show only outside it.
    if (kind == QLatin1String("pad")) {
        toMiddle();
        painter.setBrush(Qt::white);
        const QRectF body = r.adjusted(8, 8, -8, -8);
        painter.drawRect(body);
        QPainterPath zigzag(QPointF(body.left() + 3, c.y()));
        // Six equal steps across the body less 3 at each end: the 56-wide symbol gives a 40-wide
        // body and steps of about 5.67. Odd points rise 5, even ones fall 5, and the factor (i <
        // 6) puts the last point back on the centre line.
        const qreal step = (body.width() - 6) / 6;
        for (int i = 1; i <= 6; ++i)
            zigzag.lineTo(body.left() + 3 + step * i, c.y() + ((i % 2) ? -5.0 : 5.0) * (i < 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(zigzag);
    } else if (kind == QLatin1String("splitter")) {
        // Here the body comes first and the port lines cross it to a dot in the middle, where they
        // join.
        painter.setBrush(Qt::white);
        QPolygonF body;
        body << QPointF(r.left() + 6, r.top() + 4) << QPointF(r.right() - 6, r.top() + 4)
             << QPointF(r.right() - 6, r.bottom() - 4) << QPointF(r.left() + 6, r.bottom() - 4);
        painter.drawPolygon(body);
        toMiddle();
        painter.setBrush(kInk);
        painter.drawEllipse(c, 3.0, 3.0);
    } else if (kind == QLatin1String("coupler")) {
        painter.setBrush(Qt::white);
        painter.drawRect(r.adjusted(4, 4, -4, -4));
        toMiddle();
        painter.drawLine(QPointF(r.left() + 10, c.y() + 7), QPointF(r.right() - 10, c.y() + 7));
        painter.drawLine(QPointF(r.right() - 16, c.y() + 3), QPointF(r.right() - 10, c.y() + 7));
    } else if (kind == QLatin1String("dcBlock")) {
        toMiddle();
        // A wide white stroke erases the wire between the plates, which are then drawn 6 apart
        // over it.
        painter.setPen(QPen(Qt::white, 6));
        painter.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
        painter.setPen(QPen(kInk, 2));
        painter.drawLine(c + QPointF(-3, -10), c + QPointF(-3, 10));
        painter.drawLine(c + QPointF(3, -10), c + QPointF(3, 10));
    } else if (kind == QLatin1String("termination")) {
        toMiddle();
        // A resistor down to ground.
        QPainterPath resistor(c);
        for (int i = 1; i <= 4; ++i)
            resistor.lineTo(c.x() + ((i % 2) ? 5.0 : -5.0), c.y() + 3.0 * i);
        resistor.lineTo(c.x(), c.y() + 14);
        painter.drawPath(resistor);
        // Three ground bars at 15, 17.5 and 20 below the centre, 18, 12 and 6 wide.
        for (int i = 0; i < 3; ++i)
            painter.drawLine(QPointF(c.x() - 9 + 3 * i, c.y() + 15 + 2.5 * i),
                             QPointF(c.x() + 9 - 3 * i, c.y() + 15 + 2.5 * i));
    } else if (kind == QLatin1String("antenna")) {
        toMiddle();
        painter.drawLine(c, c - QPointF(0, 16));
        painter.drawLine(c - QPointF(0, 6), c - QPointF(10, 18));
        painter.drawLine(c - QPointF(0, 6), c - QPointF(-10, 18));
    } else {
        // Any other kind, "gage" among them, is drawn as a dial: a white circle with a pointer.
        toMiddle();
        painter.setBrush(Qt::white);
        painter.drawEllipse(c, 12.0, 12.0);
        painter.drawLine(c, c + QPointF(7, -7));
    }
    painter.setPen(kInk);
    painter.setFont(m_layout.smallFont());
    // Widened one unit each side, giving the text a little slack over the width it was measured
    // at.
    painter.drawText(n.labelRect.adjusted(-1, 0, 1, 0), Qt::AlignHCenter | Qt::TextWordWrap,
                     n.label);
}
