#pragma once

// Says a new verdict of the check light to a screen reader, without taking the
// focus.

#include <QWidget>

namespace ui {

// A notification that shows itself, named by the verdict, each time it is given
// one. Nothing of it is painted. It waits for its window to be the active one,
// up to a second, so that what the reader says of the focus coming back from a
// dialog comes first and does not cut the verdict short.
class VerdictNotice : public QWidget {
    Q_OBJECT

  public:
    explicit VerdictNotice(QWidget* parent);

    void Announce(const QString& verdict);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowWhenActive();
    void Present();

    static constexpr int LongestWait = 1000; // ms

    bool pending_ = false;
};

} // namespace ui
