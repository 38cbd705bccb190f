#include "AnsweredForm.h"
#include "CartLoad.h"
#include "CartReport.h"
#include "CheckLight.h"
#include "FindingRows.h"
#include "HeaderCodes.h"
#include "Main.h"
#include "ReportForm.h"
#include "ReportLines.h"
#include "TestCarts.h"
#include "accessibility/Accessibility.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace ui {

using cart::testing::Bytes;

// A byte of a made cart, set before its check values are stored.
struct Change {
    std::size_t offset;
    std::uint8_t value;
};

} // namespace ui

Q_DECLARE_METATYPE(std::vector<ui::Change>)
Q_DECLARE_METATYPE(cart::HeaderField)

namespace ui {

class HeaderFormTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eachFieldSetThroughItsControlLandsAtItsOffset_data();
    void eachFieldSetThroughItsControlLandsAtItsOffset();
    void aChoiceByTheKeyboardIsWrittenAtOnce();
    void codesOutsideTheTablesSurviveALoadAnEditAndASave();
    void eachMendFromTheWindowThenASaveKeepsTheConsolesRules_data();
    void eachMendFromTheWindowThenASaveKeepsTheConsolesRules();
    void mendAllSaysWhatItLeftAndTheSavedCartKeepsTheConsolesRules();
    void aPadIsShownCountedAtOnceAndDoneByTheSave();
    void theManufacturerCodeIsEditedOnlyWhereTheTitleLeavesItRoom();
    void aTextThatIsNoValueGivesAMessageAndKeepsTheCart();
    void aTypeThatIsNotANumberGivesCalcsMessageAndTheEditStands();
    void tabGoesFromTheVerdictThroughTheFieldsInHeaderOrderToCopy();
    void aScreenReaderHearsEachFieldByNameWithItsValue();

  private:
    template <typename Control = QWidget> Control* Child(QObject* parent, const char* name) {
        auto* child = parent->findChild<Control*>(QString::fromLatin1(name));
        if (!child) {
            qFatal("no %s", name);
        }
        return child;
    }
    template <typename Control = QWidget> Control* Field(const char* name) {
        return Child<Control>(Child(report.get(), "Fields"), name);
    }
    CheckLight* Light() { return Child<CheckLight>(form.get(), "Light"); }
    QString MainText(const char* name) { return Child<QLineEdit>(form.get(), name)->text(); }

    std::string MakeCartFile(const char* name, const std::vector<Change>& changes,
                             std::size_t length = 32768, bool code = false) {
        Bytes bytes =
            code ? cart::testing::MakeCodeCart(32768) : cart::testing::MakeStartingCart(32768);
        bytes.resize(length, 0x5A);
        for (const Change& change : changes) {
            bytes[change.offset] = change.value;
        }
        cart::testing::StoreConsoleValues(bytes);
        const std::string path = dir->Path(name);
        cart::testing::WriteFile(path, bytes);
        return path;
    }
    void Load(const std::string& path) {
        answers = {QString::fromStdString(path)};
        QTest::mouseClick(Child<QPushButton>(form.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(failures, QStringList());
    }
    // Saves to a new file and gives its bytes.
    Bytes Save(const char* name) {
        const std::string path = dir->Path(name);
        answers = {QString::fromStdString(path)};
        QTest::mouseClick(Child<QPushButton>(form.get(), "Button2"), Qt::LeftButton);
        return cart::testing::ReadFile(path);
    }
    void ExpectTheConsolesRules(const Bytes& saved) {
        QCOMPARE(saved.at(cart::ComplementOffset), cart::testing::ConsoleComplement(saved));
        QCOMPARE(cart::testing::StoredCheckSumOf(saved), cart::testing::ConsoleCheckSum(saved));
    }
    // The light, the main window's check values and this window follow the cart.
    void ExpectAllFollow() {
        const cart::CartReport checked = cart::CheckCart(shown);
        QCOMPARE(Light()->accessibleName(), VerdictLine(checked.verdict));
        QCOMPARE(Light()->accessibleDescription(), FindingLines(checked));
        QCOMPARE(Child<QLabel>(report.get(), "Verdict")->text(), VerdictLine(checked.verdict));
        QCOMPARE(MainText("Complement"), QString::number(shown.CartImage[cart::ComplementOffset]));
        QCOMPARE(MainText("CheckSum"), QString::number(cart::StoredCheckSum(shown.CartImage)));
    }
    void Choose(const char* name, const QString& text) {
        auto* choice = Field<QComboBox>(name);
        const int index = choice->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        // As the list does for a click on an item.
        choice->setCurrentIndex(index);
        emit choice->activated(index);
    }
    // Types text over the control's and confirms it with Enter.
    void Type(QWidget* control, const QString& text) {
        report->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(report.get()));
        control->setFocus();
        QWidget* typed = control;
        if (auto* choice = qobject_cast<QComboBox*>(control)) {
            typed = choice->lineEdit();
        }
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(typed, Qt::Key_Delete);
        for (const QChar c : text) {
            // A key of its own for a character beyond ASCII, as an input method gives it.
            QTest::sendKeyEvent(QTest::Click, typed,
                                c.unicode() < 0x80 ? Qt::Key(0) : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        QTest::keyClick(typed, Qt::Key_Return);
    }
    QList<QPushButton*> MendButtons() {
        QList<QPushButton*> buttons;
        for (QWidget* control : Child<FindingRows>(report.get(), "Findings")->Controls()) {
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                buttons << button;
            }
        }
        return buttons;
    }
    // By the name that the user reads and a screen reader hears.
    QPushButton* MendButton(const QString& text) {
        for (QPushButton* button : MendButtons()) {
            if (QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) == text) {
                return button;
            }
        }
        qFatal("no mend %s", qPrintable(text));
    }

    std::unique_ptr<cart::testing::TempDir> dir;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TReportForm> report;
    cart::CartState shown;
    QStringList failures;
    QList<std::optional<QString>> answers;
};

void HeaderFormTest::initTestCase() {
    InstallAccessibleRoles();
}

void HeaderFormTest::init() {
    dir = std::make_unique<cart::testing::TempDir>();
    failures.clear();
    answers.clear();
    form = testing::MakeAnsweredForm(failures, answers);
    connect(form.get(), &TMainForm::CartChecked, this,
            [this](const cart::CartState& cart, const cart::CartReport&) { shown = cart; });
    report = std::make_unique<TReportForm>(*form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    report->ShowInFront();
    QVERIFY(QTest::qWaitForWindowActive(report.get()));
}

void HeaderFormTest::cleanup() {
    report.reset();
    form.reset();
    dir.reset();
}

void HeaderFormTest::eachFieldSetThroughItsControlLandsAtItsOffset_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("typed"); // else chosen from the list
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    const auto text = [](const std::string& core) { return QString::fromStdString(core); };
    QTest::newRow("mapper") << "Mapper" << false << text(cart::MapperText(0x01)) << 0x147
                            << QByteArray("\x01", 1);
    QTest::newRow("ROM size") << "ROMSize" << false << text(cart::ROMSizeText(0x01)) << 0x148
                              << QByteArray("\x01", 1);
    QTest::newRow("RAM size") << "RAMSize" << false << QStringLiteral("32 KiB, 4 banks ($03)")
                              << 0x149 << QByteArray("\x03", 1);
    QTest::newRow("destination") << "Destination" << false << text(cart::DestinationText(1))
                                 << 0x14A << QByteArray("\x01", 1);
    QTest::newRow("old licensee") << "OldLicensee" << false << QStringLiteral("Capcom ($08)")
                                  << 0x14B << QByteArray("\x08", 1);
    QTest::newRow("new licensee by name")
        << "NewLicensee" << false << QStringLiteral("Nintendo R&D1 (\"01\")") << 0x144
        << QByteArray("01");
    QTest::newRow("new licensee by two characters")
        << "NewLicensee" << true << QStringLiteral("ZZ") << 0x144 << QByteArray("ZZ");
    QTest::newRow("new licensee by a name typed")
        << "NewLicensee" << true << QStringLiteral("Capcom (\"08\")") << 0x144 << QByteArray("08");
    QTest::newRow("version") << "Version" << true << QStringLiteral("7") << 0x14C
                             << QByteArray("\x07", 1);
    QTest::newRow("manufacturer code")
        << "ManufacturerCode" << true << QStringLiteral("BXY9") << 0x13F << QByteArray("BXY9");
    QTest::newRow("manufacturer code typed small")
        << "ManufacturerCode" << true << QStringLiteral("bxy9") << 0x13F << QByteArray("BXY9");
    QTest::newRow("manufacturer code cleared")
        << "ManufacturerCode" << true << QString() << 0x13F << QByteArray(4, '\0');
}

void HeaderFormTest::eachFieldSetThroughItsControlLandsAtItsOffset() {
    QFETCH(QString, control);
    QFETCH(bool, typed);
    QFETCH(QString, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    // A cart with a manufacturer code after a short title, which every field can edit.
    const std::string path = MakeCartFile("cart.gb", {}, 32768, true);
    Load(path);
    const Bytes loaded = cart::testing::ReadFile(path);
    const QString title = MainText("CartName");
    const QString type = MainText("CartType");
    QWidget* edited = Field(control.toLatin1().constData());
    if (typed) {
        Type(edited, value);
    } else {
        Choose(control.toLatin1().constData(), value);
    }
    QCOMPARE(failures, QStringList());
    const QByteArray stored(reinterpret_cast<const char*>(shown.CartImage.data()) + offset,
                            bytes.size());
    QCOMPARE(stored, bytes);
    ExpectAllFollow();
    // The main window's own fields as they were, and this window's shown anew.
    QCOMPARE(MainText("CartName"), title);
    QCOMPARE(MainText("CartType"), type);
    if (auto* choice = qobject_cast<QComboBox*>(edited); choice && !typed) {
        QCOMPARE(choice->currentText(), value);
    }

    const Bytes saved = Save("saved.gb");
    QCOMPARE(failures, QStringList());
    ExpectTheConsolesRules(saved);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const bool inField = i >= std::size_t(offset) && i < std::size_t(offset + bytes.size());
        const bool checkValue = i >= cart::ComplementOffset && i < cart::HeaderEnd;
        if (inField) {
            QCOMPARE(saved[i], std::uint8_t(bytes[qsizetype(i) - offset]));
        } else if (!checkValue) {
            QCOMPARE(saved[i], loaded[i]);
        }
    }
}

void HeaderFormTest::aChoiceByTheKeyboardIsWrittenAtOnce() {
    Load(MakeCartFile("cart.gb", {}));
    auto* mapper = Field<QComboBox>("Mapper");
    const int at = mapper->currentIndex();
    mapper->setFocus();
    QTest::keyClick(mapper, Qt::Key_Down);
    const std::uint8_t next = cart::MapperRows()[std::size_t(at) + 1].code;
    QCOMPARE(shown.CartImage[cart::MapperOffset], next);
    QCOMPARE(mapper->currentText(), QString::fromStdString(cart::MapperText(next)));
    ExpectAllFollow();
}

void HeaderFormTest::codesOutsideTheTablesSurviveALoadAnEditAndASave() {
    std::uint8_t oldLicensee = 0;
    while (cart::FindOldLicensee(oldLicensee)) {
        ++oldLicensee;
    }
    const std::vector<Change> codes = {{cart::MapperOffset, 0x42},
                                       {cart::ROMSizeOffset, 0x60},
                                       {cart::RAMSizeOffset, 0x07},
                                       {cart::DestinationOffset, 0x05},
                                       {cart::OldLicenseeOffset, oldLicensee},
                                       {cart::NewLicenseeOffset, 0x07},
                                       {cart::NewLicenseeOffset + 1, '\n'}};
    const auto expectShown = [this, oldLicensee] {
        const std::pair<const char*, std::string> shownCodes[] = {
            {"Mapper", "unknown ($42)"},
            {"ROMSize", cart::ROMSizeText(0x60)},
            {"RAMSize", cart::RAMSizeText(0x07)},
            {"Destination", cart::DestinationText(0x05)},
            {"OldLicensee", cart::OldLicenseeText(oldLicensee)},
            {"NewLicensee", "unknown ($07 $0A)"}};
        for (const auto& [name, text] : shownCodes) {
            QCOMPARE(Field<QComboBox>(name)->currentText(), QString::fromStdString(text));
        }
    };
    Load(MakeCartFile("odd.gb", codes));
    expectShown();

    Type(Field("Version"), QStringLiteral("5"));
    QCOMPARE(shown.CartImage[cart::VersionOffset], 5);
    expectShown();
    // Leaving a choice without choosing keeps its code.
    Type(Field("NewLicensee"), Field<QComboBox>("NewLicensee")->currentText());
    QCOMPARE(failures, QStringList());
    const Bytes saved = Save("saved.gb");
    ExpectTheConsolesRules(saved);
    for (const Change& code : codes) {
        QCOMPARE(saved[code.offset], code.value);
    }
    QCOMPARE(saved[cart::VersionOffset], 5);

    Load(dir->Path("saved.gb"));
    expectShown();
    // Chosen away, the code's own item goes.
    Choose("Mapper", QString::fromStdString(cart::MapperText(0x19)));
    QCOMPARE(Field<QComboBox>("Mapper")->findText(QStringLiteral("unknown ($42)")), -1);
    QCOMPARE(Field<QComboBox>("Mapper")->count(), int(cart::MapperRows().size()));
}

void HeaderFormTest::eachMendFromTheWindowThenASaveKeepsTheConsolesRules_data() {
    using cart::HeaderField;
    QTest::addColumn<std::vector<Change>>("changes");
    QTest::addColumn<std::size_t>("length");
    QTest::addColumn<HeaderField>("field");
    QTest::addColumn<QString>("mend");
    QTest::addColumn<std::size_t>("savedLength");
    QTest::addColumn<std::vector<Change>>("saved"); // bytes of the saved file
    const std::uint8_t logoByte = cart::testing::MakeStartingCart(32768)[cart::LogoOffset + 3];
    QTest::newRow("logo wrong") << std::vector<Change>{{cart::LogoOffset + 3, 0}}
                                << std::size_t{32768} << HeaderField::Logo
                                << QStringLiteral("Write the console's boot logo into the cart")
                                << std::size_t{32768}
                                << std::vector<Change>{{cart::LogoOffset + 3, logoByte}};
    QTest::newRow("SGB: licensee")
        << std::vector<Change>{{cart::OldLicenseeOffset, 0x01}} << std::size_t{32768}
        << HeaderField::SGBType
        << QStringLiteral("Set the old licensee to $33 and the new licensee to Nintendo R&D1 "
                          "(\"01\")")
        << std::size_t{32768}
        << std::vector<Change>{{cart::OldLicenseeOffset, 0x33},
                               {cart::NewLicenseeOffset, '0'},
                               {cart::NewLicenseeOffset + 1, '1'},
                               {cart::SGBTypeOffset, 3}};
    QTest::newRow("SGB: type") << std::vector<Change>{{cart::OldLicenseeOffset, 0x01}}
                               << std::size_t{32768} << HeaderField::SGBType
                               << QStringLiteral("Set the SGB type to 0 ($00)")
                               << std::size_t{32768}
                               << std::vector<Change>{{cart::OldLicenseeOffset, 0x01},
                                                      {cart::SGBTypeOffset, 0}};
    QTest::newRow("RAM on ROM ONLY")
        << std::vector<Change>{{cart::MapperOffset, 0x00}, {cart::RAMSizeOffset, 0x02}}
        << std::size_t{32768} << HeaderField::RAMSize
        << QStringLiteral("Set the RAM size to none ($00)") << std::size_t{32768}
        << std::vector<Change>{{cart::RAMSizeOffset, 0}};
    QTest::newRow("longer than its code")
        << std::vector<Change>{} << std::size_t{65536} << HeaderField::ROMSize
        << QStringLiteral("Set the ROM size to 64 KiB, 4 banks ($01)") << std::size_t{65536}
        << std::vector<Change>{{cart::ROMSizeOffset, 1}};
    QTest::newRow("longer by part")
        << std::vector<Change>{} << std::size_t{40000} << HeaderField::ROMSize
        << QStringLiteral("Pad the file to 65536 ($10000) bytes and set the ROM size to 64 KiB, "
                          "4 banks ($01)")
        << std::size_t{65536} << std::vector<Change>{{cart::ROMSizeOffset, 1}};
    QTest::newRow("shorter: pad") << std::vector<Change>{{cart::ROMSizeOffset, 1}}
                                  << std::size_t{32768} << HeaderField::ROMSize
                                  << QStringLiteral("Pad the file to 65536 ($10000) bytes")
                                  << std::size_t{65536}
                                  << std::vector<Change>{{cart::ROMSizeOffset, 1}};
    QTest::newRow("shorter: lower the code")
        << std::vector<Change>{{cart::ROMSizeOffset, 1}} << std::size_t{32768}
        << HeaderField::ROMSize << QStringLiteral("Set the ROM size to 32 KiB, 2 banks ($00)")
        << std::size_t{32768} << std::vector<Change>{{cart::ROMSizeOffset, 0}};
}

void HeaderFormTest::eachMendFromTheWindowThenASaveKeepsTheConsolesRules() {
    QFETCH(std::vector<Change>, changes);
    QFETCH(std::size_t, length);
    QFETCH(cart::HeaderField, field);
    QFETCH(QString, mend);
    QFETCH(std::size_t, savedLength);
    QFETCH(std::vector<Change>, saved);
    const std::string path = MakeCartFile("fault.gb", changes, length);
    Load(path);
    const Bytes before = cart::testing::ReadFile(path);

    QTest::mouseClick(MendButton(mend), Qt::LeftButton);
    QCOMPARE(failures, QStringList());
    ExpectAllFollow();
    // The main window's type fields show what a mend wrote there.
    QCOMPARE(MainText("SGBType"), QString::number(shown.CartImage[cart::SGBTypeOffset]));
    for (const cart::Finding& finding : cart::CheckCart(shown).findings) {
        QVERIFY2(finding.field != field || finding.mends.empty(), finding.text.c_str());
    }
    QCOMPARE(cart::testing::ReadFile(path), before);

    const Bytes written = Save("mended.gb");
    QCOMPARE(failures, QStringList());
    QCOMPARE(written.size(), savedLength);
    ExpectTheConsolesRules(written);
    for (const Change& change : saved) {
        QCOMPARE(written[change.offset], change.value);
    }
    // Padding fills with $FF; the loaded bytes stay as they were.
    for (std::size_t i = cart::ImageSize; i < written.size(); ++i) {
        QCOMPARE(written[i], i < before.size() ? before[i] : std::uint8_t{0xFF});
    }
    const cart::CartReport reloaded = cart::CheckCart(cart::ReadCart(dir->Path("mended.gb")));
    for (const cart::Finding& finding : reloaded.findings) {
        QVERIFY2(finding.field != field || finding.mends.empty(), finding.text.c_str());
    }
}

void HeaderFormTest::mendAllSaysWhatItLeftAndTheSavedCartKeepsTheConsolesRules() {
    Load(MakeCartFile("faults.gb",
                      {{cart::LogoOffset + 3, 0},
                       {cart::MapperOffset, 0x00},
                       {cart::RAMSizeOffset, 0x02},
                       {cart::OldLicenseeOffset, 0x01}},
                      40000));
    auto* result = Child<QLabel>(report.get(), "MendAllResult");
    QVERIFY(!result->isVisible());
    QTest::mouseClick(Child<QPushButton>(report.get(), "MendAll"), Qt::LeftButton);
    QCOMPARE(failures, QStringList());
    ExpectAllFollow();
    QVERIFY(result->isVisible());
    QCOMPARE(result->textFormat(), Qt::PlainText);
    const QStringList lines = result->text().split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("Done: Write the console's boot logo into the cart")));
    QVERIFY(lines.contains(QStringLiteral("Done: Set the RAM size to none ($00)")));
    QVERIFY(lines.contains(QStringLiteral("Done: Pad the file to 65536 ($10000) bytes and set the "
                                          "ROM size to 64 KiB, 4 banks ($01)")));
    QVERIFY(lines.contains(QStringLiteral("Left: SGB: type 3 ($03), old licensee 1 ($01), not 51 "
                                          "($33): Super Game Boy functions off. (two mends, for "
                                          "the user to pick)")));
    // The choice stays for the user, with both its mends.
    QCOMPARE(MendButtons().size(), 2);

    const Bytes saved = Save("mended.gb");
    QCOMPARE(failures, QStringList());
    QCOMPARE(saved.size(), std::size_t{65536});
    ExpectTheConsolesRules(saved);
    QVERIFY(!result->isVisible());
    const cart::CartReport reloaded = cart::CheckCart(cart::ReadCart(dir->Path("mended.gb")));
    QCOMPARE(reloaded.verdict, cart::Verdict::StartsWithWarnings);
    for (const cart::Finding& finding : reloaded.findings) {
        QVERIFY2(finding.field == cart::HeaderField::SGBType || finding.mends.empty(),
                 finding.text.c_str());
    }
}

void HeaderFormTest::aPadIsShownCountedAtOnceAndDoneByTheSave() {
    const std::string path = MakeCartFile("short.gb", {{cart::ROMSizeOffset, 1}});
    Load(path);
    auto* notice = Child<QLabel>(report.get(), "PadNotice");
    QVERIFY(!notice->isVisible());
    QTest::mouseClick(MendButton(QStringLiteral("Pad the file to 65536 ($10000) bytes")),
                      Qt::LeftButton);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Save Cart pads the file to 64 KiB with $FF"));
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    // The checksum and the light count the padding before it is written.
    Bytes padded = cart::testing::ReadFile(path);
    padded.resize(65536, 0xFF);
    QCOMPARE(MainText("CheckSum"), QString::number(cart::testing::ConsoleCheckSum(padded)));
    QCOMPARE(Light()->accessibleName(), QStringLiteral("Starts on the console"));
    ExpectAllFollow();

    // Onto itself, as a pad is usually saved.
    answers = {QString::fromStdString(path)};
    QTest::mouseClick(Child<QPushButton>(form.get(), "Button2"), Qt::LeftButton);
    QCOMPARE(failures, QStringList());
    const Bytes saved = cart::testing::ReadFile(path);
    QCOMPARE(saved.size(), std::size_t{65536});
    ExpectTheConsolesRules(saved);
    QVERIFY(std::equal(saved.begin() + 32768, saved.end(), padded.begin() + 32768));
    QVERIFY(!notice->isVisible());
}

void HeaderFormTest::theManufacturerCodeIsEditedOnlyWhereTheTitleLeavesItRoom() {
    auto* code = Field<QLineEdit>("ManufacturerCode");
    // "ROMWICK TEST" takes the code's first byte.
    Load(MakeCartFile("long title.gb", {}));
    QVERIFY(code->isReadOnly());
    QCOMPARE(code->text(), QString());

    Load(MakeCartFile("code.gb", {}, 32768, true));
    QVERIFY(!code->isReadOnly());
    QCOMPARE(code->text(), QStringLiteral("AZLE"));
    QCOMPARE(MainText("CartName"), QStringLiteral("ZELDA"));
    Type(code, QStringLiteral("BXYZ"));
    // The main window's Calc writes the title with the code given, not the loaded one.
    QTest::mouseClick(Child<QPushButton>(form.get(), "Button3"), Qt::LeftButton);
    QCOMPARE(cart::TitleText(shown.CartImage), std::string("ZELDA"));
    QCOMPARE(code->text(), QStringLiteral("BXYZ"));
    const Bytes saved = Save("saved.gb");
    QCOMPARE(std::string(saved.begin() + 0x134, saved.begin() + 0x143),
             std::string("ZELDA\0\0\0\0\0\0BXYZ", 15));
    for (const cart::Finding& finding : cart::CheckCart(shown).findings) {
        QVERIFY2(finding.field != cart::HeaderField::Title, finding.text.c_str());
    }

    // Cleared, the title's bytes are zero to its end, and a code can be given again.
    Type(code, QString());
    QTest::mouseClick(Child<QPushButton>(form.get(), "Button3"), Qt::LeftButton);
    const std::span<const std::uint8_t> title =
        cart::FieldBytes(shown.CartImage, cart::HeaderField::Title);
    QCOMPARE(std::string(title.begin(), title.end()), std::string("ZELDA\0\0\0\0\0\0\0\0\0\0", 15));
    QVERIFY(!code->isReadOnly());
}

void HeaderFormTest::aTextThatIsNoValueGivesAMessageAndKeepsTheCart() {
    const struct {
        const char* control;
        QString text;
        QString message;
    } cases[] = {
        {"NewLicensee", QStringLiteral("Q"),
         QStringLiteral("A new licensee is two characters, or a name from the list.")},
        {"NewLicensee", QStringLiteral("Z\u0100"),
         QStringLiteral("A new licensee is two characters, or a name from the list.")},
        // Only printable ASCII, as the command line takes it.
        {"NewLicensee", QStringLiteral("Z\u00E9"),
         QStringLiteral("A new licensee is two characters, or a name from the list.")},
        {"NewLicensee", QStringLiteral("Z\t"),
         QStringLiteral("A new licensee is two characters, or a name from the list.")},
        {"ManufacturerCode", QStringLiteral("AB1"),
         QStringLiteral("A manufacturer code is four capitals or digits, or none to clear it.")},
        {"ManufacturerCode", QStringLiteral("AB-1"),
         QStringLiteral("A manufacturer code is four capitals or digits, or none to clear it.")},
    };
    Load(MakeCartFile("code.gb", {}, 32768, true));
    for (const auto& row : cases) {
        failures.clear();
        const cart::Image before = shown.CartImage;
        Type(Field(row.control), row.text);
        QCOMPARE(failures, QStringList{row.message});
        QVERIFY(shown.CartImage == before);
    }
    QCOMPARE(Field<QComboBox>("NewLicensee")->currentText(),
             QString::fromStdString(cart::NewLicenseeText(
                 cart::FieldBytes(shown.CartImage, cart::HeaderField::NewLicensee))));
    QCOMPARE(Field<QLineEdit>("ManufacturerCode")->text(), QStringLiteral("AZLE"));
}

void HeaderFormTest::aTypeThatIsNotANumberGivesCalcsMessageAndTheEditStands() {
    Load(MakeCartFile("cart.gb", {}));
    Child<QLineEdit>(form.get(), "SGBType")->setText(QStringLiteral("abc"));
    QTest::mouseClick(Child<QPushButton>(form.get(), "Button3"), Qt::LeftButton);
    QCOMPARE(failures.size(), 1);

    Choose("Destination", QString::fromStdString(cart::DestinationText(1)));
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures[1], failures[0]);
    QCOMPARE(shown.CartImage[cart::DestinationOffset], 1);
    QCOMPARE(MainText("SGBType"), QStringLiteral("abc"));
}

void HeaderFormTest::tabGoesFromTheVerdictThroughTheFieldsInHeaderOrderToCopy() {
    Load(MakeCartFile("logo.gb", {{cart::LogoOffset + 3, 0}}));
    report->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(report.get()));
    Child(report.get(), "Verdict")->setFocus();
    QStringList names{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 40 && (names.size() == 1 || names.constLast() != names.constFirst()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << QApplication::focusWidget()->objectName();
    }
    QStringList expected{"Verdict",     "Title",   "ManufacturerCode", "CartType", "NewLicensee",
                         "SGBType",     "Mapper",  "ROMSize",          "RAMSize",  "Destination",
                         "OldLicensee", "Version", "Complement",       "CheckSum"};
    for (QWidget* control : Child<FindingRows>(report.get(), "Findings")->Controls()) {
        expected << control->objectName();
    }
    expected << "MendAll"
             << "Bytes"
             << "Copy"
             << "Verdict";
    QCOMPARE(names, expected);
    QVERIFY(expected.count(QStringLiteral("Mend")) >= 1);
}

void HeaderFormTest::aScreenReaderHearsEachFieldByNameWithItsValue() {
    Load(MakeCartFile("cart.gb", {}));
    const struct {
        const char* control;
        QAccessible::Role role;
        QString name;
        QString value;
    } cases[] = {
        {"Title", QAccessible::EditableText, "Title", "ROMWICK TEST"},
        {"ManufacturerCode", QAccessible::EditableText, "Manufacturer code", ""},
        {"CartType", QAccessible::EditableText, "Cart type", "128 ($80)"},
        {"NewLicensee", QAccessible::ComboBox, "New licensee",
         QString::fromStdString(cart::NewLicenseeText(std::vector<std::uint8_t>{'0', '0'}))},
        {"SGBType", QAccessible::EditableText, "SGB type", "3 ($03)"},
        {"Mapper", QAccessible::ComboBox, "Mapper", "MBC5+RAM+BATTERY ($1B)"},
        {"ROMSize", QAccessible::ComboBox, "ROM size", "32 KiB, 2 banks ($00)"},
        {"RAMSize", QAccessible::ComboBox, "RAM size", "8 KiB, 1 bank ($02)"},
        {"Destination", QAccessible::ComboBox, "Destination",
         QString::fromStdString(cart::DestinationText(shown.CartImage[cart::DestinationOffset]))},
        {"OldLicensee", QAccessible::ComboBox, "Old licensee",
         QString::fromStdString(cart::OldLicenseeText(0x33))},
        {"Version", QAccessible::SpinBox, "Version",
         QString::number(shown.CartImage[cart::VersionOffset])},
        {"Complement", QAccessible::EditableText, "Header complement",
         QStringLiteral("%1 ($%2)")
             .arg(shown.CartImage[cart::ComplementOffset])
             .arg(shown.CartImage[cart::ComplementOffset], 2, 16, QLatin1Char('0'))
             .toUpper()},
        {"CheckSum", QAccessible::EditableText, "Global checksum",
         QStringLiteral("%1 ($%2)")
             .arg(cart::StoredCheckSum(shown.CartImage))
             .arg(cart::StoredCheckSum(shown.CartImage), 4, 16, QLatin1Char('0'))
             .toUpper()},
    };
    for (const auto& row : cases) {
        QWidget* control = Field(row.control);
        QAccessibleInterface* shownTo = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(shownTo->role(), row.role);
        // On Linux Qt names a choice by its value, and its caption labels it.
        QCOMPARE(shownTo->text(QAccessible::Name),
                 row.role == QAccessible::ComboBox ? row.value : row.name);
        const QString value =
            shownTo->valueInterface() ? shownTo->valueInterface()->currentValue().toString()
            : shownTo->textInterface()
                ? shownTo->textInterface()->text(0, shownTo->textInterface()->characterCount())
                : shownTo->text(QAccessible::Value);
        QCOMPARE(value, row.value);
        // Its caption labels it.
        const auto labels = shownTo->relations(QAccessible::Label);
        QVERIFY2(!labels.isEmpty(), row.control);
        QCOMPARE(labels.constFirst().first->text(QAccessible::Name), row.name + QLatin1Char(':'));
    }
    QAccessibleInterface* notice =
        QAccessible::queryAccessibleInterface(Child(report.get(), "PadNotice"));
    QCOMPARE(notice->role(), QAccessible::StaticText);
    QAccessibleInterface* mendAll =
        QAccessible::queryAccessibleInterface(Child(report.get(), "MendAll"));
    QCOMPARE(mendAll->role(), QAccessible::Button);
    QCOMPARE(mendAll->text(QAccessible::Name), QStringLiteral("Mend all"));
    QVERIFY(!mendAll->text(QAccessible::Description).isEmpty());
    QAccessibleInterface* bytes =
        QAccessible::queryAccessibleInterface(Child(report.get(), "Bytes"));
    QCOMPARE(bytes->text(QAccessible::Name), QStringLiteral("Header bytes"));
}

} // namespace ui

QTEST_MAIN(ui::HeaderFormTest)
#include "HeaderFormTest.moc"
