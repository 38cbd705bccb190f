#include "ErrorBox.h"
#include "Main.h"
#include "ProgramIcon.h"
#include "unit1.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class ShellTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void iconIsTheTaskBarsPngAndLoadsNoPlugin();
    void boxTextEndsInAPeriod_data();
    void boxTextEndsInAPeriod();
    void aFailedHandlerShowsOneBlockingBoxAndTheWindowGoesOn();

  private:
    struct SeenBox {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        Qt::WindowModality modality = Qt::NonModal;
    };
    // Reads the box that the next action opens, then presses its "OK".
    void AnswerNextBox(SeenBox& seen);
};

void ShellTest::initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Romwick"));
}

// First, before anything else in this process can load an image plugin.
void ShellTest::iconIsTheTaskBarsPngAndLoadsNoPlugin() {
    QCOMPARE(ProgramIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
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

void ShellTest::AnswerNextBox(SeenBox& seen) {
    QTimer::singleShot(0, this, [this, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon(), box->buttons().size(),
                box->windowModality()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

void ShellTest::aFailedHandlerShowsOneBlockingBoxAndTheWindowGoesOn() {
    TMainForm MainForm(ShowErrorBox);
    TInfoForm InfoForm;
    connect(&MainForm, &TMainForm::InfoRequested, &InfoForm, &TInfoForm::ShowInFront);
    MainForm.show();
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button4"), Qt::LeftButton);
    QVERIFY(InfoForm.isVisible());

    MainForm.findChild<QLineEdit*>("CartType")->setText("abc");
    SeenBox seen;
    AnswerNextBox(seen);
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button3"), Qt::LeftButton);

    QCOMPARE(seen.title, QStringLiteral("Romwick"));
    QCOMPARE(seen.text, QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, 1);
    // Application-modal: the info window is blocked as well as the main one.
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QVERIFY(!QApplication::activeModalWidget());

    MainForm.findChild<QLineEdit*>("CartType")->setText("0");
    MainForm.findChild<QLineEdit*>("SGBType")->setText("0");
    QTest::mouseClick(MainForm.findChild<QPushButton*>("Button3"), Qt::LeftButton);
    QVERIFY(MainForm.findChild<QLineEdit*>("Complement")->text() != QStringLiteral("?"));
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
