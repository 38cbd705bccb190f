#pragma once

// The window's six edit fields, as the core reads and writes them.

#include <string>
#include <string_view>

namespace cart {

enum class Field { CartFileName, CartName, CartType, SGBType, CheckSum, Complement };

// Shown in every field at start. In CartFileName it means no cart is loaded, in
// CartType that the type fields hold no values. Compared on the whole text.
inline constexpr std::string_view Placeholder = "?";

// The six edit fields: the only store of the title, the type values and the
// cart's path between two actions.
class CartFields {
  public:
    virtual std::string Text(Field field) const = 0;
    virtual void SetText(Field field, const std::string& text) = 0;

  protected:
    ~CartFields() = default;
};

} // namespace cart
