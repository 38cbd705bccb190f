/*
 * Checks the info window: its fixed look, the layout of its built-in document, and how it is
 * shown, hidden and left by keyboard. Each test works on a new form that starts hidden, so tests
 * that need focus, scrolling or a real position show it first and wait for it. The text tests read
 * the document through the read-only edit and split it at its line breaks, so they do not depend
 * on how the window wraps it. Nothing here ends the program: a quit is observed as a signal from
 * the form.
 */
#include "unit1.h"
#include "accessibility/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace ui {

class TInfoFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowIsAsListed();
    void aScreenReaderMeetsANamedWindowAndANamedDocument();
    void documentHasItsFixedParts();
    void everySectionIsHeadedAndUnderlined();
    void typingChangesNothing();
    void showingTwiceGivesOneWindow();
    void closingOnlyHidesAndKeepsTheScrollPosition();
    void keysLeaveTheWindowOrTheProgram_data();
    void keysLeaveTheWindowOrTheProgram();
    void windowLiesOnItsScreen();

  private:
    QPlainTextEdit* Memo() { return form->findChild<QPlainTextEdit*>("Memo1"); }
    QStringList Lines() { return Memo()->toPlainText().split(QLatin1Char('\n')); }

    std::unique_ptr<TInfoForm> form;
};

void TInfoFormTest::initTestCase() {
    InstallAccessibleRoles();
}

// A new form for each test, so that a scroll position or an open window does not carry over to the
// next.
void TInfoFormTest::init() {
    form = std::make_unique<TInfoForm>();
}

void TInfoFormTest::cleanup() {
    form.reset();
}

void TInfoFormTest::windowIsAsListed() {
    QVERIFY(!form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Romwick : Info"));
    QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Without this attribute, closing the info window does not count towards Qt's quitting when
    // the last window closes.
    QVERIFY(!form->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(Memo()->geometry(), QRect(0, 0, 441, 417));
    QVERIFY(Memo()->isReadOnly());
    // Read-only, yet with a caret that the arrow keys move.
    QVERIFY(Memo()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(!(Memo()->textInteractionFlags() & Qt::TextEditable));
    QCOMPARE(Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Memo()->palette().color(QPalette::Base), Memo()->palette().color(QPalette::Window));

    // The edit has a fixed geometry and no layout, so enlarging the window must leave it at its
    // size.
    form->resize(600, 600);
    QCOMPARE(Memo()->size(), QSize(441, 417));
}

void TInfoFormTest::aScreenReaderMeetsANamedWindowAndANamedDocument() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Romwick : Info"));
    QVERIFY(!QAccessible::queryAccessibleInterface(Memo())->text(QAccessible::Name).isEmpty());
}

void TInfoFormTest::documentHasItsFixedParts() {
    const QStringList lines = Lines();
    QCOMPARE(lines[0].trimmed(), QStringLiteral("Romwick"));
    // The title is centred with spaces, hence the trimmed comparison before and the check for at
    // least ten leading spaces here.
    QVERIFY(lines[0].startsWith(QStringLiteral("          ")));
    QCOMPARE(lines[2].trimmed(), QStringLiteral("Version " ROMWICK_VERSION));
    QVERIFY(lines[4].trimmed().startsWith(QStringLiteral("Release date: ")));
    QVERIFY(!lines[6].trimmed().isEmpty());
    QCOMPARE(lines.mid(7, 2), QStringList({"", ""}));

    const QString text = Memo()->toPlainText();
    QVERIFY(text.contains(
        QStringLiteral("DESCRIPTION:\n------------\n"
                       "You can use Romwick to edit the properties (such as the title) of "
                       "gameboy or\n"
                       "color gameboy cart images. A correct checksum and complement for the "
                       "cart is \n"
                       "calculated so you can use this software too to make your GB or CGB "
                       "software \n"
                       "run on a real gameboy.\n\n\nDISCLAIMER:")));
    QVERIFY(text.contains(QStringLiteral("TO INSTALL:\n-----------\n  Start Romwick.EXE (That's "
                                         "generally it).\n\n\nCONTACT INFO:")));
    QVERIFY(text.endsWith(QStringLiteral(".\n\n")));
    QVERIFY(!text.endsWith(QStringLiteral("\n\n\n")));
}

void TInfoFormTest::everySectionIsHeadedAndUnderlined() {
    const QStringList lines = Lines();
    QStringList headings;
    // Stops one short of the end, because a heading is checked together with the line after it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // A heading starts in the first column and ends with a colon; indented lines that end with
        // a colon are body text. A new line of body text in this form would be taken for a heading
        // and fail the checks below.
        if (lines[i].endsWith(QLatin1Char(':')) && !lines[i].startsWith(QLatin1Char(' '))) {
            headings << lines[i];
            // The underline is as long as the heading with its colon: DESCRIPTION: has 12
            // characters and so needs 12 dashes.
            QCOMPARE(lines[i + 1], QString(lines[i].size(), QLatin1Char('-')));
            QCOMPARE(lines.mid(i - 2, 2), QStringList({"", ""}));
        }
    }
    QCOMPARE(
        headings,
        QStringList({"DESCRIPTION:", "DISCLAIMER:", "TO INSTALL:", "CONTACT INFO:", "HISTORY:"}));
}

void TInfoFormTest::typingChangesNothing() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QString before = Memo()->toPlainText();
    // The keys go to the edit itself with the focus on it, so the text stays the same because it
    // is read-only and not because the keys went elsewhere.
    Memo()->setFocus();
    QTest::keyClicks(Memo(), "typed");
    QTest::keyClick(Memo(), Qt::Key_Delete);
    QTest::keyClick(Memo(), Qt::Key_Backspace);
    QCOMPARE(Memo()->toPlainText(), before);
}

void TInfoFormTest::showingTwiceGivesOneWindow() {
    form->ShowInFront();
    form->ShowInFront();
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Adds 1 for a visible info window and 0 for other windows; the cast gives null for those,
        // and isVisible is then not asked.
        shown += qobject_cast<TInfoForm*>(window) && window->isVisible();
    }
    QCOMPARE(shown, 1);
}

void TInfoFormTest::closingOnlyHidesAndKeepsTheScrollPosition() {
    form->ShowInFront();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // A scroll bar limits its value to its range, so the document must be long enough to scroll by
    // 5 for the check at the end to hold.
    Memo()->verticalScrollBar()->setValue(5);
    // The same form is used again after this, so closing must hide it and not delete it.
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    form->ShowInFront();
    QVERIFY(form->isVisible());
    QCOMPARE(Memo()->verticalScrollBar()->value(), 5);
}

void TInfoFormTest::keysLeaveTheWindowOrTheProgram_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("quits");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape) << false << 0;
    // Ctrl+Q leaves the window visible because the form just emits a signal, and no one here acts
    // on it.
    QTest::newRow("Ctrl+Q") << QKeyCombination(Qt::ControlModifier, Qt::Key_Q) << true << 1;
    QTest::newRow("F1") << QKeyCombination(Qt::Key_F1) << true << 0;
}

void TInfoFormTest::keysLeaveTheWindowOrTheProgram() {
    QFETCH(QKeyCombination, key);
    form->ShowInFront();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The spy must be in place before the key is sent, or the signal would be missed.
    QSignalSpy quit(form.get(), &TInfoForm::QuitRequested);
    Memo()->setFocus();
    // Sent to the edit and not to the form, since that is where the focus is in use; the shortcuts
    // must work from inside it.
    QTest::keyClick(Memo(), key.key(), key.keyboardModifiers());
    QTEST(form->isVisible(), "shown");
    QTEST(int(quit.count()), "quits");
    // After F1 and Ctrl+Q the window must still be the active one; after Escape it is hidden and
    // there is nothing to compare.
    if (form->isVisible()) {
        QCOMPARE(QApplication::activeWindow(), form.get());
    }
}

void TInfoFormTest::windowLiesOnItsScreen() {
    form->ShowInFront();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY(screen.contains(form->frameGeometry()));
    // The usual place is expected just where it fits: on a screen area that starts at 0, 0 this
    // takes 388 + 441 = 829 by 172 + 417 = 589. On a smaller one, lying inside the screen is
    // enough.
    if (screen.contains(QRect(388, 172, 441, 417))) {
        QCOMPARE(form->pos(), QPoint(388, 172));
    }
}

} // namespace ui

QTEST_MAIN(ui::TInfoFormTest)
#include "unit1Test.moc"
