#pragma once

// The header's own bytes, 0x100 to 0x14F, in hex as the console reads them,
// with the bytes of the field in focus, the bytes changed since the load and
// the bytes that a finding names marked.

#include "CartImage.h"
#include "CartReport.h"

#include <QPlainTextEdit>

#include <optional>

namespace ui {

// Read-only and selectable; what is copied is the text shown.
class HeaderBytesView : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit HeaderBytesView(QWidget* parent = nullptr);

    // Shows the bytes of now, marking those that differ from loaded and those
    // that the report's findings name.
    void ShowHeader(const cart::Image& now, const cart::Image& loaded,
                    const cart::CartReport& report);
    // Marks the bytes of field, or none.
    void MarkField(std::optional<cart::HeaderField> field);
};

} // namespace ui
