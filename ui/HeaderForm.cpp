// The header form's rows, their choices in the core's words, and each edit
// handed to the main window.

#include "HeaderForm.h"

#include "CodeChoice.h"
#include "HeaderCodes.h"
#include "Main.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <stdexcept>

namespace ui {
namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// "Mapper", "ROM size": the core's name of the field, as a caption begins.
QString Caption(cart::HeaderField field) {
    QString name = Text(std::string(cart::FieldName(field)));
    name[0] = name[0].toUpper();
    return name;
}

// "128 ($80)", "1234 ($04D2)": a number as the main window shows it, and its hex.
QString NumberText(unsigned value, int hexDigits) {
    return QStringLiteral("%1 ($%2)")
        .arg(value)
        .arg(QString::number(value, 16).toUpper().rightJustified(hexDigits, QLatin1Char('0')));
}

QByteArray BytesOf(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::vector<std::uint8_t> BytesOf(const QByteArray& bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A character a byte, each one that a code of letters may hold; nothing for a
// text of another length or with another character.
std::optional<std::vector<std::uint8_t>> LetterCodeBytes(const QString& text, qsizetype length) {
    if (text.size() != length || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() <= 0xFF && cart::IsLetterCodeCharacter(std::uint8_t(c.unicode()));
        })) {
        return std::nullopt;
    }
    return BytesOf(text.toLatin1());
}

} // namespace

HeaderForm::HeaderForm(TMainForm& mainForm, QWidget* parent)
    : QWidget(parent), mainForm_(mainForm) {
    using cart::HeaderField;
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // In header order, the boot logo above them all.
    Title = AddShown(HeaderField::Title, "Title");
    ManufacturerCode = new QLineEdit(this);
    ManufacturerCode->setObjectName(QStringLiteral("ManufacturerCode"));
    ManufacturerCode->setMaxLength(int(cart::ManufacturerCodeLength));
    AddRow(HeaderField::ManufacturerCode, ManufacturerCode);
    CartType = AddShown(HeaderField::CartType, "CartType");
    NewLicensee = new QComboBox(this);
    NewLicensee->setObjectName(QStringLiteral("NewLicensee"));
    NewLicensee->setEditable(true);
    NewLicensee->setInsertPolicy(QComboBox::NoInsert);
    // Its own completion would put a name in place of two letters as they are typed.
    NewLicensee->setCompleter(nullptr);
    for (const cart::NewLicenseeRow& row : cart::NewLicenseeRows()) {
        const std::span code(reinterpret_cast<const std::uint8_t*>(row.code.data()),
                             row.code.size());
        NewLicensee->addItem(Text(cart::NewLicenseeText(code)), BytesOf(code));
    }
    AddRow(HeaderField::NewLicensee, NewLicensee);
    SGBType = AddShown(HeaderField::SGBType, "SGBType");
    Mapper = AddChoice(HeaderField::Mapper, "Mapper");
    ROMSize = AddChoice(HeaderField::ROMSize, "ROMSize");
    RAMSize = AddChoice(HeaderField::RAMSize, "RAMSize");
    Destination = AddChoice(HeaderField::Destination, "Destination");
    OldLicensee = AddChoice(HeaderField::OldLicensee, "OldLicensee");
    Version = new QSpinBox(this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setRange(0, 255);
    // Written when confirmed, not at each key or step.
    Version->setKeyboardTracking(false);
    AddRow(HeaderField::Version, Version);
    Complement = AddShown(HeaderField::Complement, "Complement");
    CheckSum = AddShown(HeaderField::CheckSum, "CheckSum");

    connect(NewLicensee, &QComboBox::activated, this,
            [this](int index) { Choose(cart::HeaderField::NewLicensee, NewLicensee, index); });
    connect(NewLicensee->lineEdit(), &QLineEdit::editingFinished, this,
            &HeaderForm::ConfirmNewLicensee);
    connect(Version, &QSpinBox::editingFinished, this, &HeaderForm::ConfirmVersion);
    connect(ManufacturerCode, &QLineEdit::editingFinished, this,
            &HeaderForm::ConfirmManufacturerCode);
    ShowImage(image_, false);
}

QComboBox* HeaderForm::AddChoice(cart::HeaderField field, const char* name) {
    auto* choice = new QComboBox(this);
    choice->setObjectName(QString::fromLatin1(name));
    FillCodeChoice(*choice, field);
    // The old licensees' longest names would make the form as wide as they are.
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(26);
    connect(choice, &QComboBox::activated, this,
            [this, field, choice](int index) { Choose(field, choice, index); });
    AddRow(field, choice);
    return choice;
}

QLineEdit* HeaderForm::AddShown(cart::HeaderField field, const char* name) {
    auto* shown = new QLineEdit(this);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setReadOnly(true);
    shown->setAccessibleDescription(QStringLiteral("Edited in the main window"));
    AddRow(field, shown);
    return shown;
}

void HeaderForm::AddRow(cart::HeaderField field, QWidget* control) {
    auto* label = new QLabel(Caption(field) + QLatin1Char(':'), this);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    control->setAccessibleName(Caption(field));
    static_cast<QFormLayout*>(layout())->addRow(label, control);
    rows_.append({field, control});
}

void HeaderForm::ShowImage(const cart::Image& image, bool loaded) {
    using cart::HeaderField;
    image_ = image;
    for (const auto& [field, control] : rows_) {
        control->setEnabled(loaded);
    }
    const auto shown = [loaded](QLineEdit* edit, const QString& text) {
        edit->setText(loaded ? text : QString());
        edit->setCursorPosition(0);
    };
    shown(Title, Text(cart::TitleText(image)));
    shown(CartType, NumberText(cart::FieldByte(image, HeaderField::CartType), 2));
    shown(SGBType, NumberText(cart::FieldByte(image, HeaderField::SGBType), 2));
    shown(Complement, NumberText(cart::FieldByte(image, HeaderField::Complement), 2));
    shown(CheckSum, NumberText(cart::StoredCheckSum(image), 4));

    const std::pair<HeaderField, QComboBox*> choices[] = {{HeaderField::Mapper, Mapper},
                                                          {HeaderField::ROMSize, ROMSize},
                                                          {HeaderField::RAMSize, RAMSize},
                                                          {HeaderField::Destination, Destination},
                                                          {HeaderField::OldLicensee, OldLicensee}};
    for (const auto& [field, choice] : choices) {
        ShowCode(*choice, field, cart::FieldByte(image, field));
    }
    ShowNewLicensee(cart::FieldBytes(image, HeaderField::NewLicensee));
    Version->setValue(cart::FieldByte(image, HeaderField::Version));

    // A longer title owns the code's bytes.
    const std::optional<cart::ManufacturerCodeBytes> code = cart::HeldManufacturerCode(image);
    const bool room = cart::HasRoomForManufacturerCode(image);
    ManufacturerCode->setText(code ? Text(cart::ManufacturerCodeText(*code)) : QString());
    ManufacturerCode->setReadOnly(!room);
    ManufacturerCode->setPlaceholderText(room || !loaded ? QString()
                                                         : QStringLiteral("in the title"));
    ManufacturerCode->setAccessibleDescription(
        room ? QStringLiteral("Four capitals or digits; none to clear it")
             : QStringLiteral("The title takes these bytes"));
}

void HeaderForm::ShowNewLicensee(std::span<const std::uint8_t> code) {
    const QByteArray bytes = BytesOf(code);
    const int last = NewLicensee->count() - 1;
    if (NewLicensee->itemData(last, OutsideTableRole).toBool()) {
        NewLicensee->removeItem(last);
    }
    int index = NewLicensee->findData(bytes);
    if (index < 0) {
        NewLicensee->addItem(Text(cart::NewLicenseeText(code)), bytes);
        index = NewLicensee->count() - 1;
        NewLicensee->setItemData(index, true, OutsideTableRole);
    }
    NewLicensee->setCurrentIndex(index);
    NewLicensee->setEditText(NewLicensee->itemText(index));
    NewLicensee->lineEdit()->setCursorPosition(0);
}

std::optional<cart::HeaderField> HeaderForm::FieldOf(const QWidget* control) const {
    for (const auto& [field, row] : rows_) {
        if (control && (control == row || row->isAncestorOf(control))) {
            return field;
        }
    }
    return std::nullopt;
}

QList<QWidget*> HeaderForm::Controls() const {
    QList<QWidget*> controls;
    for (const auto& row : rows_) {
        controls.append(row.second);
    }
    return controls;
}

void HeaderForm::Choose(cart::HeaderField field, QComboBox* choice, int index) {
    const QVariant data = choice->itemData(index);
    const std::vector<std::uint8_t> bytes =
        data.typeId() == QMetaType::QByteArray
            ? BytesOf(data.toByteArray())
            : std::vector<std::uint8_t>{static_cast<std::uint8_t>(data.toInt())};
    const std::span<const std::uint8_t> stored = cart::FieldBytes(image_, field);
    if (!std::equal(stored.begin(), stored.end(), bytes.begin(), bytes.end())) {
        mainForm_.SetHeaderField(field, [&bytes] { return bytes; });
    }
}

void HeaderForm::ConfirmNewLicensee() {
    const QString text = NewLicensee->currentText();
    const int index = NewLicensee->findText(text, Qt::MatchFixedString);
    if (index >= 0) {
        Choose(cart::HeaderField::NewLicensee, NewLicensee, index);
        return;
    }
    const std::optional<std::vector<std::uint8_t>> bytes =
        LetterCodeBytes(text, qsizetype(cart::NewLicenseeLength));
    const std::span<const std::uint8_t> stored =
        cart::FieldBytes(image_, cart::HeaderField::NewLicensee);
    if (bytes && std::equal(stored.begin(), stored.end(), bytes->begin(), bytes->end())) {
        // Typed as it stands: shown again by its name.
        ShowNewLicensee(stored);
        return;
    }
    mainForm_.SetHeaderField(cart::HeaderField::NewLicensee, [&bytes] {
        if (!bytes) {
            throw std::invalid_argument(
                "A new licensee is two characters, or a name from the list.");
        }
        return *bytes;
    });
}

void HeaderForm::ConfirmVersion() {
    const auto version = static_cast<std::uint8_t>(Version->value());
    if (version != cart::FieldByte(image_, cart::HeaderField::Version)) {
        mainForm_.SetHeaderField(cart::HeaderField::Version,
                                 [version] { return std::vector<std::uint8_t>{version}; });
    }
}

void HeaderForm::ConfirmManufacturerCode() {
    if (ManufacturerCode->isReadOnly()) {
        return;
    }
    const QString text = ManufacturerCode->text().toUpper();
    const std::optional<cart::ManufacturerCodeBytes> held = cart::HeldManufacturerCode(image_);
    if (text == (held ? Text(cart::ManufacturerCodeText(*held)) : QString())) {
        return;
    }
    mainForm_.SetHeaderField(cart::HeaderField::ManufacturerCode, [&text] {
        // Four capitals or digits, as the core tells a code from a title's
        // letters: any other four bytes would be taken for the title's at the
        // next write of the title, and lost.
        const bool code = text.size() == qsizetype(cart::ManufacturerCodeLength) &&
                          std::all_of(text.begin(), text.end(), [](QChar c) {
                              return c.unicode() <= 0xFF &&
                                     cart::IsManufacturerCodeCharacter(std::uint8_t(c.unicode()));
                          });
        if (!text.isEmpty() && !code) {
            throw std::invalid_argument(
                "A manufacturer code is four capitals or digits, or none to clear it.");
        }
        return text.isEmpty() ? std::vector<std::uint8_t>(cart::ManufacturerCodeLength, 0)
                              : BytesOf(text.toLatin1());
    });
}

} // namespace ui
