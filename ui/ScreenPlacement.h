#pragma once

// Windows kept on the screen they open on: a rectangle fitted into the screen's
// free area, and the filter that places a window by it.

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace ui {

// The place nearest to rect's at which it lies wholly in available; when it is
// larger than available, its top-left corner lies on it. Sizes stay.
QRect FitIntoScreen(const QRect& rect, const QRect& available);

// Opens a window at its usual place where that fits on the screen it opens on,
// and otherwise as near to it as fits, frame included.
class ScreenPlacement : public QObject {
    Q_OBJECT

  public:
    ScreenPlacement(QWidget* window, QPoint usual);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit();

    QWidget* window_;
    QPoint usual_;
    bool shown_ = false;
    bool framed_ = false;
};

} // namespace ui
