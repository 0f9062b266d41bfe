#pragma once
// What a diver would call an overprint, found in a recording: a printed text
// whose ink box meets another text's, is drawn over by a line, box, curve or
// filled shape, reaches into the footer or leaves the printable area, and a
// drawing (its pen's width included) that leaves the printable area. The
// recorder must measure with the real fonts (Device::fontMetrics, or a
// printer it records through) for the boxes to be those on paper.
#include "platform/printer/Backends.h"

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace overlap {

using printer::Op;

struct Ink {
    QRectF box; // device pixels
    QString text;
    int page = 1;
    bool footer = false;
};

// A line, box or shape as it lands on a page: the strokes of the pen (half
// its width either side) and the area a fill covers.
struct Mark {
    std::vector<QLineF> strokes; // device pixels
    double halfPen = 0.5;
    QPolygonF fill; // empty when nothing is filled
    QString what;
    int page = 1;
};

inline bool sameFont(const printer::Font& a, const printer::Font& b)
{
    return a.name == b.name && a.size == b.size && a.weight == b.weight && a.italic == b.italic
        && a.underline == b.underline;
}

// The ink of each printed text: its cell without the blanks at either end,
// turned as the text is turned (only quarter turns occur in the printouts).
// Texts printed one after another on a line (a flow prints a character at a
// time) count as one.
inline std::vector<Ink> inks(const printer::RecordingBackend& rec, double footerTopPx)
{
    std::vector<Op> runs;
    std::vector<int> pages;
    double runEnd = 0;
    int page = 1;
    for (const Op& op : rec.ops()) {
        if (op.kind == Op::Kind::NewPage)
            ++page;
        if (op.kind != Op::Kind::Text)
            continue;
        const bool plain = op.angle == 0 && op.cellHeightPx == 0;
        if (plain && !runs.empty() && pages.back() == page && runs.back().angle == 0
            && runs.back().cellHeightPx == 0 && sameFont(runs.back().font, op.font)
            && std::abs(runs.back().atPx.y() - op.atPx.y()) < 0.5 && std::abs(runEnd - op.atPx.x()) < 0.5) {
            runs.back().text += op.text;
            runEnd += rec.textWidth(op.text, op.font);
            continue;
        }
        runs.push_back(op);
        pages.push_back(page);
        runEnd = op.atPx.x() + rec.textWidth(op.text, op.font);
    }
    std::vector<Ink> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Op& op = runs[i];
        const QString trimmed = op.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype lead = op.text.indexOf(trimmed);
        const double x0 = rec.textWidth(op.text.left(lead), op.font);
        const double w = rec.textWidth(trimmed, op.font);
        const double h = op.cellHeightPx != 0 ? std::abs(op.cellHeightPx) : rec.textHeight(op.font);
        QRectF box;
        if (std::abs(op.angle - 90) < 1e-6)
            box = QRectF(op.atPx.x(), op.atPx.y() - x0 - w, h, w);
        else
            box = QRectF(op.atPx.x() + x0, op.atPx.y(), w, h);
        out.push_back({box, op.text, pages[i], op.atPx.y() >= footerTopPx - 0.5});
    }
    std::sort(out.begin(), out.end(), [](const Ink& a, const Ink& b) {
        return a.page != b.page ? a.page < b.page : a.box.top() < b.box.top();
    });
    return out;
}

inline std::vector<Mark> marks(const printer::RecordingBackend& rec)
{
    std::vector<Mark> out;
    int page = 1;
    for (const Op& op : rec.ops()) {
        if (op.kind == Op::Kind::NewPage)
            ++page;
        Mark m;
        m.page = page;
        m.halfPen = std::max(1, op.drawWidth) / 2.0;
        const QRectF r = QRectF(op.atPx, op.toPx).normalized();
        const std::vector<QLineF> edges = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                                           QLineF(r.bottomRight(), r.bottomLeft()),
                                           QLineF(r.bottomLeft(), r.topLeft())};
        switch (op.kind) {
        case Op::Kind::Line:
            m.strokes.push_back(QLineF(op.atPx, op.toPx));
            m.what = QStringLiteral("a line");
            break;
        case Op::Kind::Box:
            m.strokes = edges;
            m.what = QStringLiteral("a box");
            break;
        case Op::Kind::FilledBox:
            m.strokes = edges;
            m.fill = QPolygonF(r);
            m.what = QStringLiteral("a filled box");
            break;
        case Op::Kind::Polyline:
            for (qsizetype i = 0; i + 1 < op.pointsPx.size(); ++i)
                m.strokes.push_back(QLineF(op.pointsPx.at(i), op.pointsPx.at(i + 1)));
            m.what = QStringLiteral("a curve");
            break;
        case Op::Kind::Polygon:
            m.fill = op.pointsPx;
            m.halfPen = 0;
            m.what = QStringLiteral("a filled shape");
            break;
        case Op::Kind::Picture:
            m.fill = QPolygonF(r);
            m.halfPen = 0;
            m.what = QStringLiteral("a picture");
            break;
        default: continue;
        }
        out.push_back(m);
    }
    return out;
}

// Whether the segment passes through the rectangle (Liang-Barsky clipping).
inline bool segmentMeets(const QLineF& l, const QRectF& r)
{
    double t0 = 0, t1 = 1;
    const double dx = l.dx(), dy = l.dy();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {l.x1() - r.left(), r.right() - l.x1(), l.y1() - r.top(), r.bottom() - l.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

inline QRectF extent(const Mark& m)
{
    QRectF box = m.fill.boundingRect();
    for (const QLineF& l : m.strokes) {
        const QRectF s = QRectF(l.p1(), l.p2()).normalized().adjusted(-m.halfPen, -m.halfPen, m.halfPen, m.halfPen);
        box = box.isNull() ? s : box.united(s);
    }
    return box;
}

// Whether the mark puts ink inside the rectangle.
inline bool markMeets(const Mark& m, const QRectF& r)
{
    for (const QLineF& l : m.strokes)
        if (segmentMeets(l, r.adjusted(-m.halfPen, -m.halfPen, m.halfPen, m.halfPen)))
            return true;
    return !m.fill.isEmpty() && m.fill.intersects(QPolygonF(r));
}

inline QString where(const Ink& i)
{
    return QStringLiteral("\"%1\" on page %2 at (%3, %4)")
        .arg(i.text.size() > 60 ? i.text.left(57) + QStringLiteral("...") : i.text)
        .arg(i.page)
        .arg(i.box.x(), 0, 'f', 0)
        .arg(i.box.y(), 0, 'f', 0);
}

// Every overprint of the recording, one line each; empty when there is none.
// footerTop: the footer's top in user units of the page (y), below which
// only the footer prints; the recording's first text fixes the scale.
inline QStringList overprints(const printer::RecordingBackend& rec, double footerTop)
{
    QStringList found;
    double pxPerUnit = 0;
    for (const Op& op : rec.ops())
        if (op.kind == Op::Kind::Text && op.at.y() > 0 && op.cellHeightPx == 0) {
            pxPerUnit = op.atPx.y() / op.at.y();
            break;
        }
    const double footerTopPx = footerTop * pxPerUnit;
    const std::vector<Ink> all = inks(rec, footerTopPx);
    const QSizeF area = rec.area();
    // Half a point of slack: cells that merely touch are no overprint.
    const double slack = rec.dpiX() / 144.0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Ink& a = all[i];
        const QRectF inner = a.box.adjusted(slack, slack, -slack, -slack);
        if (a.box.left() < 0 || a.box.top() < 0 || a.box.right() > area.width() || a.box.bottom() > area.height())
            found << where(a) + QStringLiteral(" leaves the printable area");
        if (!a.footer && a.box.bottom() > footerTopPx + slack)
            found << where(a) + QStringLiteral(" reaches into the footer");
        // Sorted by page and top: only those starting above this one's
        // bottom can meet it.
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Ink& b = all[j];
            if (b.page != a.page || b.box.top() >= inner.bottom())
                break;
            // The same text twice on one spot (the dives list's first
            // footer) prints as one.
            const bool same = a.text == b.text && (a.box.topLeft() - b.box.topLeft()).manhattanLength() < 0.5;
            if (!same && inner.intersects(b.box))
                found << where(a) + QStringLiteral(" overlaps ") + where(b);
        }
    }
    for (const Mark& m : marks(rec)) {
        const QRectF box = extent(m);
        if (box.left() < -slack || box.top() < -slack || box.right() > area.width() + slack
            || box.bottom() > area.height() + slack)
            found << QStringLiteral("%1 on page %2 at (%3, %4)-(%5, %6) leaves the printable area")
                         .arg(m.what)
                         .arg(m.page)
                         .arg(box.left(), 0, 'f', 0)
                         .arg(box.top(), 0, 'f', 0)
                         .arg(box.right(), 0, 'f', 0)
                         .arg(box.bottom(), 0, 'f', 0);
        for (const Ink& a : all) {
            if (a.page != m.page)
                continue;
            const QRectF inner = a.box.adjusted(slack, slack, -slack, -slack);
            if (inner.isValid() && markMeets(m, inner))
                found << where(a) + QStringLiteral(" is drawn over by ") + m.what;
        }
    }
    return found;
}

} // namespace overlap
