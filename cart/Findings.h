#pragma once

// The report's findings, one function a check, and the mends that they offer.

#include "CartReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cart {

// On what each field holds, one each (FieldFindings.cpp).
Finding LengthFinding(std::uint64_t length);
Finding LogoFinding(const Image& image);
Finding ComplementFinding(const Image& image);
Finding CheckSumFinding(const CartState& cart);
Finding SGBFinding(const Image& image);
Finding ROMSizeFinding(const CartState& cart);
Finding CartTypeFinding(const Image& image);
Finding MapperFinding(const Image& image);
Finding RAMSizeFinding(const Image& image);
Finding DestinationFinding(const Image& image);
Finding OldLicenseeFinding(const Image& image);
Finding VersionFinding(const Image& image);
// Where the cart holds a manufacturer code.
std::optional<Finding> ManufacturerCodeFinding(const Image& image);
// On a title written over the manufacturer code that the cart was loaded with.
std::optional<Finding> TitleFinding(const CartState& cart);

// The new licensee: read where the old licensee is $33, else where it is set
// and so ignored (CodeChecks.cpp).
std::optional<Finding> NewLicenseeFinding(const Image& image);
// On codes that disagree with each other, only where they do (CodeChecks.cpp).
std::optional<Finding> ROMReachFinding(const Image& image);
std::optional<Finding> RAMFitFinding(const Image& image);

// The mends (CartMends.cpp).
Mend LogoMend();
Mend CheckValuesMend();
// "Set the RAM size to none ($00)"
Mend SetFieldMend(HeaderField field, std::uint8_t value, const std::string& valueText);
// A file longer or shorter than its ROM size code says.
std::vector<Mend> ROMSizeMends(std::uint64_t fileLength, std::uint64_t declared);
// SGB functions asked for without old licensee $33.
std::vector<Mend> SGBMends(const Image& image);

} // namespace cart
