// The header's bytes in hex: the rows, their offsets and the marks.

#include "HeaderBytesView.h"

namespace ui {

HeaderBytesView::HeaderBytesView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
}

void HeaderBytesView::ShowHeader(const cart::Image&, const cart::Image&,
                                 const cart::CartReport&) {}

void HeaderBytesView::MarkField(std::optional<cart::HeaderField>) {}

} // namespace ui
