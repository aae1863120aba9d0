/*
 * Turns the shapes of a plot into QPainter calls, in the plot's own units with y growing
 * downwards. The origin takes effect only when canvas rebuilds the transform, so setOrigin comes
 * before canvas, and canvas before the shapes placed by it. Filled or outlined shapes set brush
 * and pen through usePaint, while lines and text set just the pen. Clipping and smoothing stay on
 * the shared painter from one shape to the next until changed.
 */
#include "ui/qt/qt_chart_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

namespace caloria {

namespace {

QPen pen(uint32_t colour, double width, bool dashed, bool round) {
    QPen p(QtChartPainter::colour(colour), width);
    // Width 2 gives the pattern 3, 2, which Qt multiplies back to 6 and 4 units. A zero width
    // would divide by zero, so it gets no pattern.
    if (dashed && width > 0.0) {
        // Dashes of 6 and gaps of 4 units, as Qt counts them in line widths.
        p.setDashPattern({6.0 / width, 4.0 / width});
    }
    if (round && !dashed) {
        // Bevelled joins: at these widths they look as round ones do, and
        // cost the stroker a fraction of a round join's curves.
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::BevelJoin);
    } else if (dashed) {
        // Each dash would take round ends, many times the cost of the line.
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::BevelJoin);
    } else {
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    }
    return p;
}

}  // namespace

QtChartPainter::QtChartPainter(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// The lowest byte is red: 0x0080FF gives red 255, green 128, blue 0.
QColor QtChartPainter::colour(uint32_t bgr, double opacity) {
    QColor c(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

void QtChartPainter::setOrigin(int x, int y) { origin_ = QPointF(x, y); }

void QtChartPainter::canvas(const plot::Canvas& c) {
    // A clip or transform left from earlier drawing would cut or displace the background; without
    // the reset, translations would also add up from one canvas to the next.
    painter_.setClipping(false);
    painter_.resetTransform();
    painter_.translate(origin_);
    painter_.fillRect(QRectF(0, 0, c.width, c.height), Qt::white);
}

// Sets both brush and pen, even to none, so that nothing of the previous shape's paint carries
// over.
void QtChartPainter::usePaint(const plot::Paint& paint) {
    painter_.setBrush(paint.fill ? QBrush(colour(paint.fillColour, paint.fillOpacity)) : QBrush(Qt::NoBrush));
    painter_.setPen(paint.stroke ? pen(paint.strokeColour, paint.strokeWidth, paint.dashed, paint.round)
                                 : QPen(Qt::NoPen));
}

void QtChartPainter::line(const plot::Line& l) {
    // Grid lines, ticks and the legend's lines run along the axes: drawn on
    // whole pixels they are sharper, and cheaper, than smoothed.
    const bool smooth = painter_.testRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(pen(l.colour, l.width, l.dashed, false));
    painter_.drawLine(QPointF(l.from.x, l.from.y), QPointF(l.to.x, l.to.y));
    // Put back as found, not simply switched on, so a line drawn between crisp and uncrisp leaves
    // smoothing off.
    painter_.setRenderHint(QPainter::Antialiasing, smooth);
}

void QtChartPainter::rect(const plot::Rect& r) {
    usePaint(r.paint);
    painter_.drawRect(QRectF(r.x, r.y, r.width, r.height));
}

void QtChartPainter::circle(const plot::Circle& c) {
    usePaint(c.paint);
    painter_.drawEllipse(QPointF(c.centre.x, c.centre.y), c.radius, c.radius);
}

void QtChartPainter::path(const plot::Path& p) {
    usePaint(p.paint);
    // A polyline is never filled, so an open path shows its stroke alone.
    if (!p.closed) {
        // Open runs as polylines: Qt strokes them on a quicker way than a
        // general path.
        QPolygonF line;
        for (const std::vector<plot::Point>& run : p.runs) {
            // Without this, each run would be joined to the one before it across the gap.
            line.clear();
            for (const plot::Point& point : run) line.append(QPointF(point.x, point.y));
            painter_.drawPolyline(line);
        }
        return;
    }
    // All runs share one path, whose default odd-even rule leaves a run nested inside another as a
    // hole.
    QPainterPath shape;
    for (const std::vector<plot::Point>& run : p.runs) {
        for (size_t i = 0; i < run.size(); ++i) {
            if (i == 0) {
                shape.moveTo(run[i].x, run[i].y);
            } else {
                shape.lineTo(run[i].x, run[i].y);
            }
        }
        shape.closeSubpath();
    }
    painter_.drawPath(shape);
}

// Fonts and their metrics are kept by size and weight, so each pair is built once, on first use.
const QtChartPainter::Face& QtChartPainter::face(int size, bool bold) {
    for (const Face& f : faces_) {
        if (f.size == size && f.bold == bold) return f;
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    font.setBold(bold);
    faces_.push_back(Face{size, bold, font, QFontMetricsF(font)});
    return faces_.back();
}

void QtChartPainter::text(const plot::Text& t) {
    const Face& f = face(t.size, t.bold);
    painter_.setFont(f.font);
    painter_.setPen(colour(t.colour));
    const QString text = QString::fromUtf8(t.text.c_str());
    const double width = f.metrics.horizontalAdvance(text);
    // Text 40 wide starts 0, 20 or 40 units before its anchor point for start, middle and end.
    const double shift = t.anchor == plot::Anchor::Start ? 0.0 : t.anchor == plot::Anchor::Middle ? width / 2 : width;
    painter_.save();
    painter_.translate(t.at.x, t.at.y);
    // Turned after the move, so the text pivots on its anchor point and reads upwards; the shift
    // then runs along the turned baseline.
    if (t.vertical) painter_.rotate(-90);
    painter_.drawText(QPointF(-shift, 0), text);
    painter_.restore();
}

// Replaces the clip in force instead of narrowing it, so clips do not nest: unclip lifts clipping
// altogether.
void QtChartPainter::clip(const plot::Clip& c) { painter_.setClipRect(QRectF(c.x, c.y, c.width, c.height)); }

void QtChartPainter::unclip() { painter_.setClipping(false); }

void QtChartPainter::crisp() { painter_.setRenderHint(QPainter::Antialiasing, false); }

// Switches smoothing on whatever it was before crisp.
void QtChartPainter::uncrisp() { painter_.setRenderHint(QPainter::Antialiasing, true); }

}  // namespace caloria
