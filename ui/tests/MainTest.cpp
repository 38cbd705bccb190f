#include "Main.h"
#include "AnsweredForm.h"
#include "CheckLight.h"
#include "TestCarts.h"
#include "Wcag.h"
#include "accessibility/Accessibility.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace ui {

using cart::testing::Bytes;

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data fills the table for the slot without that ending, and
// initTestCase, init and cleanup are called by their names and not as tests.
class TMainFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsStandAsListed_data();
    void controlsStandAsListed();
    void windowHasAFixedFrameAndStartsOnLoadCart();
    void tabFollowsTheListedOrder();
    void captionsStandBesideTheirFields();
    void dialogsOfferTheCartFilters();
    void calcRightAfterStartFillsTheCheckValues();
    void loadEditAndSaveWritesThePatchedCart();
    void cancellingTheOpenDialogChangesNothing();
    void aMissingCartShowsOneFailureAndTheWindowGoesOn();
    void aBadTypeShowsItsFailureAndAsksNoDestination();
    void anEditedFileNameCopiesThatFilesTail();
    void cartNameRefusesASixteenthCharacter();
    void calcAndSaveKeepTheManufacturerCode();
    void theRealOpenDialogLoadsTheTypedPath();
    void infoButtonAsksForTheInfoWindow();
    void checkLightFollowsTheCartAsItStands();
    void checkLightTellsItsVerdictsApartByBrightness();
    void checkLightTipIsPlainText();
    void checkLightCoversNothing();
    void aScreenReaderMeetsANamedWindowAndDescribedButtons();
    void aScreenReaderReadsEachValueWholeAndFindsTheControlAtAPoint();
    void openCartLoadsAsTheOpenDialogDoes();
    void openCartOfAMissingCartShowsTheFailureAndTheWindowGoesOn();
    void aDroppedCartLoads_data();
    void aDroppedCartLoads();
    void otherDropsAreRefused_data();
    void otherDropsAreRefused();
    void textDroppedOnAnEditStaysTheEdits();
    void shortcutsWorkFromEveryControl_data();
    void shortcutsWorkFromEveryControl();
    void aSmallCartShowsNoProgress();

  private:
    // Null when no line edit of the form bears the name. Callers use the result at once, so the
    // names have to match the form's object names exactly.
    QLineEdit* Edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    // Returns once the button's handler has run, with the dialog function inside it, so answers
    // must be filled before the click.
    void Click(const char* name) {
        QTest::mouseClick(form->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    // Two files that have to differ in content need different seeds; with the default, equal sizes
    // are made from equal input.
    std::string MakeCartFile(const std::string& name, std::size_t size, std::uint32_t seed = 1) {
        const std::string path = dir->Path(name);
        cart::testing::WriteFile(path, cart::testing::MakeCart(size, seed));
        return path;
    }
    // The six values in one string, with the file name first, so that section('|', 1) gives the
    // other five alone.
    QString AllTexts() {
        QStringList texts;
        for (const char* name :
             {"CartFileName", "CartName", "CartType", "SGBType", "CheckSum", "Complement"}) {
            texts << Edit(name)->text();
        }
        return texts.join(QLatin1Char('|'));
    }

    // What AllTexts gives after a load of a file from MakeCartFile: its path, the fixed title and
    // types, then the checksum and the complement as stored in the file, not worked out again.
    QString LoadedTexts(const std::string& path) {
        const Bytes bytes = cart::testing::ReadFile(path);
        return QStringLiteral("%1|ROMWICK TEST|128|3|%2|%3")
            .arg(QString::fromStdString(path))
            .arg(cart::testing::StoredCheckSumOf(bytes))
            .arg(bytes[0x14D]);
    }
    // Drags data over the window to a point, as the desktop does, and drops it
    // there even when refused; tells whether the drag was taken.
    bool DragAndDrop(QMimeData* data, QPoint at) {
        // All three actions are offered, so that copying is the form's own choice and not the one
        // thing left to it.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the window handle and not to a widget, so that Qt itself finds the widget under
        // the point, as it does for a real drag.
        QCoreApplication::sendEvent(form->windowHandle(), &enter);
        QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->windowHandle(), &drop);
        // Judged by the enter event alone. Copy is demanded because a source that is told of a
        // move may remove its file.
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    }

    // Declared before form, so the form is destroyed first even where cleanup has not reset them.
    std::unique_ptr<cart::testing::TempDir> dir;
    std::unique_ptr<TMainForm> form;
    // The messages the form reports, in order; the second argument of the report is dropped.
    QStringList failures;
    QStringList asked;                     // the dialogs asked, by name
    // An empty optional stands for a cancelled dialog, and so does a list that has run out.
    QList<std::optional<QString>> answers; // what the user picks in them, in turn
};

// Runs once, before the first form exists. Qt keeps the accessible interface it first makes for an
// object, so whatever decides its kind must be in place before anything asks for one.
void TMainFormTest::initTestCase() {
    InstallAccessibleRoles();
}

void TMainFormTest::init() {
    dir = std::make_unique<cart::testing::TempDir>();
    failures.clear();
    asked.clear();
    answers.clear();
    form = testing::MakeAnsweredForm(failures, answers, &asked);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

// Runs after a failed test as well. The form goes before the directory, so it never outlives the
// files it was given.
void TMainFormTest::cleanup() {
    form.reset();
    dir.reset();
}

// Rectangles are left, top, width and height in the window's own coordinates. Image1 is 329 high
// in a window of 323, so its lowest six rows are cut off. An empty hint means that no tool tip may
// be set.
void TMainFormTest::controlsStandAsListed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Image1") << "Image1" << QRect(0, 0, 561, 329) << ""
                            << "";
    QTest::newRow("Button1") << "Button1" << QRect(8, 40, 75, 25) << "Load Cart"
                             << "Loads a GB or CGB cart !";
    QTest::newRow("Button2") << "Button2" << QRect(8, 72, 75, 25) << "Save Cart"
                             << "Writes the cart to specified file on disk !";
    QTest::newRow("CartName") << "CartName" << QRect(200, 88, 161, 21) << "?"
                              << "";
    QTest::newRow("CartFileName") << "CartFileName" << QRect(200, 64, 201, 21) << "?"
                                  << "";
    QTest::newRow("CheckSum") << "CheckSum" << QRect(200, 152, 161, 21) << "?"
                              << "";
    QTest::newRow("Button3") << "Button3" << QRect(368, 152, 49, 17) << "Calc"
                             << "";
    QTest::newRow("CartType") << "CartType" << QRect(200, 112, 49, 21) << "?"
                              << "";
    QTest::newRow("SGBType") << "SGBType" << QRect(312, 112, 49, 21) << "?"
                             << "";
    QTest::newRow("Complement") << "Complement" << QRect(200, 176, 49, 21) << "?"
                                << "";
    QTest::newRow("Button4") << "Button4" << QRect(8, 304, 17, 17) << "?"
                             << "";
}

void TMainFormTest::controlsStandAsListed() {
    QFETCH(QString, name);
    QWidget* control = form->findChild<QWidget*>(name);
    QVERIFY(control);
    QFETCH(QRect, geometry);
    QCOMPARE(control->geometry(), geometry);
    QFETCH(QString, text);
    // Text is compared for edits and buttons alone; for Image1 the text column goes unused.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
        QVERIFY(!edit->accessibleName().isEmpty());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    }
    QFETCH(QString, hint);
    QCOMPARE(control->toolTip(), hint);
    // Image1 lies under the other controls, so at many of its points another widget is rightly
    // found.
    if (name != QStringLiteral("Image1")) {
        // Nothing lies over a control where it would take the click.
        const QRect place = control->geometry();
        // QRect's corners are the last pixels inside it: Button1 at 8, 40 with size 75 by 25 is
        // asked at 82, 64 for its bottom right, so an overlap of a single pixel at a corner is
        // found.
        for (const QPoint& point : {place.topLeft(), place.topRight(), place.center(),
                                    place.bottomLeft(), place.bottomRight()}) {
            QCOMPARE(form->childAt(point), control);
        }
    }
}

void TMainFormTest::windowHasAFixedFrameAndStartsOnLoadCart() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Romwick"));
    QCOMPARE(form->size(), QSize(561, 323));
    QCOMPARE(form->pos(), QPoint(218, 204));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // The first control in tab order has the focus without any key pressed.
    QCOMPARE(QApplication::focusWidget(), form->findChild<QWidget*>("Button1"));
    // pixelSize() is -1 for a font set in points, so this also holds the font to pixels, the unit
    // of the fixed rectangles.
    QCOMPARE(form->font().pixelSize(), 11);
}

// nextInFocusChain() also visits widgets that take no focus, so this asks for more than the order:
// no label or light may stand between two of the ten. A widget added to the form can break it
// without changing what Tab does.
void TMainFormTest::tabFollowsTheListedOrder() {
    const QStringList order = {"Button1", "Button2",  "CartName", "CartFileName", "CheckSum",
                               "Button3", "CartType", "SGBType",  "Complement",   "Button4"};
    QWidget* widget = form->findChild<QWidget*>(order.first());
    for (const QString& name : order.sliced(1)) {
        widget = widget->nextInFocusChain();
        QCOMPARE(widget->objectName(), name);
    }
}

void TMainFormTest::captionsStandBesideTheirFields() {
    const QList<std::pair<QString, const char*>> besides = {{"Filename :", "CartFileName"},
                                                            {"Cart Name :", "CartName"},
                                                            {"Cart Type :", "CartType"},
                                                            {"Checksum :", "CheckSum"},
                                                            {"Complement :", "Complement"}};
    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    // Finds a label by its exact text, as the test does not rely on object names for labels; null
    // when there is none.
    auto caption = [&](const QString& text) -> QLabel* {
        const auto found = std::find_if(labels.begin(), labels.end(),
                                        [&](const QLabel* label) { return label->text() == text; });
        return found == labels.end() ? nullptr : *found;
    };
    for (const auto& [text, field] : besides) {
        const QLabel* label = caption(text);
        QVERIFY2(label, qPrintable(text));
        QCOMPARE(label->buddy(), Edit(field));
        // right() is the last pixel inside, so adding 1 gives the edge: captions end at 195, five
        // pixels before the fields at 200.
        QCOMPARE(label->geometry().right() + 1, 195);
        QVERIFY(label->alignment() & Qt::AlignRight);
        // Centres are compared because heights may differ: CheckSum, at 152 and 21 high, has its
        // centre at 162.
        QCOMPARE(label->geometry().center().y(), Edit(field)->geometry().center().y());
    }
    // The type legend, under the two type fields, which it describes rather than labels.
    const QStringList legend = {"(128 = CGB)", "(3 = SGB, 0 = GB)"};
    const char* typeFields[] = {"CartType", "SGBType"};
    for (int i = 0; i < 2; ++i) {
        const QLabel* label = caption(legend[i]);
        QVERIFY(label);
        // A buddy would make the legend the field's label for a screen reader; it has to reach the
        // reader as the description instead.
        QCOMPARE(label->buddy(), nullptr);
        QCOMPARE(Edit(typeFields[i])->accessibleDescription(), legend[i]);
        QCOMPARE(label->geometry().left(), Edit(typeFields[i])->geometry().left());
        // The type fields cover rows 112 to 132 and CheckSum starts at 152, so the legend has to
        // fit in between.
        QVERIFY(label->geometry().top() >= Edit(typeFields[i])->geometry().bottom());
        QVERIFY(label->geometry().bottom() < Edit("CheckSum")->geometry().top());
        // A label narrower than its hint would have its text cut off.
        QVERIFY(label->sizeHint().width() <= label->width());
    }
    // Five captions and two legends, seven labels in all: a label added to the form has to be
    // listed here too.
    QCOMPARE(labels.size(), besides.size() + legend.size());
    for (const QLabel* label : labels) {
        // The default, Qt::AutoText, guesses whether a text is markup; plain text leaves nothing
        // to guess.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

void TMainFormTest::dialogsOfferTheCartFilters() {
    // The load is answered and the save is cancelled, which is enough for both dialogs to have
    // been made.
    answers = {QString::fromStdString(MakeCartFile("cart.gb", 32768)), std::nullopt};
    Click("Button1");
    Click("Button2");
    const QStringList filters = {"Gameboy Cart (*.gb)", "Color Gameboy Cart (*.cgb *.gbc)",
                                 "All Files (*)"};
    for (const char* name : {"OpenDialog", "SaveDialog"}) {
        // Looked up after both clicks, so the form has to keep its dialogs as children once they
        // are answered.
        auto* dialog = form->findChild<QFileDialog*>(name);
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), filters);
        QCOMPARE(dialog->selectedNameFilter(), filters.first());
        // AnyFile on the open dialog too lets a name through that does not exist; the load then
        // reports it as "File not found".
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }
    QCOMPARE(form->findChild<QFileDialog*>("OpenDialog")->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(form->findChild<QFileDialog*>("SaveDialog")->acceptMode(), QFileDialog::AcceptSave);
}

// The values are those of a header of zeros with the title "?", which is 63. The complement takes
// each of the 25 bytes from 0x134 to 0x14C, and 1 more for each, from zero: -63 - 25 = -88, which
// is 168 in a byte. The checksum adds up the bytes outside itself: 63 + 168 = 231.
void TMainFormTest::calcRightAfterStartFillsTheCheckValues() {
    Edit("CheckSum")->setText("typed");
    Click("Button3");
    QCOMPARE(Edit("Complement")->text(), QStringLiteral("168"));
    QCOMPARE(Edit("CheckSum")->text(), QStringLiteral("231"));
    QVERIFY(failures.isEmpty());
}

void TMainFormTest::loadEditAndSaveWritesThePatchedCart() {
    // 1 MiB, so that most of the cart lies past the first 32768 bytes, the part that a save has to
    // copy unchanged.
    const std::string source = MakeCartFile("source.gb", 1 << 20);
    const QString saved = QString::fromStdString(dir->Path("saved.gb"));
    answers = {QString::fromStdString(source), saved};

    // Read before anything is clicked, to have the source's bytes as they were.
    const Bytes original = cart::testing::ReadFile(source);
    Click("Button1");
    QCOMPARE(AllTexts(), QStringLiteral("%1|ROMWICK TEST|128|3|%2|%3")
                             .arg(QString::fromStdString(source))
                             .arg(cart::testing::StoredCheckSumOf(original))
                             .arg(original[0x14D]));
    Edit("CartName")->setText("NEW TITLE");
    // A type may be typed in hexadecimal with a dollar sign: $C0 has to arrive as the byte 0xC0.
    Edit("CartType")->setText("$C0");
    Click("Button2");

    QCOMPARE(asked, QStringList({"OpenDialog", "SaveDialog"}));
    QVERIFY(failures.isEmpty());
    const Bytes bytes = cart::testing::ReadFile(saved.toStdString());
    QCOMPARE(bytes.size(), original.size());
    // The title takes the 15 bytes from 0x134 to 0x142: nine letters and six zeros, so nothing of
    // the longer old title is left. The length is given to std::string because it would otherwise
    // stop at the first zero.
    QCOMPARE(std::string(bytes.begin() + 0x134, bytes.begin() + 0x143),
             std::string("NEW TITLE\0\0\0\0\0\0", 15));
    QCOMPARE(bytes[0x143], std::uint8_t(0xC0));
    // Both check values must fit the new title and type, so the save has to work them out again
    // and not write those loaded.
    QCOMPARE(bytes[0x14D], cart::testing::ConsoleComplement(bytes));
    QCOMPARE(cart::testing::StoredCheckSumOf(bytes), cart::testing::ConsoleCheckSum(bytes));
    QVERIFY(std::equal(bytes.begin() + 32768, bytes.end(), original.begin() + 32768));
    QCOMPARE(Edit("CheckSum")->text().toInt(), int(cart::testing::StoredCheckSumOf(bytes)));
    // A save leaves the name of the source in the field, not that of the destination.
    QCOMPARE(Edit("CartFileName")->text(), QString::fromStdString(source));
}

void TMainFormTest::cancellingTheOpenDialogChangesNothing() {
    // A typed value that no load would give, so a cancel that filled the fields again would show.
    Edit("CartName")->setText("KEPT");
    const QString before = AllTexts();
    Click("Button1");
    QCOMPARE(asked, QStringList({"OpenDialog"}));
    QCOMPARE(AllTexts(), before);
}

void TMainFormTest::aMissingCartShowsOneFailureAndTheWindowGoesOn() {
    answers = {QString::fromStdString(MakeCartFile("first.gb", 40000))};
    Click("Button1");
    const QString loaded = AllTexts();
    const QString missing = QString::fromStdString(dir->Path("missing.gb"));
    answers = {missing};
    Click("Button1");

    QCOMPARE(failures, QStringList({"File not found"}));
    // The failed load still puts the missing path in its field, while the other five keep the
    // values of the cart loaded before.
    QCOMPARE(Edit("CartFileName")->text(), missing);
    QCOMPARE(AllTexts().section('|', 1), loaded.section('|', 1));
    // The name goes back to a file that exists, so that a second failure could only come from what
    // the failed load left behind.
    Edit("CartFileName")->setText(QString::fromStdString(dir->Path("first.gb")));
    Click("Button3");
    QCOMPARE(failures.size(), 1);
}

void TMainFormTest::aBadTypeShowsItsFailureAndAsksNoDestination() {
    answers = {QString::fromStdString(MakeCartFile("cart.gb", 40000))};
    Click("Button1");
    // The types are read before a destination is asked for, so the bad value ends the save early.
    // A save dialog, though unanswered, would show in asked.
    Edit("SGBType")->setText("abc");
    Click("Button2");
    QCOMPARE(failures, QStringList({"'abc' is not a valid integer value"}));
    QCOMPARE(asked, QStringList({"OpenDialog"}));
}

void TMainFormTest::anEditedFileNameCopiesThatFilesTail() {
    answers = {QString::fromStdString(MakeCartFile("loaded.gb", 65536, 1))};
    Click("Button1");
    // A different seed at the same size: the two files can be told apart by content but not by
    // length.
    const std::string other = MakeCartFile("other.gb", 65536, 2);
    Edit("CartFileName")->setText(QString::fromStdString(other));
    answers = {QString::fromStdString(dir->Path("out.gb"))};
    Click("Button2");

    const Bytes out = cart::testing::ReadFile(dir->Path("out.gb"));
    const Bytes tail = cart::testing::ReadFile(other);
    // The first 32768 bytes come from the cart in memory and the rest from the file that the field
    // names at the time of the save.
    QVERIFY(std::equal(out.begin() + 32768, out.end(), tail.begin() + 32768));
    const Bytes loaded = cart::testing::ReadFile(dir->Path("loaded.gb"));
    // Starts at 0x150, the first byte after the header, because the save may rewrite title, types
    // and check values below it.
    QVERIFY(std::equal(out.begin() + 0x150, out.begin() + 32768, loaded.begin() + 0x150));
    // With the checksum of the bytes written, which the field then shows.
    QCOMPARE(cart::testing::StoredCheckSumOf(out), cart::testing::ConsoleCheckSum(out));
    QCOMPARE(Edit("CheckSum")->text(), QString::number(cart::testing::StoredCheckSumOf(out)));
}

void TMainFormTest::cartNameRefusesASixteenthCharacter() {
    QLineEdit* name = Edit("CartName");
    name->clear();
    // Sixteen letters, A to P, for the 15 bytes of the title: the P has to be refused.
    QTest::keyClicks(name, "ABCDEFGHIJKLMNOP");
    QCOMPARE(name->text(), QStringLiteral("ABCDEFGHIJKLMNO"));

    name->clear();
    // Pasting takes another way in than typing: of 20 characters, the first 15 stay.
    QGuiApplication::clipboard()->setText(QStringLiteral("0123456789abcdefghij"));
    name->paste();
    QCOMPARE(name->text(), QStringLiteral("0123456789abcde"));
}

void TMainFormTest::calcAndSaveKeepTheManufacturerCode() {
    const std::string source = dir->Path("source.gbc");
    const Bytes original = cart::testing::MakeCodeCart(65536);
    cart::testing::WriteFile(source, original);
    const QString saved = QString::fromStdString(dir->Path("saved.gbc"));
    answers = {QString::fromStdString(source), saved};
    auto* light = form->findChild<CheckLight*>("Light");

    Click("Button1");
    QCOMPARE(Edit("CartName")->text(), QStringLiteral("ZELDA"));
    // Nothing was edited, so Calc and Save together must give back the very bytes loaded,
    // manufacturer code included, although the title field shows ZELDA without it.
    Click("Button3");
    Click("Button2");
    QVERIFY(failures.isEmpty());
    QVERIFY(cart::testing::ReadFile(saved.toStdString()) == original);

    // Typed over it, as the user asks, and told of.
    Edit("CartName")->clear();
    // Thirteen letters from 0x134 reach 0x140, while the manufacturer code starts at 0x13F, after
    // 11 title bytes. The save then writes the 13 letters and two zeros, with nothing left of the
    // code.
    QTest::keyClicks(Edit("CartName"), "ABCDEFGHIJKLM");
    Click("Button3");
    QVERIFY(light->accessibleDescription().contains(
        QStringLiteral("Title: runs into manufacturer code AZLE: the code is gone.")));
    answers = {saved};
    Click("Button2");
    const Bytes bytes = cart::testing::ReadFile(saved.toStdString());
    QCOMPARE(std::string(bytes.begin() + 0x134, bytes.begin() + 0x143),
             std::string("ABCDEFGHIJKLM\0\0", 15));
    QCOMPARE(cart::testing::StoredCheckSumOf(bytes), cart::testing::ConsoleCheckSum(bytes));
    QVERIFY(failures.isEmpty());
}

void TMainFormTest::theRealOpenDialogLoadsTheTypedPath() {
    const QString path = QString::fromStdString(MakeCartFile("typed.gb", 32768));
    // Made without the second function, so this form runs its real file dialog.
    TMainForm real([this](const QString& message, int) { failures << message; });
    real.show();
    QString startedWith;
    // Runs inside the dialog's own event loop. The names looked up are those of Qt's own dialog; a
    // native one has no such child.
    auto typeIntoDialog = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(nameBox);
        startedWith = nameBox->text();
        nameBox->setText(path);
        QTest::keyClick(nameBox, Qt::Key_Return);
    };
    // Two rounds, because startedWith is read after the loop and so holds what the second dialog
    // opened with: the name picked in the first, not other.gb loaded in between.
    for (int round = 0; round < 2; ++round) {
        // Queued before the click, as the click does not return until the dialog is closed.
        QTimer::singleShot(0, this, typeIntoDialog);
        QTest::mouseClick(real.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        QCOMPARE(real.findChild<QLineEdit*>("CartFileName")->text(), path);
        // A load from outside the window leaves the dialog's name as it was.
        real.OpenCart(QString::fromStdString(MakeCartFile("other.gb", 32768)));
    }
    QCOMPARE(startedWith, QStringLiteral("typed.gb"));
    QVERIFY(failures.isEmpty());
}

void TMainFormTest::infoButtonAsksForTheInfoWindow() {
    QSignalSpy spy(form.get(), &TMainForm::InfoRequested);
    Click("Button4");
    QCOMPARE(spy.count(), 1);
}

// What a sighted user and a screen reader are told: the same verdict.
static QString LightVerdict(QWidget* light) {
    // The tool tip is rich text, so it is laid out first and its first line read as the user sees
    // it. Where tip and name differ, the result is a text that no verdict equals, and the
    // comparison fails with the reason in view.
    const QString tip = light->toolTip();
    QTextDocument shown;
    shown.setHtml(tip);
    const QString firstLine = shown.toPlainText().section(QLatin1Char('\n'), 0, 0);
    return firstLine == light->accessibleName() ? firstLine : QStringLiteral("tip and name differ");
}

void TMainFormTest::checkLightFollowsTheCartAsItStands() {
    auto* light = form->findChild<CheckLight*>("Light");
    QVERIFY(light);
    QCOMPARE(LightVerdict(light), QStringLiteral("No cart loaded"));

    Bytes good = cart::testing::MakeStartingCart(32768);
    const std::string goodPath = dir->Path("good.gb");
    cart::testing::WriteFile(goodPath, good);
    Bytes broken = good;
    // One flipped bit makes the stored complement differ from the one the console works out, and
    // the console then refuses to start the cart.
    broken[0x14D] ^= 0x01;
    const std::string brokenPath = dir->Path("broken.gb");
    cart::testing::WriteFile(brokenPath, broken);

    answers = {QString::fromStdString(goodPath)};
    Click("Button1");
    QCOMPARE(LightVerdict(light), QStringLiteral("Starts on the console"));
    QVERIFY(
        light->accessibleDescription().contains(QStringLiteral("complement"), Qt::CaseInsensitive));

    answers = {QString::fromStdString(brokenPath)};
    Click("Button1");
    QCOMPARE(LightVerdict(light), QStringLiteral("Will not start on the console"));
    // Typing alone changes nothing; Calc mends the complement.
    QTest::keyClicks(Edit("CartName"), "X");
    QCOMPARE(LightVerdict(light), QStringLiteral("Will not start on the console"));
    Click("Button3");
    QCOMPARE(LightVerdict(light), QStringLiteral("Starts on the console"));

    // A calc that fails part-way has stored the title and cart type, not the
    // complement that goes with them.
    Edit("CartType")->setText("0");
    Edit("SGBType")->setText("abc");
    Click("Button3");
    QCOMPARE(failures.size(), 1);
    QCOMPARE(LightVerdict(light), QStringLiteral("Will not start on the console"));

    // A file longer than its header declares still starts, with a warning.
    Bytes longer = cart::testing::MakeStartingCart(40000);
    const std::string longerPath = dir->Path("longer.gb");
    cart::testing::WriteFile(longerPath, longer);
    // 40000 bytes lie between 32768 and 65536, the two smallest sizes a header can declare.
    answers = {QString::fromStdString(longerPath), QString::fromStdString(dir->Path("out.gb"))};
    Click("Button1");
    Edit("CartName")->setText("SAVED");
    Click("Button2");
    QCOMPARE(LightVerdict(light), QStringLiteral("Starts on the console, with warnings"));
    // Still the one failure of the calc above: a warning does not stop the save.
    QCOMPARE(failures.size(), 1);
}

void TMainFormTest::checkLightTellsItsVerdictsApartByBrightness() {
    CheckLight light(nullptr);
    // Filled in the order of the loop, which goes from the darkest verdict to the brightest; the
    // check below depends on that order.
    QList<double> luminances;
    for (const cart::Verdict verdict : {cart::Verdict::WillNotStart, cart::Verdict::NoCart,
                                        cart::Verdict::StartsWithWarnings, cart::Verdict::Starts}) {
        light.Show({verdict, {}});
        luminances << Luminance(light.Colour());
    }
    // Each verdict is compared with the one before it, so a colour-blind user can tell them apart
    // too. After a luminance of 0.10, for one, the next has to be at least 0.175: 0.225 / 0.15 =
    // 1.5.
    for (qsizetype i = 1; i < luminances.size(); ++i) {
        // A contrast of 1.5 between neighbours, by WCAG's measure.
        QVERIFY2((luminances[i] + 0.05) / (luminances[i - 1] + 0.05) >= 1.5,
                 qPrintable(QStringLiteral("step %1").arg(i)));
    }
}

void TMainFormTest::checkLightTipIsPlainText() {
    CheckLight light(nullptr);
    // Holds what rich text would swallow or change: an image tag that names a file to load, a bold
    // tag, and an entity that would shrink to a single "&". Coming back unchanged from the
    // laid-out tip proves that it was escaped.
    const std::string hostile = "<img src=/dev/zero> <b>x</b> &amp;";
    light.Show({cart::Verdict::StartsWithWarnings, {{cart::Severity::Warning, hostile}}});
    QTextDocument shown;
    shown.setHtml(light.toolTip());
    QCOMPARE(shown.toPlainText(),
             QStringLiteral("Starts on the console, with warnings\n") +
                 QString::fromStdString(hostile) +
                 QStringLiteral("\nClick the light or press Ctrl+R for the report."));
    // The description is plain text already, so it must hold the finding unescaped and without the
    // hint about the click.
    QCOMPARE(light.accessibleDescription(), QString::fromStdString(hostile));
}

void TMainFormTest::checkLightCoversNothing() {
    auto* light = form->findChild<CheckLight*>("Light");
    QCOMPARE(light->focusPolicy(), Qt::NoFocus);
    QVERIFY(form->rect().contains(light->geometry()));
    for (QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child dialogs are windows with geometry of their own on the screen, and Image1 lies
        // under everything, so neither can be compared.
        if (other != light && !other->isWindow() &&
            other->objectName() != QStringLiteral("Image1")) {
            // Labels may have no object name, so their text is added to tell which one overlaps.
            QVERIFY2(!other->geometry().intersects(light->geometry()),
                     qPrintable(other->objectName() + other->property("text").toString()));
        }
    }
}

void TMainFormTest::aScreenReaderMeetsANamedWindowAndDescribedButtons() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Romwick"));
    // Load Cart and Save Cart are described by their tool tips.
    for (const char* name : {"Button1", "Button2", "Button3", "Button4"}) {
        // Button3 and Button4 have no tool tip, as the list of controls holds, so their
        // descriptions have to come from elsewhere.
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(form->findChild<QPushButton*>(name));
        QVERIFY2(!button->text(QAccessible::Description).isEmpty(), name);
    }
    QAccessibleInterface* light =
        QAccessible::queryAccessibleInterface(form->findChild<CheckLight*>("Light"));
    QCOMPARE(light->role(), QAccessible::StatusBar);
    QCOMPARE(light->text(QAccessible::Name), QStringLiteral("No cart loaded"));
    // Agrees with the light's NoFocus policy: a reader must not offer to move the focus there.
    QVERIFY(!light->state().focusable);
}

void TMainFormTest::aScreenReaderReadsEachValueWholeAndFindsTheControlAtAPoint() {
    // One attribute run over the whole value, asked at its start, inside and at its end.
    for (const QString& value : {QString(), QStringLiteral("0"), QStringLiteral("DMG-ACID2")}) {
        // The empty value is the edge case: its one offset, 0, has to give the run from 0 to 0.
        Edit("CartName")->setText(value);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(Edit("CartName"))->textInterface();
        QVERIFY(text);
        // Goes up to the size itself, the place of the caret after the last character. DMG-ACID2
        // has nine characters, so offsets 0 to 9 all have to give 0 and 9; the -1 shows a call
        // that set nothing.
        for (int offset = 0; offset <= value.size(); ++offset) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            QCOMPARE(std::pair(start, end), std::pair(0, int(value.size())));
        }
        QCOMPARE(text->text(0, text->characterCount()), value);
    }
    // Each control, not the board under it, is what lies under a point.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    for (QWidget* control : {static_cast<QWidget*>(form->findChild<QPushButton*>("Button1")),
                             static_cast<QWidget*>(Edit("SGBType")),
                             static_cast<QWidget*>(form->findChild<CheckLight*>("Light"))}) {
        // childAt() takes points on the screen, so the centre has to be mapped from the control's
        // own coordinates.
        const QPoint centre = control->mapToGlobal(control->rect().center());
        QAccessibleInterface* found = window->childAt(centre.x(), centre.y());
        QVERIFY2(found && found->object() == control, qPrintable(control->objectName()));
    }
}

void TMainFormTest::openCartLoadsAsTheOpenDialogDoes() {
    const std::string path = MakeCartFile("source.gb", 1 << 16);
    answers = {QString::fromStdString(path)};
    Click("Button1");
    const QString throughTheDialog = AllTexts();
    QCOMPARE(throughTheDialog, LoadedTexts(path));

    // Without this edit, an OpenCart that did nothing would pass.
    Edit("CartName")->setText("CHANGED");
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir->Path("")));
    // A bare name, resolved against the current directory. The field has to show the same full
    // path as after the dialog.
    form->OpenCart(QStringLiteral("source.gb"));
    // Put back before the comparisons: one that fails returns at once, and would leave the process
    // in a directory that cleanup removes.
    QDir::setCurrent(before);
    QCOMPARE(AllTexts(), throughTheDialog);
    QCOMPARE(asked, QStringList({"OpenDialog"}));
    QVERIFY(failures.isEmpty());
}

void TMainFormTest::openCartOfAMissingCartShowsTheFailureAndTheWindowGoesOn() {
    const QString missing = QString::fromStdString(dir->Path("missing.gb"));
    form->OpenCart(missing);
    QCOMPARE(failures, QStringList({"File not found"}));
    QCOMPARE(Edit("CartFileName")->text(), missing);

    // A load after the failure shows that the form still works, and the count staying at 1 that
    // nothing more was reported.
    const std::string good = MakeCartFile("good.gb", 32768);
    answers = {QString::fromStdString(good)};
    Click("Button1");
    QCOMPARE(AllTexts(), LoadedTexts(good));
    QCOMPARE(failures.size(), 1);
}

void TMainFormTest::aDroppedCartLoads_data() {
    QTest::addColumn<QString>("on");
    // An empty name stands for a point on the background.
    QTest::newRow("the background") << "";
    QTest::newRow("a button") << "Button2";
    QTest::newRow("an edit") << "CartName";
}

void TMainFormTest::aDroppedCartLoads() {
    QFETCH(QString, on);
    QWidget* target = on.isEmpty() ? nullptr : form->findChild<QWidget*>(on);
    // The point 480, 260 lies to the right of the listed controls, which end before 420, with
    // Image1 alone of them under it.
    const QPoint at = target ? target->geometry().center() : QPoint(480, 260);
    // The blank in the name would turn up as %20 if the form took the encoded URL for a path.
    const std::string path = MakeCartFile("dropped cart.gb", 40000);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // File managers often send the path as text as well. Over an edit, the files have to win, or
    // the path would land in the cart name.
    data->setText(QString::fromStdString(path));
    // A drop event does not own its data, so the test has to keep it alive and free it.
    const std::unique_ptr<QMimeData> owner(data);

    QVERIFY(DragAndDrop(data, at));
    // Loaded once the drop is over.
    QTRY_COMPARE(AllTexts(), LoadedTexts(path));
    QVERIFY(failures.isEmpty());
    QVERIFY(asked.isEmpty());
}

void TMainFormTest::otherDropsAreRefused_data() {
    QTest::addColumn<int>("carts"); // local cart files
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("on"); // the control under the drop, or the background
    // Ends in .gb like a cart, so it has to be refused for not being a local file and not for its
    // name.
    const QString remote = QStringLiteral("https://example.org/cart.gb");
    QTest::newRow("two files") << 2 << false << ""
                               << ""
                               << "";
    QTest::newRow("a folder") << 0 << true << ""
                              << ""
                              << "";
    // A cart among other things is not picked out; the whole drop is refused.
    QTest::newRow("a file and a folder") << 1 << true << ""
                                         << ""
                                         << "";
    QTest::newRow("a remote URL") << 0 << false << remote << ""
                                  << "";
    QTest::newRow("text") << 0 << false << ""
                          << "cart.gb"
                          << "";
    QTest::newRow("two files on an edit") << 2 << false << ""
                                          << ""
                                          << "CartName";
    // Here the edit could take the text for itself; the comparison of all fields shows that it
    // must not.
    QTest::newRow("a remote URL with its text, on an edit")
        << 0 << false << remote << remote << "CartFileName";
}

void TMainFormTest::otherDropsAreRefused() {
    QFETCH(int, carts);
    QFETCH(bool, folder);
    QFETCH(QString, remote);
    QFETCH(QString, text);
    QFETCH(QString, on);
    QList<QUrl> urls;
    for (int i = 0; i < carts; ++i) {
        const std::string path = MakeCartFile("cart" + std::to_string(i) + ".gb", 32768);
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    if (folder) {
        // An empty name gives the directory itself.
        urls << QUrl::fromLocalFile(QString::fromStdString(dir->Path("")));
    }
    if (!remote.isEmpty()) {
        urls << QUrl(remote);
    }
    QMimeData data;
    // Setting an empty list would still mark the data as holding URLs, and the text row has to
    // hold none.
    if (!urls.isEmpty()) {
        data.setUrls(urls);
    }
    if (!text.isEmpty()) {
        data.setText(text);
    }
    const QPoint at =
        on.isEmpty() ? QPoint(480, 260) : form->findChild<QWidget*>(on)->geometry().center();
    // DragAndDrop sends the drop even after a refusal, so the fields are compared as well as the
    // answer.
    const QString before = AllTexts();

    QVERIFY(!DragAndDrop(&data, at));
    QCOMPARE(AllTexts(), before);
    QVERIFY(failures.isEmpty());
    QVERIFY(asked.isEmpty());
}

void TMainFormTest::textDroppedOnAnEditStaysTheEdits() {
    QMimeData data;
    data.setText(QStringLiteral("DROPPED"));
    QLineEdit* name = Edit("CartName");
    // The field starts with "?", which would otherwise stay beside the dropped text.
    name->clear();
    // The answer is left unread: what counts is where the text lands, not which action the edit
    // picks.
    DragAndDrop(&data, name->geometry().center());
    QCOMPARE(name->text(), QStringLiteral("DROPPED"));
}

void TMainFormTest::shortcutsWorkFromEveryControl_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"Button1", "Button2", "CartName", "CartFileName", "CheckSum",
                             "Button3", "CartType", "SGBType", "Complement", "Button4"}) {
        QTest::newRow(name) << name;
    }
}

void TMainFormTest::shortcutsWorkFromEveryControl() {
    QFETCH(QString, control);
    form->OpenCart(QString::fromStdString(MakeCartFile("cart.gb", 32768)));
    QWidget* focused = form->findChild<QWidget*>(control);
    focused->setFocus();
    // Checked first, as a control that refused the focus would make the key presses prove nothing.
    QCOMPARE(QApplication::focusWidget(), focused);
    // An edit keeps its own keys.
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
        // Ctrl+A still selects all in the edit, so the window's shortcuts do not take the keys
        // that editing needs.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->selectedText(), edit->text());
    }
    QSignalSpy info(form.get(), &TMainForm::InfoRequested);

    QTest::keyClick(focused, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_F1);
    // No answers are prepared, so both dialogs count as cancelled and nothing is loaded or
    // written.
    QCOMPARE(asked, QStringList({"OpenDialog", "SaveDialog"}));
    QCOMPARE(info.count(), 1);
    QVERIFY(failures.isEmpty());
    // Comes last because it closes the window. The form object lives on until cleanup, so it can
    // still be asked.
    QTest::keyClick(focused, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
}

// Counts the progress dialogs shown while it lives.
class ProgressDialogsShown : public QObject {
  public:
    // A filter on the application sees the events of its widgets, the dialogs the form makes
    // included. Qt drops it by itself when this object is destroyed.
    ProgressDialogsShown() { qApp->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The condition counts as 1 or 0, and returning false lets the event go on to its widget.
        count += event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched);
        return false;
    }
};

void TMainFormTest::aSmallCartShowsNoProgress() {
    ProgressDialogsShown shown;
    // 8 MiB, which is 8388608 bytes: even a cart of this size has to be loaded and saved with no
    // progress dialog shown.
    const std::string cart = MakeCartFile("cart.gb", 8 << 20);
    answers = {QString::fromStdString(cart), QString::fromStdString(dir->Path("saved.gb"))};
    Click("Button1");
    Click("Button2");
    QCOMPARE(asked, QStringList({"OpenDialog", "SaveDialog"}));
    QCOMPARE(cart::testing::ReadFile(dir->Path("saved.gb")).size(), std::size_t(8 << 20));
    QVERIFY(failures.isEmpty());
    QCOMPARE(shown.count, 0);
}

} // namespace ui

// The test class has Q_OBJECT in a .cpp file, so the code that moc generates for it has to be
// included below the class.
QTEST_MAIN(ui::TMainFormTest)
#include "MainTest.moc"
