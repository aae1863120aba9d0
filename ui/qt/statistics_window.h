#pragma once
// View > "Statistics" (and V, F7): a window beside the main one with the
// run's figures and the report's charts, refreshed a few times a second
// while it is open. Closed, it costs nothing: nothing is copied or drawn.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/live_statistics.h"

namespace caloria {

class StatisticsRecorder;

class StatisticsWindow final : public QWidget {
    Q_OBJECT

public:
    // statistics gives the recorder of the run (null while there is none);
    // key gets the key presses made in this window, as the main window's.
    StatisticsWindow(std::function<const StatisticsRecorder*()> statistics, std::function<void(int)> key);

    // Opens beside main, or closes when open.
    void toggle(const QWidget& main);
    // Takes a fresh copy of the statistics and draws it all.
    void refresh();
    const LiveStatistics& shown() const { return live_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The timer's work: the figures every time, the charts when due.
    void tick();
    void redraw(bool charts);

    std::function<const StatisticsRecorder*()> statistics_;
    std::function<void(int)> key_;
    LiveStatistics live_;
    QTimer timer_;
    QElapsedTimer clock_;
    // The charts as last drawn; the figures are drawn over them on each
    // paint.
    QImage charts_;
};

}  // namespace caloria
