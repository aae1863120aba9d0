#pragma once
// The charts' primitives (report/chart.h) drawn with QPainter, for the
// statistics window.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <deque>

#include "report/chart.h"

namespace caloria {

class QtChartPainter final : public plot::Painter {
public:
    // Draws on painter's device; setOrigin moves what follows.
    explicit QtChartPainter(QPainter& painter);

    void setOrigin(int x, int y);
    void canvas(const plot::Canvas& c) override;
    void line(const plot::Line& l) override;
    void rect(const plot::Rect& r) override;
    void circle(const plot::Circle& c) override;
    void path(const plot::Path& p) override;
    void text(const plot::Text& t) override;
    void clip(const plot::Clip& c) override;
    void unclip() override;
    void crisp() override;
    void uncrisp() override;

    // The Qt colour of a 0x00BBGGRR one, with opacity from 0 to 1.
    static QColor colour(uint32_t bgr, double opacity = 1.0);

private:
    void usePaint(const plot::Paint& paint);
    // A chart uses a handful of sizes and weights: each font and its
    // measures are made once per painter.
    struct Face {
        int size;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
    };
    const Face& face(int size, bool bold);

    QPainter& painter_;
    QPointF origin_;
    std::deque<Face> faces_;
};

}  // namespace caloria
