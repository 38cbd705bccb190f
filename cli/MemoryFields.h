#pragma once

#include "CartFields.h"

#include <array>
#include <string>

// The six fields of a load without a window, held as plain strings.
class MemoryFields : public cart::CartFields {
  public:
    std::string Text(cart::Field field) const override;
    void SetText(cart::Field field, const std::string& text) override;

  private:
    static constexpr std::size_t FieldCount = 6;
    std::array<std::string, FieldCount> texts_{
        std::string(cart::Placeholder), std::string(cart::Placeholder),
        std::string(cart::Placeholder), std::string(cart::Placeholder),
        std::string(cart::Placeholder), std::string(cart::Placeholder)};
};
