#pragma once

// The header window's form: every header field beside the boot logo, a label
// and a control a row in header order, edited through the main window.

#include "CartImage.h"

#include <QWidget>

#include <optional>
#include <span>
#include <utility>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace ui {

class TMainForm;

// The fields that the main window edits (the title, the two type bytes and the
// check values) are shown read-only and in step; the others are edited here, each
// change confirmed (a choice made, Enter, or the focus leaving) written through
// the main window, whose "Calc" follows.
class HeaderForm : public QWidget {
    Q_OBJECT

  public:
    HeaderForm(TMainForm& mainForm, QWidget* parent);

    // Shows the fields of image; while no cart is loaded, none is edited.
    void ShowImage(const cart::Image& image, bool loaded);
    // The field that control (or the control it is part of) shows, if any.
    std::optional<cart::HeaderField> FieldOf(const QWidget* control) const;
    // The fields' controls in header order, for the window's tab order.
    QList<QWidget*> Controls() const;

  private:
    QComboBox* AddChoice(cart::HeaderField field, const char* name);
    QLineEdit* AddShown(cart::HeaderField field, const char* name);
    void AddRow(cart::HeaderField field, QWidget* control);
    void ShowNewLicensee(std::span<const std::uint8_t> code);
    void Choose(cart::HeaderField field, QComboBox* choice, int index);
    void ConfirmNewLicensee();
    void ConfirmVersion();
    void ConfirmManufacturerCode();

    TMainForm& mainForm_;
    cart::Image image_{};
    QList<std::pair<cart::HeaderField, QWidget*>> rows_;

    QLineEdit* Title;
    QLineEdit* ManufacturerCode;
    QLineEdit* CartType;
    QComboBox* NewLicensee;
    QLineEdit* SGBType;
    QComboBox* Mapper;
    QComboBox* ROMSize;
    QComboBox* RAMSize;
    QComboBox* Destination;
    QComboBox* OldLicensee;
    QSpinBox* Version;
    QLineEdit* Complement;
    QLineEdit* CheckSum;
};

} // namespace ui
