#pragma once

// The window's side of the core's progress callback during a load or a save.

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace ui {

// Nothing while the work is short; past about half a second, a modal progress
// dialog with the bytes done and Cancel, and the windows kept painted.
class ProgressWatch {
  public:
    ProgressWatch(QWidget* parent, QString what);
    ~ProgressWatch();

    // Raises cart::CartCancelled once Cancel has been pressed, where the work may stop.
    void operator()(std::uint64_t done, std::uint64_t total, bool cancellable);

  private:
    QWidget* parent_;
    QString what_;
    QElapsedTimer started_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace ui
