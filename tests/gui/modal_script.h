#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <utility>

// Acts on the modal windows that open while a test runs: each action gets
// the next modal window that comes up, from inside that window's own event
// loop. Every action must close its window, or the test waits for ever.
class ModalScript {
 public:
  using Action = std::function<void(QWidget*)>;

  explicit ModalScript(std::deque<Action> actions) : actions_(std::move(actions)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }

  // True when every action has run.
  bool Done() const { return actions_.empty(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == last_) return;
    last_ = modal;
    Action action = std::move(actions_.front());
    actions_.pop_front();
    if (actions_.empty()) timer_.stop();
    action(modal);
  }

  std::deque<Action> actions_;
  QTimer timer_;
  QPointer<QWidget> last_;
};
