/*
 * Shows a run's live figures and charts in a window of fixed size. While the window is visible, a
 * timer pulls the recorder's data into live_; showing the window does so at once, with the charts
 * forced. Charts are rendered into an image only when they change, and each paint copies that
 * image and draws the figures over it.
 */
#include "ui/qt/statistics_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ui/qt/qt_chart_painter.h"
#include "ui/qt/virtual_keys.h"

namespace caloria {

namespace {

// Between the main window and this one.
constexpr int gap = 8;

}  // namespace

StatisticsWindow::StatisticsWindow(std::function<const StatisticsRecorder*()> statistics, std::function<void(int)> key)
    : QWidget(nullptr, Qt::Window), statistics_(std::move(statistics)), key_(std::move(key)) {
    setWindowTitle(QString::fromUtf8(LiveStatistics::title));
    setFixedSize(LiveStatistics::width, LiveStatistics::height);
    // paintEvent covers the whole widget with the chart image, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    timer_.setInterval(LiveStatistics::refreshMs);
    connect(&timer_, &QTimer::timeout, this, &StatisticsWindow::tick);
    clock_.start();
}

void StatisticsWindow::toggle(const QWidget& main) {
    if (isVisible()) {
        close();
        return;
    }
    // Beside the main window, as far as the screen lets it.
    QPoint place(main.frameGeometry().right() + 1 + gap, main.frameGeometry().top());
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: a main window ending at 1199
        // gives x = 1208. The outer max wins on a screen narrower than the window, keeping the
        // left edge visible.
        place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - LiveStatistics::width)));
        place.setY(std::max(room.top(), std::min(place.y(), room.bottom() + 1 - LiveStatistics::height)));
    }
    move(place);
    show();
    raise();
}

void StatisticsWindow::refresh() { redraw(true); }

void StatisticsWindow::tick() { redraw(false); }

void StatisticsWindow::redraw(bool charts) {
    // Time is in seconds since construction, so it runs on while the window is closed.
    live_.refresh(statistics_ ? statistics_() : nullptr, static_cast<double>(clock_.nsecsElapsed()) * 1e-9, charts);
    // The null test makes sure an image exists after the first call, even without new charts.
    if (live_.chartsChanged() || charts_.isNull()) {
        charts_ = QImage(LiveStatistics::width, LiveStatistics::height, QImage::Format_RGB32);
        charts_.fill(Qt::white);
        QPainter painter(&charts_);
        QtChartPainter chartPainter(painter);
        live_.draw(chartPainter, 1);
    }
    // Without new charts only the figures' band changes.
    if (live_.chartsChanged()) {
        QWidget::update();
    } else {
        QWidget::update(QRect(0, 0, LiveStatistics::width, LiveStatistics::figuresHeight()));
    }
}

void StatisticsWindow::showEvent(QShowEvent* event) {
    // Runs before the first paint, which needs charts_ filled.
    refresh();
    timer_.start();
    QWidget::showEvent(event);
}

void StatisticsWindow::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void StatisticsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, charts_);
    QtChartPainter figures(painter);
    live_.draw(figures, 0, 1);
}

void StatisticsWindow::keyPressEvent(QKeyEvent* event) {
    // The keyboard commands work here as in the main window: V or F7 closes
    // this window again.
    if (!event->modifiers().testFlag(Qt::AltModifier)) {
        // A zero code is not passed on, yet the key still counts as handled.
        if (const int code = virtualKeyCode(event->key(), event->modifiers())) key_(code);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace caloria
