#pragma once

// Loading and saving the cart that the window holds, through its fields.

#include "CartFields.h"
#include "CartImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cart {

// Told, between blocks, how many of a load's or save's total bytes are done, and
// whether the work may still be stopped there: raising CartCancelled from it
// stops a load, keeping the previous cart, or a save whose destination is still
// untouched, keeping it as it was and no temporary file. A save that writes
// into the destination itself can't be given back, and is never cancellable.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total, bool cancellable)>;

// Makes the cart at path the current one and shows its header as stored.
void LoadValues(CartState& cart, CartFields& fields, const std::string& path,
                const Progress& progress = {});

// Sum of the bytes after the first block of the file named in CartFileName.
std::uint16_t GetCheckSum(const CartFields& fields);

// Asks the user where to save: a path, or nothing when cancelled.
using AskDestination = std::function<std::optional<std::string>()>;

// Computes the check values, then writes the image followed by the tail of the
// file named in CartFileName to the destination that askDestination gives. The
// checksum written is that of the bytes written, also where that tail is not the
// one loaded; once saved, cart and the CheckSum field describe the file saved.
void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination,
              const Progress& progress = {});

// Writes the image as it stands, then the bytes of the file at sourcePath after
// its first block, to destination, in the ways and by the rules of SaveCart: a
// checksum right for cart is written right for the bytes written, a wrong one as
// it stands.
void WriteCart(CartState& cart, const std::string& sourcePath, const std::string& destination,
               const Progress& progress = {});

// Reads the cart at sourcePath, lets edit change it (and store its check
// values), and saves it from that same open file to destination by the rules
// of SaveCart; gives the cart as saved. The cart, and a destination that is
// another file, are locked from their opening until the new cart is in place,
// so that saves of one cart at once each build on the one before: where
// another save replaced the cart meanwhile, the new cart is read and edit
// called again. A failure before the first edit is the cart's, later ones
// are the destination's.
CartState PatchCart(const std::string& sourcePath, const std::string& destination,
                    const std::function<void(CartState&)>& edit, const Progress& progress = {});

// Whether a save to path writes the process's own standard output: "-", or a
// path to the file that descriptor 1 has open (/dev/stdout, /dev/fd/1). Such a
// save writes there directly, where it stands.
bool IsStandardOutput(const std::string& path);

} // namespace cart
