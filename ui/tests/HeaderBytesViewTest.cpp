#include "HeaderBytesView.h"
#include "BootLogoView.h"
#include "CheckValues.h"
#include "TestCarts.h"
#include "Wcag.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <set>

namespace ui {

using cart::HeaderField;
using Offsets = std::set<std::size_t>;

class THeaderBytesViewTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTheHeaderOfAMadeCartAsRowsOfHexAndCharacters();
    void marksTheFieldTheChangedBytesAndTheBytesAFindingNames();
    void markFieldOfNoneClearsTheFieldsMarkAndKeepsTheOthers();
    void aFieldReadsAsOneRunAcrossAChangedByte();
    void anEditKeepsTheSelectionAndNoCartShowsNothing();
    void aFileThatEndsInTheHeaderShowsTheBytesItLacksAsDashes();
    void copiesTheTextShownAndNothingElse();
    void eachMarkHasACueBesidesColourAndReadsInLightAndDarkPalettes();
    void showsAllFiveRowsWithoutAScrollBar();
    void aScreenReaderMeetsTheTextAndTabLeavesIt();
};

namespace {

// A cart as the program holds it after loading the made bytes.
cart::CartState StateOf(const cart::testing::Bytes& bytes) {
    cart::CartState state;
    std::copy_n(bytes.begin(), std::min(bytes.size(), cart::ImageSize), state.CartImage.begin());
    state.RestSum = cart::testing::RestSumOf(bytes);
    state.FileLength = bytes.size();
    state.CartLoaded = true;
    return state;
}

// The marks that the view has laid over the byte at offset, read from the text
// layout at the byte's two hex digits and at its character; each must agree.
struct ByteFormat {
    QTextCharFormat hex;
    QTextCharFormat character;
};
ByteFormat FormatAt(const HeaderBytesView& view, std::size_t offset) {
    const std::size_t index = offset - cart::HeaderOffset;
    const QTextBlock row = view.document()->findBlockByNumber(int(index / 16));
    const int hexColumn = 6 + 3 * int(index % 16);
    const int charColumn = 55 + int(index % 16);
    ByteFormat found;
    if (!row.isValid()) {
        return found;
    }
    const QTextLayout* layout = row.layout();
    for (const QTextLayout::FormatRange& range : layout->formats()) {
        if (range.start <= hexColumn && hexColumn + 2 <= range.start + range.length) {
            found.hex = range.format;
        }
        if (range.start <= charColumn && charColumn < range.start + range.length) {
            found.character = range.format;
        }
    }
    return found;
}

// The offsets whose bytes carry each mark, told by its cue besides colour.
struct MarkedOffsets {
    Offsets field;   // underlined
    Offsets changed; // italic
    Offsets finding; // bold, on the logo's red
};
MarkedOffsets Marked(const HeaderBytesView& view) {
    MarkedOffsets marked;
    for (std::size_t offset = cart::HeaderOffset; offset < cart::HeaderEnd; ++offset) {
        const ByteFormat format = FormatAt(view, offset);
        if (format.hex != format.character) {
            qFatal("byte $%zx: its hex and its character are marked apart", offset);
        }
        if (format.hex.fontUnderline()) {
            marked.field.insert(offset);
        }
        if (format.hex.fontItalic()) {
            marked.changed.insert(offset);
        }
        if (format.hex.fontWeight() == QFont::Bold) {
            marked.finding.insert(offset);
            if (format.hex.background().color() != BootLogoView::WrongColour()) {
                qFatal("byte $%zx: named by a finding, but not on the logo's red", offset);
            }
        }
    }
    return marked;
}

Offsets Range(std::size_t from, std::size_t length) {
    Offsets offsets;
    for (std::size_t i = 0; i < length; ++i) {
        offsets.insert(from + i);
    }
    return offsets;
}

} // namespace

void THeaderBytesViewTest::showsTheHeaderOfAMadeCartAsRowsOfHexAndCharacters() {
    HeaderBytesView view;
    const cart::CartState state = StateOf(cart::testing::MakeStartingCart(32768));
    view.ShowHeader(state.CartImage, state.CartImage, cart::CheckCart(state));
    // The entry point, the destination and the version are the made cart's own
    // bytes; then the console's logo, "ROMWICK TEST" zero-filled, type $80, "00",
    // SGB 3, MBC5+RAM+BATTERY, 32 KiB, 8 KiB of RAM, old licensee $33 and the
    // check values.
    QCOMPARE(
        view.toPlainText(),
        QStringLiteral("0100  A1 0F 4A 23 CE ED 66 66 CC 0D 00 0B 03 73 00 83  ..J#..ff.....s..\n"
                       "0110  00 0C 00 0D 00 08 11 1F 88 89 00 0E DC CC 6E E6  ..............n.\n"
                       "0120  DD DD D9 99 BB BB 67 63 6E 0E EC CC DD DC 99 9F  ......gcn.......\n"
                       "0130  BB B9 33 3E 52 4F 4D 57 49 43 4B 20 54 45 53 54  ..3>ROMWICK TEST\n"
                       "0140  00 00 00 80 30 30 03 1B 00 02 68 33 9B 35 C6 08  ....00....h3.5.."));
}

void THeaderBytesViewTest::marksTheFieldTheChangedBytesAndTheBytesAFindingNames() {
    using Change = std::function<void(cart::CartState&)>;
    struct Case {
        const char* name;
        Change change;         // made to the cart as it stands now
        bool changedSinceLoad; // else the cart was loaded so
        std::optional<HeaderField> field;
        MarkedOffsets expected;
    };
    const Change none = [](cart::CartState&) {};
    const Change wrongLogoByte = [](cart::CartState& state) {
        state.CartImage[cart::LogoOffset + 12] ^= 0x21;
        cart::StoreCheckValues(state);
    };
    const std::vector<Case> cases = {
        {"only notes: the field in focus alone",
         none,
         false,
         HeaderField::Title,
         {Range(cart::TitleOffset, cart::TitleLength), {}, {}}},
        {"the checksum in focus",
         none,
         false,
         HeaderField::CheckSum,
         {Range(cart::CheckSumOffset, 2), {}, {}}},
        {"the manufacturer code within the title",
         none,
         false,
         HeaderField::ManufacturerCode,
         {Range(cart::ManufacturerCodeOffset, 4), {}, {}}},
        {"only notes, no field: nothing",
         [](cart::CartState& state) {
             ++state.CartImage[cart::VersionOffset];
             cart::StoreCheckValues(state);
         },
         false,
         {},
         {{}, {}, {}}},
        // The check values left stale: the complement stops the cart, the checksum warns.
        {"a byte changed since the load",
         [](cart::CartState& state) { state.CartImage[cart::DestinationOffset] ^= 1; },
         true,
         {},
         {{}, {cart::DestinationOffset}, {cart::ComplementOffset, 0x14E, 0x14F}}},
        {"a wrong logo byte: that byte alone", wrongLogoByte, false, {}, {{}, {}, {0x110}}},
        {"a wrong logo byte with the logo in focus",
         wrongLogoByte,
         false,
         HeaderField::Logo,
         {Range(cart::LogoOffset, cart::LogoLength), {}, {0x110}}},
        {"a RAM size that the mapper lacks",
         [](cart::CartState& state) {
             state.CartImage[cart::MapperOffset] = 0x00; // ROM only
             state.CartImage[cart::RAMSizeOffset] = 0x02;
             cart::StoreCheckValues(state);
         },
         false,
         {},
         {{}, {}, {cart::RAMSizeOffset}}},
    };
    for (const Case& c : cases) {
        const cart::CartState loaded = StateOf(cart::testing::MakeStartingCart(32768));
        cart::CartState now = loaded;
        c.change(now);
        HeaderBytesView view;
        view.ShowHeader(now.CartImage, c.changedSinceLoad ? loaded.CartImage : now.CartImage,
                        cart::CheckCart(now));
        view.MarkField(c.field);
        const MarkedOffsets marked = Marked(view);
        QVERIFY2(marked.field == c.expected.field, c.name);
        QVERIFY2(marked.changed == c.expected.changed, c.name);
        QVERIFY2(marked.finding == c.expected.finding, c.name);
    }
}

void THeaderBytesViewTest::markFieldOfNoneClearsTheFieldsMarkAndKeepsTheOthers() {
    const cart::CartState loaded = StateOf(cart::testing::MakeStartingCart(32768));
    cart::CartState now = loaded;
    now.CartImage[cart::MapperOffset] = 0x00;
    cart::StoreCheckValues(now);
    HeaderBytesView view;
    // The field before the bytes: a later ShowHeader keeps it.
    view.MarkField(HeaderField::RAMSize);
    view.ShowHeader(now.CartImage, loaded.CartImage, cart::CheckCart(now));
    QCOMPARE(Marked(view).field, Offsets{cart::RAMSizeOffset});
    QCOMPARE(Marked(view).finding, Offsets{cart::RAMSizeOffset});
    const Offsets changed = Marked(view).changed;
    QVERIFY(changed.count(cart::MapperOffset));

    view.MarkField({});
    QCOMPARE(Marked(view).field, Offsets{});
    QCOMPARE(Marked(view).finding, Offsets{cart::RAMSizeOffset});
    QCOMPARE(Marked(view).changed, changed);
    QVERIFY(!view.accessibleDescription().contains(QStringLiteral("Field in focus")));
}

void THeaderBytesViewTest::aFieldReadsAsOneRunAcrossAChangedByte() {
    const cart::CartState loaded = StateOf(cart::testing::MakeStartingCart(32768));
    cart::CartState now = loaded;
    now.CartImage[cart::TitleOffset + 1] = 'X';
    cart::StoreCheckValues(now);
    HeaderBytesView view;
    view.ShowHeader(now.CartImage, loaded.CartImage, cart::CheckCart(now));
    view.MarkField(HeaderField::Title);
    QCOMPARE(Marked(view).field, Range(cart::TitleOffset, cart::TitleLength));
    QVERIFY(Marked(view).changed.count(cart::TitleOffset + 1));
    // Every blank within the title is underlined, the one after it is not.
    const QTextLayout* row = view.document()->findBlockByNumber(3).layout();
    auto underlined = [row](int column) {
        for (const QTextLayout::FormatRange& range : row->formats()) {
            if (range.start <= column && column < range.start + range.length) {
                return range.format.fontUnderline();
            }
        }
        return false;
    };
    for (int i = 4; i < 15; ++i) {
        QVERIFY2(underlined(6 + 3 * i + 2), qPrintable(QString::number(i)));
    }
    QVERIFY(!underlined(6 + 3 * 3 + 2));
    view.ShowHeader(now.CartImage, loaded.CartImage, {cart::Verdict::NoCart, {}});
    QCOMPARE(Marked(view).field, Offsets{});
}

void THeaderBytesViewTest::anEditKeepsTheSelectionAndNoCartShowsNothing() {
    HeaderBytesView view;
    QCOMPARE(view.toPlainText(), QString());
    QCOMPARE(view.accessibleDescription(), QStringLiteral("No cart loaded."));

    cart::CartState state = StateOf(cart::testing::MakeStartingCart(65536));
    view.ShowHeader(state.CartImage, state.CartImage, cart::CheckCart(state));
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);

    const cart::Image loaded = state.CartImage;
    state.CartImage[cart::VersionOffset] = 7;
    cart::StoreCheckValues(state);
    view.ShowHeader(state.CartImage, loaded, cart::CheckCart(state));
    QVERIFY(view.toPlainText().startsWith(QStringLiteral("0100")));
    QVERIFY(view.toPlainText().contains(QStringLiteral(" 33 07 ")));
    QCOMPARE(view.textCursor().selectedText(), QStringLiteral("0100"));

    view.ShowHeader(state.CartImage, loaded, {cart::Verdict::NoCart, {}});
    QCOMPARE(view.toPlainText(), QString());
    QCOMPARE(Marked(view).changed, Offsets{});
}

void THeaderBytesViewTest::aFileThatEndsInTheHeaderShowsTheBytesItLacksAsDashes() {
    cart::testing::Bytes bytes = cart::testing::MakeStartingCart(32768);
    const cart::Image before = StateOf(bytes).CartImage;
    bytes.resize(0x12C);
    // The image past the file's end still holds an earlier cart's bytes.
    cart::CartState state = StateOf(bytes);
    state.CartImage = before;
    state.CartImage[cart::VersionOffset] = 9;
    HeaderBytesView view;
    view.ShowHeader(state.CartImage, before, cart::CheckCart(state), state.FileLength);

    const QStringList rows = view.toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(rows.size(), 5);
    const QString lacked = QStringLiteral("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --");
    QVERIFY2(rows[2].mid(6 + 12 * 3).startsWith(QStringLiteral("-- -- -- --  ")),
             qPrintable(rows[2]));
    QVERIFY2(!rows[2].mid(6, 12 * 3).contains(QLatin1Char('-')), qPrintable(rows[2]));
    for (const int row : {3, 4}) {
        QCOMPARE(rows[row], QStringLiteral("01%1  ").arg(row * 16, 2, 16, QLatin1Char('0')) +
                                lacked + QStringLiteral("  ") + QString(16, QLatin1Char(' ')));
    }
    // The version's change is past the end: nothing is marked changed.
    QCOMPARE(Marked(view).changed, Offsets{});
    QVERIFY2(view.accessibleDescription().contains(
                 QStringLiteral("The file ends before $012C and lacks the bytes from there")),
             qPrintable(view.accessibleDescription()));

    // Padded, the file holds the whole header again.
    view.ShowHeader(state.CartImage, before, cart::CheckCart(state), 32768);
    QVERIFY(!view.toPlainText().contains(QStringLiteral("--")));
    QCOMPARE(Marked(view).changed, Offsets{cart::VersionOffset});
    QVERIFY(!view.accessibleDescription().contains(QStringLiteral("file ends")));
}

void THeaderBytesViewTest::copiesTheTextShownAndNothingElse() {
    const cart::CartState loaded = StateOf(cart::testing::MakeCart(32768));
    cart::CartState now = loaded;
    now.CartImage[cart::TitleOffset] = 'Q';
    HeaderBytesView view;
    view.ShowHeader(now.CartImage, loaded.CartImage, cart::CheckCart(now));
    view.MarkField(HeaderField::Title);

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view.selectAll();
    view.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), view.toPlainText());
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(),
             QStringList{QStringLiteral("text/plain")});

    // A row from its start to the next row's start, by the keyboard.
    view.setFocus();
    view.moveCursor(QTextCursor::Start);
    view.moveCursor(QTextCursor::Down, QTextCursor::KeepAnchor);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), view.toPlainText().section('\n', 0, 0) + '\n');
}

void THeaderBytesViewTest::eachMarkHasACueBesidesColourAndReadsInLightAndDarkPalettes() {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));

    // Every mark, and each two at once: the version in focus and changed, the
    // RAM size in focus and named, the mapper changed and named.
    const cart::CartState loaded = StateOf(cart::testing::MakeStartingCart(32768));
    cart::CartState now = loaded;
    now.CartImage[cart::VersionOffset] = 1;
    now.CartImage[cart::MapperOffset] = 0x7F;
    now.CartImage[cart::RAMSizeOffset] = 0x09;
    cart::StoreCheckValues(now);
    for (const QPalette& palette : {light, dark}) {
        HeaderBytesView view;
        view.setPalette(palette);
        view.ShowHeader(now.CartImage, loaded.CartImage, cart::CheckCart(now));
        for (const HeaderField field : {HeaderField::Version, HeaderField::RAMSize}) {
            view.MarkField(field);
            const MarkedOffsets marked = Marked(view);
            QCOMPARE(marked.field, Offsets{cart::FieldOffset(field)});
            QVERIFY(marked.changed.count(cart::VersionOffset));
            QVERIFY(marked.changed.count(cart::MapperOffset));
            QCOMPARE(marked.finding, (Offsets{cart::MapperOffset, cart::RAMSizeOffset}));
            for (std::size_t offset = cart::HeaderOffset; offset < cart::HeaderEnd; ++offset) {
                const QTextCharFormat format = FormatAt(view, offset).hex;
                if (format.background().style() == Qt::NoBrush) {
                    continue;
                }
                const double contrast =
                    Contrast(format.foreground().color(), format.background().color());
                QVERIFY2(contrast >= 4.5,
                         qPrintable(QStringLiteral("$%1: %2").arg(offset, 0, 16).arg(contrast)));
            }
        }
    }
}

void THeaderBytesViewTest::showsAllFiveRowsWithoutAScrollBar() {
    const cart::CartState state = StateOf(cart::testing::MakeCart(32768));
    HeaderBytesView view;
    view.ShowHeader(state.CartImage, state.CartImage, cart::CheckCart(state));
    view.MarkField(HeaderField::Logo);
    view.resize(view.sizeHint());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    // The first row's start and the last row's end both inside the view.
    QTextCursor cursor(view.document());
    QVERIFY(view.viewport()->rect().contains(view.cursorRect(cursor)));
    cursor.movePosition(QTextCursor::End);
    QVERIFY(view.viewport()->rect().contains(view.cursorRect(cursor)));
    QCOMPARE(view.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(view.font().fixedPitch());
}

void THeaderBytesViewTest::aScreenReaderMeetsTheTextAndTabLeavesIt() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new HeaderBytesView(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    // A wrong logo byte, the check values left stale.
    const cart::CartState loaded = StateOf(cart::testing::MakeStartingCart(32768));
    cart::CartState now = loaded;
    now.CartImage[cart::LogoOffset + 12] ^= 0x21;
    view->ShowHeader(now.CartImage, loaded.CartImage, cart::CheckCart(now));
    view->MarkField(HeaderField::SGBType);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Header bytes"));
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("The 80 bytes from $0100 to $014F in hex, 16 a row after their "
                            "offset, then as characters. Field in focus: SGB type, $0146. Changed "
                            "since the load: $0110. Named by a finding: $0110, $014E to $014F."));
    QVERIFY(accessible->state().readOnly);
    QVERIFY(accessible->textInterface());
    QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
             view->toPlainText());

    view->setFocus();
    QVERIFY(view->hasFocus());
    const QString before = view->toPlainText();
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    QCOMPARE(view->toPlainText(), before);
}

} // namespace ui

QTEST_MAIN(ui::THeaderBytesViewTest)
#include "HeaderBytesViewTest.moc"
