// Fitting a window into the screen it opens on, once when shown and again when
// its frame is known.

#include "ScreenPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {
namespace {

// The least shift along one axis that brings [start, start + length) into
// [low, high), or low when it is longer than that.
int FitAxis(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

QRect FitIntoScreen(const QRect& rect, const QRect& available) {
    const int x =
        FitAxis(rect.x(), rect.width(), available.left(), available.left() + available.width());
    const int y =
        FitAxis(rect.y(), rect.height(), available.top(), available.top() + available.height());
    return QRect(QPoint(x, y), rect.size());
}

ScreenPlacement::ScreenPlacement(QWidget* window, QPoint usual)
    : QObject(window), window_(window), usual_(usual) {
    window_->move(usual_);
    window_->installEventFilter(this);
}

bool ScreenPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // Fitted when first shown, on the screen it opens on; once more when the
        // window manager's frame is first known, which it only is after the show.
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            Fit();
        } else if (shown_ && !framed_ &&
                   (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                   window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull()) {
            framed_ = true;
            Fit();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenPlacement::Fit() {
    const QMargins frame =
        window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins();
    const QRect outer(usual_, window_->size().grownBy(frame));
    const QRect fitted = FitIntoScreen(outer, window_->screen()->availableGeometry());
    // A window's position is its frame's.
    if (fitted.topLeft() != window_->pos()) {
        window_->move(fitted.topLeft());
    }
}

} // namespace ui
