/*
 * Drives the main window as a user would, finding fields and buttons by object name, and checks
 * the error box that a failed action opens. The box holds up its caller until it is closed, so a
 * test calls AnswerNextBox before the action that is to fail. The timer set there runs inside the
 * box's own event loop, copies what is shown into a SeenBox and presses OK; the action then
 * returns and the test compares the copy.
 */
#include "ErrorBox.h"
#include "Main.h"
#include "ProgramIcon.h"
#include "unit1.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace shell {

using ui::TInfoForm;
using ui::TMainForm;

class ShellTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    // Qt Test runs the slots in the order of their declaration, so this one must stay ahead of the
    // tests that open windows.
    void iconIsTheTaskBarsPngAndLoadsNoPlugin();
    void boxTextEndsInAPeriod_data();
    void boxTextEndsInAPeriod();
    void aFailedHandlerShowsOneBlockingBoxAndTheWindowGoesOn();
    void hostileTextsAreShownAsTypedInABoxThatFits_data();
    void hostileTextsAreShownAsTypedInABoxThatFits();
    void aFailedFileCallIsNamedUnderTheMessage_data();
    void aFailedFileCallIsNamedUnderTheMessage();

  private:
    // A copy, because the box is gone by the time the action returns. Icon, button count, modality
    // and format start at values that the tests don't expect, so a box that was never read does
    // not pass for a right one.
    struct SeenBox {
        QString title;
        QString text;
        QString detail;
        bool detailIsSmallerPlainText = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        Qt::WindowModality modality = Qt::NonModal;
        Qt::TextFormat format = Qt::AutoText;
        bool fitsTheScreen = false;
    };
    // Reads the box that the next action opens, then presses its "OK".
    void AnswerNextBox(SeenBox& seen);
};

// The box takes its caption from the application's name, which the program's own main sets and
// this test has to set for itself.
void ShellTest::initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Romwick"));
}

// First, before anything else in this process can load an image plugin.
void ShellTest::iconIsTheTaskBarsPngAndLoadsNoPlugin() {
    QCOMPARE(ProgramIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    // Linux lists here the files mapped into the process, so a loaded image plugin would show up
    // by its path.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("/imageformats/"));
}

void ShellTest::boxTextEndsInAPeriod_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "File not found"
                            << "File not found.";
    QTest::newRow("digit") << "I/O error 28"
                           << "I/O error 28.";
    QTest::newRow("period") << "Saved."
                            << "Saved.";
    // ErrorBoxText adds a period only after a character that sorts above '.', as letters and
    // digits do; ')' sorts below it, so the text stays as it is.
    QTest::newRow("parenthesis") << "Failed (again)"
                                 << "Failed (again)";
    QTest::newRow("empty") << ""
                           << "";
}

void ShellTest::boxTextEndsInAPeriod() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

// Only sets the timer and returns. The box is read later, during the action that opens it, so seen
// must outlive that action.
void ShellTest::AnswerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, this, [this, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        const QRect screen = box->screen()->availableGeometry();
        QWidget* ok = box->button(QMessageBox::Ok);
        const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        // Null when the box has no informative text; smaller is then false.
        const auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        // QFontInfo gives the size in pixels even for a font set in points, for which
        // QFont::pixelSize() would give -1.
        const bool smaller =
            detail && detail->textFormat() == Qt::PlainText &&
            QFontInfo(detail->font()).pixelSize() <
                QFontInfo(box->findChild<QLabel*>("qt_msgbox_label")->font()).pixelSize();
        // Filled by position, so these values must keep the order of SeenBox's members.
        seen = {box->windowTitle(),
                box->text(),
                box->informativeText(),
                smaller,
                box->icon(),
                box->buttons().size(),
                box->windowModality(),
                box->textFormat(),
                screen.contains(box->frameGeometry()) && screen.contains(okOnScreen)};
        // Ends the box's exec(); without it the action under test would not return.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

void ShellTest::aFailedHandlerShowsOneBlockingBoxAndTheWindowGoesOn() {
    TMainForm MainForm(ShowErrorBox);
    TInfoForm InfoForm;
    connect(&MainForm, &TMainForm::InfoRequested, &InfoForm, &TInfoForm::ShowInFront);
    MainForm.show();
    // Opens the info window first, so that a second window is there when the box comes up.
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button4"), Qt::LeftButton);
    QVERIFY(InfoForm.isVisible());

    MainForm.findChild<QLineEdit*>("CartType")->setText("abc");
    SeenBox seen;
    AnswerNextBox(seen);
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button3"), Qt::LeftButton);

    QCOMPARE(seen.title, QStringLiteral("Romwick"));
    QCOMPARE(seen.text, QStringLiteral("'abc' is not a valid integer value."));
    // No file call failed: nothing under the message.
    QCOMPARE(seen.detail, QString());
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, 1);
    // Application-modal: the info window is blocked as well as the main one.
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QVERIFY(!QApplication::activeModalWidget());

    // The same button with valid numbers must now do its work. No answer is prepared here, so a
    // box at this point would stop the test.
    MainForm.findChild<QLineEdit*>("CartType")->setText("0");
    MainForm.findChild<QLineEdit*>("SGBType")->setText("0");
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button3"), Qt::LeftButton);
    QVERIFY(MainForm.findChild<QLineEdit*>("Complement")->text() != QStringLiteral("?"));
}

void ShellTest::hostileTextsAreShownAsTypedInABoxThatFits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    const QStringList texts = {"<b>x</b>",     "<img src=/dev/zero>",
                               "&amp;",        "<a href=\"x\">y</a>",
                               "<h1>BIG</h1>", QString(32767, QLatin1Char('W'))};
    // Three fields with six texts each make 18 rows; their names quote at most 20 characters, so
    // the longest text does not flood the test's output.
    for (const char* field : {"CartType", "SGBType", "CartName"}) {
        for (const QString& text : texts) {
            QTest::addRow("%s %s", field, qPrintable(text.left(20))) << field << text;
        }
    }
}

// Each reaches the box through the message that quotes it; a title only fails
// with a character that has no byte.
void ShellTest::hostileTextsAreShownAsTypedInABoxThatFits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    TMainForm MainForm(ShowErrorBox);
    MainForm.show();
    auto* edit = MainForm.findChild<QLineEdit*>(field);
    if (field == QStringLiteral("SGBType")) {
        // With a valid number here, it is the SGBType text that the message quotes.
        MainForm.findChild<QLineEdit*>("CartType")->setText("0");
    }
    // A title gets at most 14 typed characters and the euro sign, 15 in all, so even the row of
    // W's takes the short branch below.
    edit->setText(field == QStringLiteral("CartName") ? typed.left(14) + QChar(0x20AC) : typed);
    const QString quoted = QLatin1Char('\'') + edit->text() + QLatin1Char('\'');
    const QString expected =
        field == QStringLiteral("CartName")
            ? quoted + QStringLiteral(" has a character that a cart title can't hold.")
            : quoted + QStringLiteral(" is not a valid integer value.");

    SeenBox seen;
    AnswerNextBox(seen);
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button3"), Qt::LeftButton);

    QCOMPARE(seen.format, Qt::PlainText);
    QVERIFY(seen.fitsTheScreen);
    // The short texts have at most 19 characters and the long one 32767, so the limit only has to
    // lie between them.
    if (edit->text().size() < 100) {
        QCOMPARE(seen.text, expected);
    } else {
        // Too long for any screen: shortened in the middle, both ends kept.
        QVERIFY(seen.text.size() < expected.size());
        QVERIFY(seen.text.contains(QChar(0x2026)));
        QVERIFY(seen.text.startsWith(QStringLiteral("'WWW")));
        // The quoted W's hold no space and count as one word, which is shortened by itself; the
        // rest of the sentence stays whole.
        QVERIFY(seen.text.endsWith(QStringLiteral("WWW' is not a valid integer value.")));
    }
}

void ShellTest::aFailedFileCallIsNamedUnderTheMessage_data() {
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("save"); // empty: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    const QString cart = QDir::temp().filePath(QStringLiteral("romwick-shell-test.gb"));
    // Loading works here and saving fails: /dev/full opens like a file but refuses the bytes.
    QTest::newRow("ENOSPC") << cart << "/dev/full"
                            << "I/O error 28."
                            << "No space left on device";
    // Uses a plain file as if it were a directory, so the file that the test writes must exist for
    // this row as well.
    QTest::newRow("ENOTDIR") << cart + "/inside.gb"
                             << ""
                             << "Invalid filename."
                             << "Not a directory";
    QTest::newRow("EISDIR") << QDir::tempPath() << ""
                            << "I/O error 21."
                            << "Is a directory";
}

void ShellTest::aFailedFileCallIsNamedUnderTheMessage() {
    QFETCH(QString, load);
    QFETCH(QString, save);
    QFile file(QDir::temp().filePath(QStringLiteral("romwick-shell-test.gb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(32768, '\0'));
    file.close();
    // The second argument answers in place of the file dialog, giving the row's path to save to.
    TMainForm MainForm(ShowErrorBox, [&](QFileDialog&) { return std::optional(save); });
    MainForm.show();
    SeenBox seen;
    if (save.isEmpty()) {
        AnswerNextBox(seen);
        MainForm.OpenCart(load);
    } else {
        // This load has to succeed; the answer is prepared only afterwards, for the box that
        // saving opens.
        MainForm.OpenCart(load);
        AnswerNextBox(seen);
        QTest::mouseClick(MainForm.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    }
    // Removed before the comparisons, since a failed one leaves the function at once and the file
    // would stay behind.
    file.remove();
    QTEST(seen.text, "message");
    QTEST(seen.detail, "detail");
    QVERIFY(seen.detailIsSmallerPlainText);
    QVERIFY(seen.fitsTheScreen);
}

} // namespace shell

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(shell::ShellTest)
#include "ShellTest.moc"
