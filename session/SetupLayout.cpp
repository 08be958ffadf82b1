/*
 * Computes all geometry of a setup block diagram from a vtsim::SetupDescription in three passes
 * the constructor runs in order: placeNodes sizes boxes and part symbols, gives each node a column
 * by the longest chain of links and stacks the columns; routeWires draws each link between the
 * connector anchors found there; placeNotes puts the caption and steps underneath. Link ends are
 * "owner.connector" texts matched against node ids. Finally everything is shifted so the drawing
 * starts at the margin, and its extent becomes the size.
 */
#include "session/SetupLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

constexpr qreal kMargin = 14.0;
constexpr qreal kBoxWidth = 132.0;
constexpr qreal kPartWidth = 92.0; // the column a part takes, its label included
constexpr qreal kSymbolWidth = 56.0;
constexpr qreal kSymbolHeight = 40.0;
constexpr qreal kColumnGap = 58.0;
constexpr qreal kRowGap = 24.0;
constexpr qreal kPitch = 19.0; // one connector row
constexpr qreal kPad = 6.0;
constexpr qreal kLane = 13.0; // between cables routed under the drawing

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// "pad1.in" gives the owner "pad1"; a text without a dot is all owner, and the connector,
// everything after the first dot, is then empty.
QString ownerOf(const QString& end)
{
    return end.section(QLatin1Char('.'), 0, 0);
}

QString connectorOf(const QString& end)
{
    return end.section(QLatin1Char('.'), 1);
}

QRectF wrapped(const QFont& font, qreal width, const QString& s)
{
    // The 10000-high box lets only the width limit the text, so the result is the wrapped text's
    // extent at that width.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 10000),
                                            Qt::AlignHCenter | Qt::TextWordWrap, s);
}

QString partLabel(const vtsim::SetupPart& p)
{
    // An explicit label wins; an unlabelled pad with db 6 reads "6 dB Pad".
    if (!p.label.empty())
        return text(p.label);
    if (p.kind == "pad")
        return QStringLiteral("%1 dB Pad").arg(p.db);
    return text(p.kind);
}

} // namespace

SetupLayout::SetupLayout(const vtsim::SetupDescription& description, const QFont& font)
    : m_font(font)
{
    // Order matters: wires start at the anchors placeNodes sets, and the notes go under both nodes
    // and wires.
    placeNodes(description);
    routeWires(description);
    placeNotes(description);

    // Everything moves so that the drawing starts at the margin; the picture is its extent.
    QRectF bounds;
    for (const Node& n : m_nodes)
        bounds |= n.rect | n.labelRect;
    for (const Wire& w : m_wires)
        bounds |= w.line.boundingRect() | w.labelRect;
    for (const auto& note : m_notes)
        bounds |= note.second;
    // Every rectangle and point, anchors included, takes the same shift so that cables still meet
    // their connectors: bounds starting at (0, -12), as a wire label above the top row can, give a
    // shift of (14, 26).
    const QPointF shift = QPointF(kMargin, kMargin) - bounds.topLeft();
    for (Node& n : m_nodes) {
        n.rect.translate(shift);
        n.labelRect.translate(shift);
        for (Connector& c : n.connectors) {
            c.anchor += shift;
            c.labelRect.translate(shift);
        }
    }
    for (Wire& w : m_wires) {
        w.line.translate(shift);
        w.labelRect.translate(shift);
    }
    for (auto& note : m_notes)
        note.second.translate(shift);
    m_size = bounds.size() + QSizeF(2 * kMargin, 2 * kMargin);
}

QFont SetupLayout::smallFont() const
{
    QFont f = m_font;
    // Two pixels smaller, 6 at least: the 12-pixel diagram font gives 10.
    f.setPixelSize(qMax(6, m_font.pixelSize() - 2));
    return f;
}

QFont SetupLayout::boldFont() const
{
    QFont f = m_font;
    f.setBold(true);
    return f;
}

const SetupLayout::Node* SetupLayout::node(const QString& id) const
{
    for (const Node& n : m_nodes) {
        if (n.id == id)
            return &n;
    }
    return nullptr;
}

QPointF SetupLayout::anchor(const QString& end) const
{
    if (const Node* n = node(ownerOf(end))) {
        for (const Connector& c : n->connectors) {
            if (c.name == connectorOf(end))
                return c.anchor;
        }
    }
    return {};
}

void SetupLayout::placeNodes(const vtsim::SetupDescription& d)
{
    // Boxes are added before parts, so they have the lower indices that the search and the
    // fallback sort key below follow.
    for (const vtsim::SetupBox& b : d.boxes) {
        Node n;
        n.id = text(b.id);
        n.label = text(b.label);
        n.kind = text(b.kind);
        for (const vtsim::SetupConnector& c : b.connectors)
            n.connectors.push_back({text(c.name), {}, {}, true});
        m_nodes.push_back(n);
    }
    for (const vtsim::SetupPart& p : d.parts) {
        Node n;
        n.id = text(p.id);
        n.label = partLabel(p);
        n.kind = text(p.kind);
        n.isPart = true;
        // A part keeps only the ports some link names, so an unused port gets neither a connector
        // nor a line.
        for (const std::string& port : vtsim::SetupDescription::partPorts(p.kind)) {
            const QString end = n.id + QLatin1Char('.') + text(port);
            const bool linked = std::any_of(d.links.begin(), d.links.end(), [&](const auto& l) {
                return text(l.from) == end || text(l.to) == end;
            });
            if (linked)
                n.connectors.push_back({text(port), {}, {}, true});
        }
        m_nodes.push_back(n);
    }
    QHash<QString, int> index;
    for (int i = 0; i < m_nodes.size(); ++i)
        index.insert(m_nodes[i].id, i);

    // A connector that a cable leaves from is on the right, one that cables only reach on the
    // left: signals flow from left to right.
    for (Node& n : m_nodes) {
        for (Connector& c : n.connectors) {
            const QString end = n.id + QLatin1Char('.') + c.name;
            // A connector some link starts from is on the right even when links also end there;
            // one that no link touches is on the left.
            c.leftSide = std::none_of(d.links.begin(), d.links.end(),
                                      [&](const auto& l) { return text(l.from) == end; });
        }
    }

    // Columns: the longest chain of cables leading to a node, cables that close a loop left out.
    const int count = m_nodes.size();
    QVector<QVector<int>> next(count);
    for (const vtsim::SetupLink& l : d.links) {
        const int a = index.value(ownerOf(text(l.from)), -1);
        const int b = index.value(ownerOf(text(l.to)), -1);
        // A link within one node, or naming an owner that is no node, adds no edge; repeated links
        // add repeated edges.
        if (a >= 0 && b >= 0 && a != b)
            next[a].push_back(b);
    }
    QVector<int> state(count, 0); // 0 new, 1 on the way, 2 done
    QVector<int> order;
    // Depth-first search putting each node at the front once everything it leads to is done, so
    // every edge points forward in the order except those back to a node still on the way, which
    // close a loop.
    std::function<void(int)> visit = [&](int v) {
        state[v] = 1;
        for (int w : next[v]) {
            if (state[w] == 0)
                visit(w);
        }
        state[v] = 2;
        order.push_front(v);
    };
    for (int v = 0; v < count; ++v) {
        if (state[v] == 0)
            visit(v);
    }
    QVector<int> position(count);
    for (int i = 0; i < order.size(); ++i)
        position[order[i]] = i;
    // In that order each forward edge pushes its target one column past its source, giving the
    // longest chain: with A→B→C and A→C, C lands in column 2. Edges pointing back are skipped, so
    // a loop cannot raise columns without end.
    for (int v : order) {
        for (int w : next[v]) {
            if (position[w] > position[v])
                m_nodes[w].column = qMax(m_nodes[w].column, m_nodes[v].column + 1);
        }
    }

    // Sizes, and the connector names inside each box.
    const QFont bold = boldFont();
    const QFont small = smallFont();
    for (Node& n : m_nodes) {
        if (n.isPart) {
            const bool onePort = n.kind == QLatin1String("termination") ||
                                 n.kind == QLatin1String("gage") ||
                                 n.kind == QLatin1String("antenna");
            // One-port kinds get a square 40 symbol, the rest 56 by 40; a part's label keeps only
            // its size here and is placed under the symbol later.
            n.rect = QRectF(0, 0, onePort ? kSymbolHeight : kSymbolWidth, kSymbolHeight);
            const QRectF label = wrapped(small, kPartWidth, n.label);
            n.labelRect = QRectF(0, 0, label.width(), label.height());
            continue;
        }
        const QRectF label = wrapped(bold, kBoxWidth - 2 * kPad, n.label);
        const qreal top = kPad + label.height() + 4;
        // With a label 15 high and three connectors, top is 6+15+4 = 25 and the height max(56,
        // 25+57+6) = 88.
        n.rect = QRectF(0, 0, kBoxWidth, qMax(56.0, top + kPitch * n.connectors.size() + kPad));
        n.labelRect = QRectF(kPad, kPad, kBoxWidth - 2 * kPad, label.height());
        // Connectors on the left first, then those on the right, one row each.
        int row = 0;
        for (bool left : {true, false}) {
            for (Connector& c : n.connectors) {
                if (c.leftSide != left)
                    continue;
                const qreal y = top + kPitch * row++;
                c.labelRect = QRectF(kPad, y, kBoxWidth - 2 * kPad, kPitch - 2);
                // On the box's left or right edge, 8.5 below the row's top, the middle of its row.
                c.anchor = QPointF(left ? 0.0 : kBoxWidth, y + (kPitch - 2) / 2);
            }
        }
    }

    // Columns left to right; in a column, nodes in the order of what feeds them.
    int columns = 0;
    for (const Node& n : m_nodes)
        columns = qMax(columns, n.column + 1);
    QVector<qreal> feedY(count, 0.0);
    QVector<qreal> columnHeight(columns, 0.0);
    qreal x = 0.0;
    for (int c = 0; c < columns; ++c) {
        QVector<int> members;
        for (int i = 0; i < count; ++i) {
            if (m_nodes[i].column == c)
                members.push_back(i);
        }
        for (int i : members) {
            qreal sum = 0.0;
            int fed = 0;
            for (int v = 0; v < count; ++v) {
                if (m_nodes[v].column < c && next[v].contains(i)) {
                    sum += feedY[v];
                    ++fed;
                }
            }
            // The key is the mean centre height of the earlier-column nodes feeding this one, so
            // it lines up with its sources; a node nothing earlier feeds gets its own index, and
            // the stable sort keeps description order on ties.
            feedY[i] = fed > 0 ? sum / fed : i;
        }
        std::stable_sort(members.begin(), members.end(),
                         [&](int a, int b) { return feedY[a] < feedY[b]; });
        qreal width = 0.0;
        for (int i : members)
            width = qMax(width, qMax(m_nodes[i].rect.width(), m_nodes[i].labelRect.width()));
        qreal y = 0.0;
        for (int i : members) {
            Node& n = m_nodes[i];
            const QPointF at(x + (width - n.rect.width()) / 2, y);
            const QPointF move = at - n.rect.topLeft();
            n.rect.translate(move);
            for (Connector& con : n.connectors) {
                con.anchor += move;
                con.labelRect.translate(move);
            }
            if (n.isPart) {
                // A part's label goes centred 3 below its symbol; a box's label lies inside the
                // box and only moves with it.
                n.labelRect.moveTopLeft(
                    QPointF(n.rect.center().x() - n.labelRect.width() / 2, n.rect.bottom() + 3));
            } else {
                n.labelRect.translate(move);
            }
            // The node's centre replaces its key, for the next column's nodes to average.
            feedY[i] = y + n.rect.height() / 2;
            y = qMax(n.rect.bottom(), n.labelRect.bottom()) + kRowGap;
        }
        columnHeight[c] = y - kRowGap;
        x += width + kColumnGap;
    }
    // Each column is centred on the tallest: a 120-high column beside a 200-high one moves down
    // 40.
    const qreal tallest = *std::max_element(columnHeight.begin(), columnHeight.end());
    for (Node& n : m_nodes) {
        const QPointF move(0.0, (tallest - columnHeight[n.column]) / 2);
        n.rect.translate(move);
        n.labelRect.translate(move);
        for (Connector& c : n.connectors) {
            c.anchor += move;
            c.labelRect.translate(move);
        }
    }

    // A part's ports sit on its symbol's sides, spread over its height.
    for (Node& n : m_nodes) {
        if (!n.isPart)
            continue;
        for (bool left : {true, false}) {
            int on = 0;
            for (const Connector& c : n.connectors)
                on += c.leftSide == left ? 1 : 0;
            int k = 0;
            for (Connector& c : n.connectors) {
                if (c.leftSide != left)
                    continue;
                // The k-th of the side's ports sits at (k+1)/(on+1) of the height: a lone port at
                // the middle, two on a 40-high symbol 13.3 and 26.7 below its top.
                const qreal y = n.rect.top() + n.rect.height() * (k++ + 1) / (on + 1);
                c.anchor = QPointF(left ? n.rect.left() : n.rect.right(), y);
            }
        }
    }
}

void SetupLayout::routeWires(const vtsim::SetupDescription& d)
{
    // bottom is the lowest edge of any node or label, columnRight the right edge of each column's
    // widest box, leaving the number of links of any kind that start in each column.
    qreal bottom = 0.0;
    QHash<int, qreal> columnRight;
    QHash<int, int> leaving;
    for (const Node& n : m_nodes) {
        bottom = qMax(bottom, qMax(n.rect.bottom(), n.labelRect.bottom()));
        columnRight[n.column] = qMax(columnRight.value(n.column, -1e9), n.rect.right());
    }
    for (const vtsim::SetupLink& l : d.links)
        ++leaving[node(ownerOf(text(l.from)))->column];
    QHash<int, int> used;
    int lanes = 0;
    const QFont small = smallFont();
    for (const vtsim::SetupLink& l : d.links) {
        Wire w;
        w.step = l.step;
        QStringList parts;
        if (l.step > 0)
            parts << QStringLiteral("step %1").arg(l.step);
        if (!l.label.empty())
            parts << text(l.label);
        w.label = parts.join(QStringLiteral(", "));
        const QString from = text(l.from);
        const QString to = text(l.to);
        const QPointF a = anchor(from);
        const QPointF b = anchor(to);
        const Node* source = node(ownerOf(from));
        const Node* target = node(ownerOf(to));
        // A link runs forward only when it leaves the right half of its source, reaches the left
        // half of its target and goes to a later column; anything else is routed under the
        // drawing.
        const bool aRight = a.x() >= source->rect.center().x();
        const bool bLeft = b.x() <= target->rect.center().x();
        if (aRight && bLeft && target->column > source->column) {
            const int c = source->column;
            const int k = used[c]++;
            const int n = leaving[c];
            // Forward cables from one column get separate vertical runs spread over 30% to 70% of
            // the gap: with three leaving, 17.4, 29 and 40.6 past the column's right edge; a
            // single one at 29.
            const qreal xm =
                columnRight[c] + kColumnGap * (0.3 + 0.4 * (n > 1 ? k / (n - 1.0) : 0.5));
            w.line << a << QPointF(xm, a.y()) << QPointF(xm, b.y()) << b;
        } else {
            // Against the flow: out, down under the drawing, along and back up.
            w.isBackward = true;
            // Each backward cable gets its own lane, 13 below the previous one, under every node
            // and label, after a 10-unit stub out of the side its connector faces.
            const qreal lane = bottom + kLane * ++lanes;
            const qreal ax = a.x() + (aRight ? 10.0 : -10.0);
            const qreal bx = b.x() + (bLeft ? -10.0 : 10.0);
            w.line << a << QPointF(ax, a.y()) << QPointF(ax, lane) << QPointF(bx, lane)
                   << QPointF(bx, b.y()) << b;
        }
        if (!w.label.isEmpty()) {
            // Over the longest horizontal run of the line.
            int best = 0;
            qreal length = -1.0;
            for (int i = 0; i + 1 < w.line.size(); ++i) {
                const QLineF seg(w.line[i], w.line[i + 1]);
                // Only horizontal runs count, compared with +1 on both sides because qFuzzyCompare
                // cannot compare with zero; with no horizontal run the first segment is used.
                if (qFuzzyCompare(seg.y1() + 1, seg.y2() + 1) && qAbs(seg.dx()) > length) {
                    length = qAbs(seg.dx());
                    best = i;
                }
            }
            const QPointF mid = (w.line[best] + w.line[best + 1]) / 2;
            const QRectF r = QFontMetricsF(small).boundingRect(w.label);
            // Centred on the run's midpoint, 2 wider each side than the text, its bottom 2 above
            // the line.
            w.labelRect = QRectF(mid.x() - r.width() / 2 - 2, mid.y() - r.height() - 2,
                                 r.width() + 4, r.height());
        }
        m_wires.push_back(w);
    }
}

void SetupLayout::placeNotes(const vtsim::SetupDescription& d)
{
    QRectF drawing;
    for (const Node& n : m_nodes)
        drawing |= n.rect | n.labelRect;
    for (const Wire& w : m_wires)
        drawing |= w.line.boundingRect() | w.labelRect;
    // Notes stack 16 below the drawing from its left edge, at least 320 wide, 3 apart.
    const qreal width = qMax(drawing.width(), 320.0);
    qreal y = drawing.bottom() + 16.0;
    auto add = [&](const QString& s, const QFont& font) {
        const QRectF r = wrapped(font, width, s);
        m_notes.push_back({s, QRectF(drawing.left(), y, width, r.height())});
        y += r.height() + 3.0;
    };
    if (!d.caption.empty())
        add(text(d.caption), m_font);
    // Steps are listed, numbered from 1, only when there are two or more.
    if (d.steps.size() > 1) {
        for (size_t i = 0; i < d.steps.size(); ++i)
            add(QStringLiteral("Step %1: %2").arg(i + 1).arg(text(d.steps[i])), smallFont());
    }
}
