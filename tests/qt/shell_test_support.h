#pragma once
// Helpers of the shell's Qt tests: a driver for modal dialogs. A modal
// dialog runs its own event loop inside the call that opened it, so the test
// cannot act on it from the outside; the driver acts from a timer that fires
// inside that loop.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace caloria::testing {

using test::RecordingConsole;

// Acts on modal dialogs in turn: each step waits until a modal dialog with
// its title (or one that matches) is the active one, then runs its action on
// it. Whatever the steps, the driver gives up after maxPolls polls and closes
// what is open, so neither a dialog that never comes nor one that never
// closes can hang a test (the test then fails on what it expected).
class ModalDriver final : public QObject {
public:
    using Action = std::function<void(QWidget& dialog)>;

    explicit ModalDriver(int maxPolls = 2000) : maxPolls_(maxPolls) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    }

    using Match = std::function<bool(QWidget& dialog)>;

    void expect(const QString& title, Action action) {
        expectWhere(title, [title](QWidget& dialog) { return dialog.windowTitle() == title; }, std::move(action));
    }
    // A step for the dialog that matches; name is what seen() reports.
    void expectWhere(const QString& name, Match match, Action action) {
        steps_.push_back({name, std::move(match), std::move(action)});
        if (!timer_.isActive()) timer_.start();
    }

    bool done() const { return steps_.empty() && !actionPending_; }
    // Titles of the modal dialogs the steps acted on, in order.
    const std::vector<QString>& seen() const { return seen_; }

private:
    struct Step {
        QString title;
        Match match;
        Action action;
    };

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (++polls_ > maxPolls_) {
            giveUp();
            return;
        }
        // Done once every step has run and its dialogs have closed; until
        // then a dialog left open counts against the limit too.
        if (steps_.empty()) {
            if (modal == nullptr && !actionPending_) timer_.stop();
            return;
        }
        if (actionPending_) return;
        // Once another dialog has come up, the one acted on last may be
        // acted on again (a message box over it has closed, say).
        if (modal != lastActedOn_) lastActedOn_ = nullptr;
        if (modal == nullptr || !modal->isVisible() || modal == lastActedOn_) return;
        if (!steps_.front().match(*modal)) return;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        seen_.push_back(step.title);
        lastActedOn_ = modal;
        // Posted, not run here: an action that opens another modal dialog
        // would otherwise hold up this timer, which Qt does not fire again
        // while its own handler is still running.
        actionPending_ = true;
        QPointer<QWidget> target(modal);
        QTimer::singleShot(0, this, [this, target, action = std::move(step.action)] {
            actionPending_ = false;
            if (target) action(*target);
        });
    }

    // Closes whatever is still open, so that the call that opened it returns
    // and the test fails on what it expected rather than hanging.
    void giveUp() {
        timer_.stop();
        for (int i = 0; i < 20; ++i) {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) break;
            dialog->reject();
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        }
    }

    QTimer timer_;
    std::deque<Step> steps_;
    std::vector<QString> seen_;
    // Guarded: the next dialog may well be built where the last one was.
    QPointer<QWidget> lastActedOn_;
    bool actionPending_ = false;
    int polls_ = 0;
    int maxPolls_;
};

}  // namespace caloria::testing
