// Where each box, part, cable and text of a test set-up lands in its block diagram: boxes in
// signal order from left to right, the parts between them, cables as right-angled lines, the
// caption and the steps under the drawing. Units are the drawing's own (about a pixel at full
// size); the painter scales the whole layout to the space it has.
#pragma once

#include "SetupDescription.h"

#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

class SetupLayout
{
public:
    struct Connector
    {
        QString name;
        QPointF anchor;   // where the cable meets the outline
        QRectF labelRect; // the name, inside the box
        bool leftSide = true;
    };

    struct Node
    {
        QString id;
        QString label;
        QString kind; // box kind ("instrument", "dut", "switch") or part kind
        bool isPart = false;
        QRectF rect;      // the box, or the part's symbol
        QRectF labelRect; // the label: inside the box, under a part's symbol
        QVector<Connector> connectors;
        int column = 0;
    };

    struct Wire
    {
        QPolygonF line;
        QString label; // the cable's own label, its step number in front
        QRectF labelRect;
        int step = 0;
        bool isBackward = false;
    };

    SetupLayout(const vtsim::SetupDescription& description, const QFont& font);

    QSizeF size() const { return m_size; }
    const QVector<Node>& nodes() const { return m_nodes; }
    const QVector<Wire>& wires() const { return m_wires; }
    // The caption and the step lines, with the rectangle each is drawn in.
    const QVector<QPair<QString, QRectF>>& notes() const { return m_notes; }
    const QFont& font() const { return m_font; }
    QFont smallFont() const;
    QFont boldFont() const;

    const Node* node(const QString& id) const;
    // The anchor of a link end "owner.connector"; (0, 0) when it names none.
    QPointF anchor(const QString& end) const;

private:
    void placeNodes(const vtsim::SetupDescription& description);
    void routeWires(const vtsim::SetupDescription& description);
    void placeNotes(const vtsim::SetupDescription& description);

    QFont m_font;
    QSizeF m_size;
    QVector<Node> m_nodes;
    QVector<Wire> m_wires;
    QVector<QPair<QString, QRectF>> m_notes;
};
