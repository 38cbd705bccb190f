#include "AnsweredForm.h"
#include "BootLogoView.h"
#include "CheckLight.h"
#include "FindingRows.h"
#include "Main.h"
#include "ReportForm.h"
#include "TestCarts.h"
#include "Wcag.h"
#include "accessibility/Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace ui {

using cart::testing::Bytes;

class TReportFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aClickOnTheLightAndCtrlROpenTheOneWindowAndEscapeClosesIt();
    void followsALoadACalcAndASaveAsTheLightDoes();
    void copyPutsExactlyTheVerdictAndFindingsOnTheClipboard();
    void mendTurnsARedCartGreenAndTheSavedCartStaysGreen();
    void mendWithATypeThatIsNotANumberShowsCalcsMessageAndMendsAllTheSame();
    void theWrongPixelsStandOutAndARightLogoIsPlain();
    void aScreenReaderMeetsTheWindowThePictureTheFindingsAndTheButtons();

  private:
    template <typename Control> Control* Child(QObject* parent, const char* name) {
        auto* child = parent->findChild<Control*>(QString::fromLatin1(name));
        if (!child) {
            qFatal("no %s", name);
        }
        return child;
    }
    // The boot logo finding's mend, while the logo is wrong.
    QPushButton* MendButton() {
        for (QWidget* control : Child<FindingRows>(report.get(), "Findings")->Controls()) {
            auto* button = qobject_cast<QPushButton*>(control);
            if (button && button->text() == QStringLiteral("Write the console's boot logo into "
                                                           "the cart")) {
                return button;
            }
        }
        return nullptr;
    }
    QString Verdict() { return Child<QLabel>(report.get(), "Verdict")->text(); }
    QString Findings() {
        QStringList lines;
        for (QWidget* control : Child<FindingRows>(report.get(), "Findings")->Controls()) {
            if (auto* finding = qobject_cast<QLabel*>(control)) {
                lines << finding->text();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }
    QString LogoName() { return Child<BootLogoView>(report.get(), "Logo")->accessibleName(); }
    CheckLight* Light() { return Child<CheckLight>(form.get(), "Light"); }
    void Click(QObject* parent, const char* name) {
        QTest::mouseClick(Child<QPushButton>(parent, name), Qt::LeftButton);
    }
    void Load(const std::string& path) {
        answers = {QString::fromStdString(path)};
        Click(form.get(), "Button1");
    }
    // A cart that starts but for a boot logo with one byte off, its check values right.
    std::string WrongLogoCart(const char* name, std::size_t size = 32768) {
        Bytes bytes = cart::testing::MakeStartingCart(size);
        bytes[0x104 + 12] ^= 0x21;
        cart::testing::StoreConsoleValues(bytes);
        const std::string path = dir->Path(name);
        cart::testing::WriteFile(path, bytes);
        return path;
    }
    void ExpectFollowsTheLight() {
        QCOMPARE(Verdict(), Light()->accessibleName());
        QCOMPARE(Findings(), Light()->accessibleDescription());
    }

    std::unique_ptr<cart::testing::TempDir> dir;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TReportForm> report;
    QStringList failures;
    // File names for the file dialogs to come, used from the front; an empty list stands for a
    // dialog the user dismissed.
    QList<std::optional<QString>> answers;
};

void TReportFormTest::initTestCase() {
    InstallAccessibleRoles();
}

void TReportFormTest::init() {
    dir = std::make_unique<cart::testing::TempDir>();
    failures.clear();
    answers.clear();
    form = testing::MakeAnsweredForm(failures, answers);
    report = std::make_unique<TReportForm>(*form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void TReportFormTest::cleanup() {
    // The report goes first because it was built on a reference to the form, and the folder goes
    // last, after both windows that may have worked with its carts.
    report.reset();
    form.reset();
    dir.reset();
}

void TReportFormTest::aClickOnTheLightAndCtrlROpenTheOneWindowAndEscapeClosesIt() {
    // The report already exists here, hidden, since init builds it; the click has to show this
    // window and not make another.
    QVERIFY(!report->isVisible());
    QTest::mouseClick(Light(), Qt::LeftButton);
    QVERIFY(report->isVisible());
    QCOMPARE(report->windowTitle(), QStringLiteral("Romwick : Report"));
    QVERIFY(QTest::qWaitForWindowActive(report.get()));
    QTest::keyClick(report.get(), Qt::Key_Escape);
    QVERIFY(!report->isVisible());

    // From a control of the main window, which keeps its focus chain and the light out of it.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit* edit = Child<QLineEdit>(form.get(), "Complement");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(report->isVisible());
    QTest::mouseClick(Light(), Qt::LeftButton);
    // topLevelWidgets lists hidden windows too, so a second report would be counted even if it
    // never came to the front.
    int reports = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        reports += qobject_cast<TReportForm*>(window) ? 1 : 0;
    }
    QCOMPARE(reports, 1);
    // The light stays out of the tab chain, which makes Ctrl+R the way to the report from the
    // keyboard.
    QCOMPARE(Light()->focusPolicy(), Qt::NoFocus);
}

void TReportFormTest::followsALoadACalcAndASaveAsTheLightDoes() {
    QCOMPARE(Verdict(), QStringLiteral("No cart loaded"));
    QCOMPARE(Findings(), QString());
    QVERIFY(!MendButton());

    Bytes broken = cart::testing::MakeStartingCart(40000);
    broken[0x14D] ^= 0x01;
    const std::string brokenPath = dir->Path("broken.gb");
    cart::testing::WriteFile(brokenPath, broken);
    Load(brokenPath);
    QCOMPARE(Verdict(), QStringLiteral("Will not start on the console"));
    ExpectFollowsTheLight();
    QCOMPARE(LogoName(), QStringLiteral("Boot logo: right"));
    QVERIFY(!MendButton());

    Click(form.get(), "Button3");
    QCOMPARE(Verdict(), QStringLiteral("Starts on the console, with warnings"));
    ExpectFollowsTheLight();

    // A file that ends in the header: the bytes it lacks are not shown as bytes.
    Bytes cut = cart::testing::MakeStartingCart(32768);
    cut.resize(0x140);
    const std::string cutPath = dir->Path("cut.gb");
    cart::testing::WriteFile(cutPath, cut);
    Load(cutPath);
    ExpectFollowsTheLight();
    QVERIFY(
        Child<QPlainTextEdit>(report.get(), "Bytes")
            ->toPlainText()
            .endsWith(QStringLiteral("0140  -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --  ") +
                      QString(16, QLatin1Char(' '))));

    Load(WrongLogoCart("logo.gb"));
    QCOMPARE(Verdict(), QStringLiteral("Will not start on the console"));
    QCOMPARE(LogoName(), QStringLiteral("Boot logo: wrong"));
    QVERIFY(MendButton());

    // A save that fails part-way (no destination folder) is followed as well.
    Child<QLineEdit>(form.get(), "CartName")->setText(QStringLiteral("SAVED"));
    answers = {QString::fromStdString(dir->Path("missing/out.gb"))};
    Click(form.get(), "Button2");
    QCOMPARE(failures.size(), 1);
    ExpectFollowsTheLight();
    QVERIFY(Findings().contains(QStringLiteral("Boot logo: wrong at 272 ($0110)")));
}

void TReportFormTest::copyPutsExactlyTheVerdictAndFindingsOnTheClipboard() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Click(report.get(), "Copy");
    // With no findings the copy is the verdict alone, without a line break after it. The text set
    // beforehand shows that the button really replaced the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("No cart loaded"));

    Load(WrongLogoCart("logo.gb"));
    Click(report.get(), "Copy");
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, QStringLiteral("Will not start on the console\n") + Findings());
    QCOMPARE(copied,
             Light()->accessibleName() + QLatin1Char('\n') + Light()->accessibleDescription());
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
}

void TReportFormTest::mendTurnsARedCartGreenAndTheSavedCartStaysGreen() {
    const std::string path = WrongLogoCart("logo.gb");
    Load(path);
    QCOMPARE(Verdict(), QStringLiteral("Will not start on the console"));
    const Bytes before = cart::testing::ReadFile(path);

    MendButton()->click();
    QCOMPARE(failures, QStringList());
    QCOMPARE(Verdict(), QStringLiteral("Starts on the console"));
    QCOMPARE(Light()->accessibleName(), QStringLiteral("Starts on the console"));
    QCOMPARE(LogoName(), QStringLiteral("Boot logo: right"));
    QVERIFY(!MendButton());
    // Nothing reaches the disk before a save.
    QCOMPARE(cart::testing::ReadFile(path), before);

    const std::string saved = dir->Path("mended.gb");
    answers = {QString::fromStdString(saved)};
    Click(form.get(), "Button2");
    Load(saved);
    QCOMPARE(failures, QStringList());
    QCOMPARE(Verdict(), QStringLiteral("Starts on the console"));
}

void TReportFormTest::mendWithATypeThatIsNotANumberShowsCalcsMessageAndMendsAllTheSame() {
    Load(WrongLogoCart("logo.gb"));
    Child<QLineEdit>(form.get(), "SGBType")->setText(QStringLiteral("abc"));
    Click(form.get(), "Button3");
    QCOMPARE(failures.size(), 1);
    QCOMPARE(LogoName(), QStringLiteral("Boot logo: wrong"));

    MendButton()->click();
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures[1], failures[0]);
    QCOMPARE(LogoName(), QStringLiteral("Boot logo: right"));
    QVERIFY(Findings().startsWith(QStringLiteral("Boot logo: right.")));
    QVERIFY(!MendButton());
}

void TReportFormTest::theWrongPixelsStandOutAndARightLogoIsPlain() {
    // Apart from the logo's pixels and from the screen by brightness, not by hue alone.
    QVERIFY(Contrast(BootLogoView::WrongColour(), BootLogoView::PixelColour()) >= 3);
    QVERIFY(Contrast(BootLogoView::WrongColour(), BootLogoView::ScreenColour()) >= 3);
    auto* logo = Child<BootLogoView>(report.get(), "Logo");
    auto* legend = Child<QLabel>(report.get(), "LogoLegend");
    report->show();
    // The byte at logo index 12 holds rows 0 and 1 of the column at x = 24; 0x21
    // flips (row 0, x 26) and (row 1, x 27).
    Load(WrongLogoCart("logo.gb"));
    QVERIFY(legend->isVisible());
    const QImage wrong = logo->grab().toImage();
    auto colourAt = [&](const QImage& image, int x, int y) {
        const int side = BootLogoView::PixelSide;
        const qreal scale = image.devicePixelRatio();
        return image.pixelColor(int((BootLogoView::Border + x * side + side / 2) * scale),
                                int((BootLogoView::Border + y * side + side / 2) * scale));
    };
    QCOMPARE(colourAt(wrong, 26, 0), BootLogoView::WrongColour());
    QCOMPARE(colourAt(wrong, 27, 1), BootLogoView::WrongColour());
    QCOMPARE(colourAt(wrong, 0, 0), BootLogoView::PixelColour());
    QCOMPARE(colourAt(wrong, 2, 0), BootLogoView::ScreenColour());
    QCOMPARE(logo->accessibleDescription(),
             QStringLiteral("First differs at 272 ($0110); 2 of 384 pixels wrong."));

    QTest::mouseClick(MendButton(), Qt::LeftButton);
    QVERIFY(!legend->isVisible());
    const QImage right = logo->grab().toImage();
    for (int y = 0; y < right.height(); ++y) {
        for (int x = 0; x < right.width(); ++x) {
            QVERIFY(right.pixelColor(x, y) != BootLogoView::WrongColour());
        }
    }
}

void TReportFormTest::aScreenReaderMeetsTheWindowThePictureTheFindingsAndTheButtons() {
    Load(WrongLogoCart("logo.gb"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(report.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Romwick : Report"));
    QAccessibleInterface* logo =
        QAccessible::queryAccessibleInterface(Child<BootLogoView>(report.get(), "Logo"));
    QCOMPARE(logo->role(), QAccessible::Graphic);
    QCOMPARE(logo->text(QAccessible::Name), QStringLiteral("Boot logo: wrong"));
    QVERIFY(logo->text(QAccessible::Description).contains(QStringLiteral("272 ($0110)")));
    QAccessibleInterface* findings =
        QAccessible::queryAccessibleInterface(Child<QWidget>(report.get(), "FindingsArea"));
    QCOMPARE(findings->text(QAccessible::Name), QStringLiteral("Findings"));
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(
        Child<FindingRows>(report.get(), "Findings")->Controls().constFirst());
    QCOMPARE(first->role(), QAccessible::StaticText);
    QCOMPARE(first->text(QAccessible::Name), Findings().section(QLatin1Char('\n'), 0, 0));
    for (QPushButton* button : {Child<QPushButton>(report.get(), "Copy"), MendButton()}) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(shown->text(QAccessible::Name), button->text());
        QVERIFY(!shown->text(QAccessible::Description).isEmpty());
    }
}

} // namespace ui

QTEST_MAIN(ui::TReportFormTest)
#include "ReportTest.moc"
