// The header's bytes in hex: the rows, their offsets and the marks.

#include "HeaderBytesView.h"

#include "BootLogo.h"
#include "BootLogoView.h"
#include "FormFont.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr std::size_t RowLength = 16;
constexpr std::size_t RowCount = HeaderBytesView::ByteCount / RowLength;
// "0100", two blanks, sixteen "CE " less the last blank, two blanks, sixteen characters.
constexpr int BytesColumn = 6;
constexpr int CharsColumn = BytesColumn + int(RowLength) * 3 - 1 + 2;
constexpr int RowWidth = CharsColumn + int(RowLength);

QString HexText(unsigned value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString OffsetText(std::size_t offset) {
    return QLatin1Char('$') + HexText(unsigned(offset), 4);
}

// The bytes from end on, which the file lacks, as "--" and a blank.
QString HeaderText(const cart::Image& image, std::size_t end) {
    QStringList rows;
    for (std::size_t row = 0; row < RowCount; ++row) {
        const std::size_t start = cart::HeaderOffset + row * RowLength;
        QString hex;
        QString chars;
        for (std::size_t i = 0; i < RowLength; ++i) {
            const std::uint8_t byte = image[start + i];
            const bool lacked = start + i >= end;
            hex += (i ? QStringLiteral(" ") : QString()) +
                   (lacked ? QStringLiteral("--") : HexText(byte, 2));
            chars += lacked                        ? QLatin1Char(' ')
                     : byte >= 0x20 && byte < 0x7F ? QChar(char16_t(byte))
                                                   : QLatin1Char('.');
        }
        rows << HexText(unsigned(start), 4) + QStringLiteral("  ") + hex + QStringLiteral("  ") +
                    chars;
    }
    return rows.join(QLatin1Char('\n'));
}

// The cart offsets of a field's bytes that the view shows, as indexes from HeaderOffset.
template <typename Each> void ForEachFieldByte(cart::HeaderField field, Each each) {
    const std::size_t offset = cart::FieldOffset(field);
    for (std::size_t i = 0; i < cart::FieldLength(field); ++i) {
        if (offset + i >= cart::HeaderOffset && offset + i < cart::HeaderEnd) {
            each(offset + i - cart::HeaderOffset);
        }
    }
}

QColor Blend(const QColor& under, const QColor& over, double share) {
    return QColor::fromRgbF(float(under.redF() * (1 - share) + over.redF() * share),
                            float(under.greenF() * (1 - share) + over.greenF() * share),
                            float(under.blueF() * (1 - share) + over.blueF() * share));
}

// "$0104 to $0133, $0149": the runs of bytes that carry mark.
QString MarkedRuns(const HeaderBytesView::Marks& marks, std::uint8_t mark) {
    QStringList runs;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!(marks[i] & mark)) {
            continue;
        }
        std::size_t end = i;
        while (end + 1 < marks.size() && (marks[end + 1] & mark)) {
            ++end;
        }
        runs << (end == i ? OffsetText(cart::HeaderOffset + i)
                          : OffsetText(cart::HeaderOffset + i) + QStringLiteral(" to ") +
                                OffsetText(cart::HeaderOffset + end));
        i = end;
    }
    return runs.join(QStringLiteral(", "));
}

} // namespace

// The marks as formats of the text's layout: the text and the document stay as
// they are, and a copy takes none of them.
class HeaderByteMarks : public QSyntaxHighlighter {
  public:
    explicit HeaderByteMarks(QTextDocument* document) : QSyntaxHighlighter(document) {}

    void Show(const HeaderBytesView::Marks& marks, const QPalette& palette) {
        marks_ = marks;
        palette_ = palette;
        rehighlight();
    }
    const HeaderBytesView::Marks& Shown() const { return marks_; }

  protected:
    void highlightBlock(const QString&) override {
        const int block = currentBlock().blockNumber();
        if (block < 0 || std::size_t(block) >= RowCount) {
            return;
        }
        const std::uint8_t* row = marks_.data() + std::size_t(block) * RowLength;
        for (std::size_t i = 0; i < RowLength; ++i) {
            if (row[i]) {
                const QTextCharFormat format = Format(row[i]);
                setFormat(BytesColumn + int(i) * 3, 2, format);
                setFormat(CharsColumn + int(i), 1, format);
            }
            // The blank between two bytes carries the marks they share, so that a
            // field reads as one run, also where one of its bytes has changed.
            const std::uint8_t shared = i + 1 < RowLength ? row[i] & row[i + 1] : 0;
            if (shared) {
                setFormat(BytesColumn + int(i) * 3 + 2, 1, Format(shared));
            }
        }
    }

  private:
    QTextCharFormat Format(std::uint8_t mark) const {
        QTextCharFormat format;
        const QColor base = palette_.color(QPalette::Base);
        if (mark & HeaderBytesView::FindingMark) {
            format.setBackground(BootLogoView::WrongColour());
            format.setForeground(QColor(Qt::white));
        } else if (mark & HeaderBytesView::FieldMark) {
            format.setBackground(Blend(base, palette_.color(QPalette::Highlight), 0.3));
            format.setForeground(palette_.color(QPalette::Text));
        } else {
            format.setBackground(Blend(base, QColor(0xf0, 0xb0, 0x00), 0.35));
            format.setForeground(palette_.color(QPalette::Text));
        }
        format.setFontUnderline((mark & HeaderBytesView::FieldMark) != 0);
        format.setFontItalic((mark & HeaderBytesView::ChangedMark) != 0);
        format.setFontWeight(mark & HeaderBytesView::FindingMark ? QFont::Bold : QFont::Normal);
        return format;
    }

    HeaderBytesView::Marks marks_{};
    QPalette palette_;
};

HeaderBytesView::HeaderBytesView(QWidget* parent)
    : QPlainTextEdit(parent), marks_(new HeaderByteMarks(document())) {
    setReadOnly(true);
    // A keyboard user selects and copies as a mouse user does.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setFont(ByteFont());
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Never smaller than its five rows, so a scroll bar would only take their room:
    // one shown while the view is still small, before its layout, stays for good.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Header bytes"));
    ShowHeader({}, {}, {cart::Verdict::NoCart, {}});
}

void HeaderBytesView::ShowHeader(const cart::Image& now, const cart::Image& loaded,
                                 const cart::CartReport& report, std::uint64_t fileLength) {
    const bool cartLoaded = report.verdict != cart::Verdict::NoCart;
    const std::size_t fileEnd = std::min<std::uint64_t>(fileLength, cart::HeaderEnd);
    Marks marks{};
    for (std::size_t i = 0; cartLoaded && cart::HeaderOffset + i < fileEnd; ++i) {
        if (now[cart::HeaderOffset + i] != loaded[cart::HeaderOffset + i]) {
            marks[i] |= ChangedMark;
        }
    }
    for (const cart::Finding& finding : report.findings) {
        if (finding.severity == cart::Severity::Note || !finding.field) {
            continue;
        }
        ForEachFieldByte(*finding.field, [&](std::size_t i) {
            // Of the logo, only the bytes that draw wrong pixels.
            const std::size_t offset = cart::HeaderOffset + i;
            if (*finding.field != cart::HeaderField::Logo ||
                now[offset] != cart::ConsoleLogo[offset - cart::LogoOffset]) {
                marks[i] |= FindingMark;
            }
        });
    }
    shownMarks_ = marks;

    cartLoaded_ = cartLoaded;
    fileEnd_ = fileEnd < cart::HeaderEnd ? std::optional<std::size_t>(fileEnd) : std::nullopt;
    const QString text = cartLoaded ? HeaderText(now, fileEnd) : QString();
    if (text == toPlainText()) {
        UpdateMarks();
        return;
    }
    // Every text has the same length, so a selection keeps its place across an edit.
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    // The marks first: setting the text applies them at once.
    UpdateMarks();
    setPlainText(text);
    QTextCursor after(document());
    const int end = int(text.size());
    after.setPosition(std::min(anchor, end));
    after.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void HeaderBytesView::MarkField(std::optional<cart::HeaderField> field) {
    field_ = field;
    UpdateMarks();
}

QString HeaderBytesView::LegendText() {
    return QStringLiteral("Underlined: the field in focus. Italic: changed since the load. "
                          "Bold on red: named by a finding.");
}

QFont HeaderBytesView::ByteFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(FormFont().pixelSize());
    return font;
}

QSize HeaderBytesView::sizeHint() const {
    // The widest of the faces that the marks use, so that a marked row still fits.
    int width = 0;
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            QFont face = font();
            face.setBold(bold);
            face.setItalic(italic);
            width = std::max(
                width, QFontMetrics(face).horizontalAdvance(QString(RowWidth, QLatin1Char('0'))));
        }
    }
    const int margin = int(std::ceil(document()->documentMargin()));
    const int frame = frameWidth();
    // A character to spare, as each change of face within a row rounds its width
    // up; the view counts the last row shown only where a pixel is left below
    // its margin.
    return {width + fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * margin + 2 * frame,
            fontMetrics().lineSpacing() * int(RowCount) + 2 * margin + 1 + 2 * frame};
}

QMimeData* HeaderBytesView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

void HeaderBytesView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        UpdateMarks();
    }
}

void HeaderBytesView::UpdateMarks() {
    Marks marks = shownMarks_;
    if (field_ && cartLoaded_) {
        ForEachFieldByte(*field_, [&](std::size_t i) { marks[i] |= FieldMark; });
    }
    marks_->Show(marks, palette());
    DescribeMarks();
}

void HeaderBytesView::DescribeMarks() {
    if (!cartLoaded_) {
        setAccessibleDescription(QStringLiteral("No cart loaded."));
        return;
    }
    QString description = QStringLiteral("The %1 bytes from %2 to %3 in hex, %4 a row after "
                                         "their offset, then as characters.")
                              .arg(qulonglong(ByteCount))
                              .arg(OffsetText(cart::HeaderOffset), OffsetText(cart::HeaderEnd - 1))
                              .arg(qulonglong(RowLength));
    if (fileEnd_) {
        description += QStringLiteral(" The file ends before %1 and lacks the bytes from "
                                      "there, shown as --.")
                           .arg(OffsetText(*fileEnd_));
    }
    const Marks& marks = marks_->Shown();
    if (field_) {
        description +=
            QStringLiteral(" Field in focus: %1, %2.")
                .arg(QString::fromUtf8(cart::FieldName(*field_)), MarkedRuns(marks, FieldMark));
    }
    const QString changed = MarkedRuns(marks, ChangedMark);
    if (!changed.isEmpty()) {
        description += QStringLiteral(" Changed since the load: %1.").arg(changed);
    }
    const QString named = MarkedRuns(marks, FindingMark);
    if (!named.isEmpty()) {
        description += QStringLiteral(" Named by a finding: %1.").arg(named);
    }
    setAccessibleDescription(description);
}

} // namespace ui
