/*
 * Each field's text sits at its enumerator's index; at() throws beyond the array.
 */
#include "MemoryFields.h"

std::string MemoryFields::Text(cart::Field field) const {
    return texts_.at(static_cast<std::size_t>(field));
}

void MemoryFields::SetText(cart::Field field, const std::string& text) {
    texts_.at(static_cast<std::size_t>(field)) = text;
}
