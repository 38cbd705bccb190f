/*
 * Drives a ProgressWatch by hand, as a long load or save would, and checks what the user sees.
 * Work reported without pauses must leave no dialog; slow work must raise one, which the tests
 * find by object name under a window they share. From there one test clicks the button and expects
 * the next watch call to throw CartCancelled, while another presses Escape on work that can't stop
 * and expects the dialog to stay.
 */
#include "ProgressWatch.h"

#include "CartError.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QtTest>

namespace ui {

class ProgressWatchTest : public QObject {
    Q_OBJECT

  private slots:
    void shortWorkShowsNothing();
    void longWorkShowsAModalDialogThatCancels();
    void workThatCantStopHasNoCancel();

  private:
    QProgressDialog* Dialog() { return window.findChild<QProgressDialog*>("ProgressDialog"); }
    // Calls watch as the core does between blocks until the dialog is up.
    void WorkUntilTheDialogShows(ProgressWatch& watch, bool cancellable) {
        // Up to 200 steps of 20,000,000 with 10 ms after each give the dialog about two seconds to
        // appear; the loop ends as soon as it does.
        for (std::uint64_t done = 0; !Dialog() && done < Total; done += Total / 200) {
            watch(done, Total, cancellable);
            QThread::msleep(10);
        }
        QVERIFY(Dialog());
    }

    // Larger than 2,147,483,647, the top of a 32-bit int, so these tests also cover totals that an
    // int can't hold.
    static constexpr std::uint64_t Total = 4'000'000'000;
    QWidget window;
};

void ProgressWatchTest::shortWorkShowsNothing() {
    ProgressWatch watch(&window, QStringLiteral("Loading cart.gb"));
    for (std::uint64_t done = 0; done <= 100; ++done) {
        watch(done, 100, true);
    }
    QVERIFY(!Dialog());
}

void ProgressWatchTest::longWorkShowsAModalDialogThatCancels() {
    window.show();
    ProgressWatch watch(&window, QStringLiteral("Loading cart.gb"));
    WorkUntilTheDialogShows(watch, true);
    QProgressDialog* dialog = Dialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->labelText().startsWith(QStringLiteral("Loading cart.gb\n")));
    QVERIFY(dialog->labelText().endsWith(QStringLiteral(" of 4.0 GB")));
    QVERIFY(dialog->value() > 0);

    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    QThread::msleep(50);
    QVERIFY_THROWS_EXCEPTION(cart::CartCancelled, watch(Total / 2, Total, true));
}

void ProgressWatchTest::workThatCantStopHasNoCancel() {
    window.show();
    ProgressWatch watch(&window, QStringLiteral("Saving cart.gb"));
    WorkUntilTheDialogShows(watch, false);
    QVERIFY(!Dialog()->findChild<QPushButton*>());
    QTest::keyClick(Dialog(), Qt::Key_Escape);
    QThread::msleep(50);
    watch(Total / 2, Total, false);
    QVERIFY(Dialog()->isVisible());
}

} // namespace ui

QTEST_MAIN(ui::ProgressWatchTest)
#include "ProgressWatchTest.moc"
