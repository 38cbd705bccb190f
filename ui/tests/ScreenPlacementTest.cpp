/*
 * Checks where a window goes when its usual place does not fit the screen. The table test feeds
 * FitIntoScreen plain rectangles, so screens that are not attached can be tried; the last test
 * shows a real window and looks at where it ends up. The rule in the table is to keep the usual
 * place if it fits, otherwise to move just far enough, with the top edge winning when the window
 * is too tall.
 */
#include "ScreenPlacement.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace ui {

class ScreenPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void windowsFitEveryScreen_data();
    void windowsFitEveryScreen();
    void aShownWindowLiesOnItsScreen();
};

void ScreenPlacementTest::windowsFitEveryScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("usual");
    QTest::addColumn<QRect>("placed");
    // The available geometry in the window's own pixels: the screen's pixels
    // over the scale factor, less a panel where the desktop has one.
    const QRect main(218, 204, 561, 323);
    const QRect info(388, 172, 441, 417);
    struct Screen {
        const char* name;
        QRect available;
        QPoint mainAt;
        QPoint infoAt;
    };
    const Screen screens[] = {
        {"1280x800 at 100%", {0, 0, 1280, 800}, main.topLeft(), info.topLeft()},
        {"1920x1080 at 100%", {0, 0, 1920, 1080}, main.topLeft(), info.topLeft()},
        {"1280x800 at 200%", {0, 0, 640, 400}, {79, 77}, {199, 0}},
        {"1920x1080 at 200%", {0, 0, 960, 540}, {218, 204}, {388, 123}},
        {"2560x1600 at 200%", {0, 0, 1280, 800}, main.topLeft(), info.topLeft()},
        {"1280x800 at 200% under a panel", {0, 27, 640, 373}, {79, 77}, {199, 27}},
        {"second screen at 200%", {960, 0, 960, 540}, {960, 204}, {960, 123}},
    };
    for (const Screen& screen : screens) {
        QTest::addRow("%s, main window", screen.name)
            << screen.available << main << QRect(screen.mainAt, main.size());
        QTest::addRow("%s, info window", screen.name)
            << screen.available << info << QRect(screen.infoAt, info.size());
    }
}

void ScreenPlacementTest::windowsFitEveryScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, usual);
    QFETCH(QRect, placed);
    QCOMPARE(FitIntoScreen(usual, available), placed);
    // A window taller than the screen can't lie inside it; for those rows the exact place above is
    // the whole check.
    if (usual.height() <= available.height()) {
        QVERIFY(available.contains(placed));
    }
}

void ScreenPlacementTest::aShownWindowLiesOnItsScreen() {
    QWidget window;
    window.resize(300, 200);
    const QRect screen = window.screen()->availableGeometry();
    // A window of 300 by 200 placed here sticks out well past the right and bottom edges, so
    // showing it has to move it.
    const QPoint usual = screen.bottomRight() - QPoint(100, 50);
    new ScreenPlacement(&window, usual);
    QCOMPARE(window.pos(), usual);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(screen.contains(window.frameGeometry()));
}

} // namespace ui

QTEST_MAIN(ui::ScreenPlacementTest)
#include "ScreenPlacementTest.moc"
