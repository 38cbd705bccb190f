#pragma once

// A list of the rows of a header code's table (the mapper, the ROM and RAM
// sizes, the destination, the old licensee), each as the core names it, and
// the code that it shows.

#include "CartImage.h"

#include <Qt>

#include <cstdint>

class QComboBox;

namespace ui {

// Marks the one item of a choice that shows a code its table lacks.
inline constexpr int OutsideTableRole = Qt::UserRole + 1;

// Fills choice with the rows of field's table, each item's data its code.
void FillCodeChoice(QComboBox& choice, cart::HeaderField field);

// Shows code in choice: its row, or, for a code outside the table, an item of
// its own as the core shows it ("unknown ($42)"), which goes once another
// code is shown.
void ShowCode(QComboBox& choice, cart::HeaderField field, std::uint8_t code);

} // namespace ui
