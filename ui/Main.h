#pragma once

// The main window, the cart editor: six fields over the current cart and the
// buttons that load, calculate and save it.

#include "CartFields.h"
#include "CartImage.h"
#include "CartMends.h"
#include "CartReport.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QFileDialog;
class QLineEdit;
class QPushButton;

namespace ui {

class CheckLight;
class CircuitBoard;
// A row of the one table of the six fields, kept in MainLayout.cpp.
struct FieldRow;

class TMainForm : public QWidget, public cart::CartFields {
    Q_OBJECT

  public:
    // Asks the user for a path through one of the window's file dialogs.
    using PathQuestion = std::function<std::optional<QString>(QFileDialog& dialog)>;
    // Tells the user that an action failed, and the OS's error code when a file
    // call failed (0 otherwise).
    using FailureBox = std::function<void(const QString& message, int errorCode)>;

    static std::optional<QString> ExecFileDialog(QFileDialog& dialog);

    explicit TMainForm(FailureBox showFailure, PathQuestion askPath = ExecFileDialog);

    std::string Text(cart::Field field) const override;
    void SetText(cart::Field field, const std::string& text) override;

    // Loads the cart at path as if it had been chosen in the open dialog, a
    // relative path from the current folder; a failure shows its box.
    void OpenCart(const QString& path);

    // The header window's edits, each run as a handler and followed by what
    // "Calc" runs. bytes gives the field's new bytes, as many as it holds, or
    // fails with the message that the failure box shows.
    void SetHeaderField(cart::HeaderField field,
                        const std::function<std::vector<std::uint8_t>()>& bytes);
    void ApplyMend(const cart::Mend& mend);
    // What it did and what it left; nothing where no handler could run.
    cart::MendSummary MendAll();

    // The first block of the file as last loaded or saved, for telling what
    // the edits since have changed.
    const cart::Image& LoadedImage() const { return loadedImage_; }

  signals:
    void InfoRequested();
    void ReportRequested();
    // After every action, with the cart as it stands and its report.
    void CartChecked(const cart::CartState& cart, const cart::CartReport& report);

  private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void LoadCart(const QString& path);
    // Where a handler is entered from the event loop: its failure ends here.
    void RunHandler(const std::function<void()>& handler);
    // Runs change on the cart as a handler, then what "Calc" runs.
    void ChangeThenCalc(const std::function<void()>& change);
    // The fields' edits, names, places and captions, in the order they are made.
    static std::span<const FieldRow> FieldRows();
    QLineEdit* EditFor(cart::Field field) const;

    FailureBox showFailure_;
    PathQuestion askPath_;
    cart::CartState cart_;
    cart::Image loadedImage_{};
    bool handlerRunning_ = false;

    CircuitBoard* Image1;
    QPushButton* Button1;
    QPushButton* Button2;
    QLineEdit* CartName;
    QLineEdit* CartFileName;
    QLineEdit* CheckSum;
    QPushButton* Button3;
    QLineEdit* CartType;
    QLineEdit* SGBType;
    QLineEdit* Complement;
    QPushButton* Button4;
    CheckLight* Light;
    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Takes a drag of one local file and loads it when dropped; refuses any other.
    void TakeDrop(QDropEvent* event);
};

} // namespace ui
