#pragma once

// The header's own bytes, 0x100 to 0x14F, in hex as the console reads them,
// with the bytes of the field in focus, the bytes changed since the load and
// the bytes that a finding names marked.

#include "CartImage.h"
#include "CartReport.h"

#include <QPlainTextEdit>

#include <array>
#include <cstdint>
#include <optional>

namespace ui {

class HeaderByteMarks;

// Read-only and selectable; what is copied is the text shown. Five rows of
// "0100  CE ED 66 ...  ..ff....": the row's offset, 16 bytes in hex, then the
// same bytes as characters, printable ASCII as itself and '.' otherwise.
//
// Each mark has a cue besides its colour, so that they tell apart in any
// palette: the field in focus is underlined on a tint of the palette's
// highlight, a changed byte is italic on an amber tint, and a byte that a
// finding names is bold, white on the boot logo's red for wrong pixels.
class HeaderBytesView : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit HeaderBytesView(QWidget* parent = nullptr);

    // Shows the bytes of now, marking those that differ from loaded and those
    // that the report's findings that stop the cart or warn name; nothing while
    // the report says no cart is loaded. A file of fileLength bytes that ends
    // inside the header lacks the rest, shown as "--" and never marked changed.
    void ShowHeader(const cart::Image& now, const cart::Image& loaded,
                    const cart::CartReport& report, std::uint64_t fileLength = cart::HeaderEnd);
    // Marks the bytes of field, or none.
    void MarkField(std::optional<cart::HeaderField> field);

    // What the marks mean, for a label beside the view.
    static QString LegendText();
    // The fixed-pitch font of the bytes, at the form font's size.
    static QFont ByteFont();

    // All five rows, with no scroll bar.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The header's bytes, and the marks a byte may carry, any together.
    static constexpr std::size_t ByteCount = cart::HeaderEnd - cart::HeaderOffset;
    enum Mark : std::uint8_t { FieldMark = 1, ChangedMark = 2, FindingMark = 4 };
    using Marks = std::array<std::uint8_t, ByteCount>;

  protected:
    // Plain text only: the marks are the view's, not the bytes'.
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateMarks();
    void DescribeMarks();

    bool cartLoaded_ = false;
    // Where the file ends, where that is inside the header.
    std::optional<std::size_t> fileEnd_;
    std::optional<cart::HeaderField> field_;
    // Every byte's marks but the field's, as the last ShowHeader found them.
    Marks shownMarks_{};
    HeaderByteMarks* marks_;
};

} // namespace ui
