// A header code's table as a list to choose from, and the code it shows.

#include "CodeChoice.h"

#include "HeaderCodes.h"

#include <QComboBox>

#include <span>
#include <string>
#include <utility>

namespace ui {

namespace {

// The codes of a byte field's table, each with the core's text of it.
template <typename Row>
QList<std::pair<int, QString>> Choices(std::span<const Row> rows,
                                       std::string (*text)(std::uint8_t)) {
    QList<std::pair<int, QString>> choices;
    for (const Row& row : rows) {
        choices.append({row.code, QString::fromStdString(text(row.code))});
    }
    return choices;
}

std::string (*CodeText(cart::HeaderField field))(std::uint8_t) {
    switch (field) {
    case cart::HeaderField::Mapper:
        return cart::MapperText;
    case cart::HeaderField::ROMSize:
        return cart::ROMSizeText;
    case cart::HeaderField::RAMSize:
        return cart::RAMSizeText;
    case cart::HeaderField::Destination:
        return cart::DestinationText;
    default:
        return cart::OldLicenseeText;
    }
}

QList<std::pair<int, QString>> ChoicesOf(cart::HeaderField field) {
    switch (field) {
    case cart::HeaderField::Mapper:
        return Choices(cart::MapperRows(), cart::MapperText);
    case cart::HeaderField::ROMSize:
        return Choices(cart::ROMSizeRows(), cart::ROMSizeText);
    case cart::HeaderField::RAMSize:
        return Choices(cart::RAMSizeRows(), cart::RAMSizeText);
    case cart::HeaderField::Destination:
        return Choices(cart::DestinationRows(), cart::DestinationText);
    default:
        return Choices(cart::OldLicenseeRows(), cart::OldLicenseeText);
    }
}

} // namespace

void FillCodeChoice(QComboBox& choice, cart::HeaderField field) {
    for (const auto& [code, text] : ChoicesOf(field)) {
        choice.addItem(text, code);
    }
}

void ShowCode(QComboBox& choice, cart::HeaderField field, std::uint8_t code) {
    const int last = choice.count() - 1;
    const bool outsideShown = choice.itemData(last, OutsideTableRole).toBool();
    const int index = choice.findData(int(code));
    if (index >= 0 && !(outsideShown && index == last)) {
        if (outsideShown) {
            choice.removeItem(last);
        }
        choice.setCurrentIndex(index);
        return;
    }
    // A code outside the table, shown as the core shows it, an item of its own.
    const QString text = QString::fromStdString(CodeText(field)(code));
    if (outsideShown) {
        choice.setItemText(last, text);
        choice.setItemData(last, int(code));
    } else {
        choice.addItem(text, int(code));
        choice.setItemData(choice.count() - 1, true, OutsideTableRole);
    }
    choice.setCurrentIndex(choice.count() - 1);
}

} // namespace ui
