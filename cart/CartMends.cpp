// The mends that findings offer, applying one, and applying every sound one.

#include "CartMends.h"

#include "BootLogo.h"
#include "CartPadding.h"
#include "CheckValues.h"
#include "Findings.h"
#include "HeaderCodes.h"
#include "NumberText.h"

#include <algorithm>

namespace cart {

namespace {

// The sizes that a file can be mended to: 32 KiB shifted left by the code. The
// codes past them are known only from unofficial docs.
constexpr std::uint8_t LargestROMSizeCode = 0x08;

const ROMSizeRow* ROMSizeOfLength(std::uint64_t length) {
    for (const ROMSizeRow& row : ROMSizeRows()) {
        if (row.code <= LargestROMSizeCode && row.Bytes() == length) {
            return &row;
        }
    }
    return nullptr;
}

Mend SetROMSizeMend(const ROMSizeRow& size) {
    return SetFieldMend(HeaderField::ROMSize, size.code, ROMSizeText(size.code));
}

// Pads the file, and where `size` is given sets the code that says its new length.
Mend PadMend(std::uint64_t length, const ROMSizeRow* size) {
    Mend mend{MendKind::PadFile, "Pad the file to " + SizeText(length) + " bytes"};
    mend.padTo = length;
    if (size) {
        mend.text += " and set the ROM size to " + ROMSizeText(size->code);
        mend.values = {{HeaderField::ROMSize, {size->code}}};
    }
    return mend;
}

const char* const ChoiceLeft = "two mends, for the user to pick";
// Padding fills the place of missing banks, which a wrong code may as well
// explain: the user knows which.
const char* const MissingBanksLeft = "banks are missing, which padding only fills";

} // namespace

Mend LogoMend() {
    return {MendKind::WriteLogo, "Write the console's boot logo into the cart"};
}

Mend CheckValuesMend() {
    return {MendKind::StoreCheckValues, "Store the computed complement and checksum"};
}

Mend SetFieldMend(HeaderField field, std::uint8_t value, const std::string& valueText) {
    return {MendKind::StoreFields,
            "Set the " + std::string(FieldName(field)) + " to " + valueText,
            {{field, {value}}}};
}

std::vector<Mend> ROMSizeMends(std::uint64_t fileLength, std::uint64_t declared) {
    if (fileLength > declared) {
        // A longer file keeps its bytes: the code is raised to hold them all.
        const std::optional<std::uint8_t> code = ROMSizeCodeToHold(fileLength);
        if (!code) {
            return {};
        }
        const ROMSizeRow* size = FindROMSize(*code);
        if (size->Bytes() == fileLength) {
            return {SetROMSizeMend(*size)};
        }
        return {PadMend(size->Bytes(), size)};
    }
    // A shorter one may lack banks, or have a code too large: either can be right.
    std::vector<Mend> mends = {PadMend(declared, nullptr)};
    if (const ROMSizeRow* size = ROMSizeOfLength(fileLength)) {
        mends.push_back(SetROMSizeMend(*size));
    }
    return mends;
}

std::vector<Mend> SGBMends(const Image& image) {
    // The new licensee that says what the old code said, in its two hex digits:
    // a Color Game Boy picks an old cart's colours from it.
    const std::string old = HexText(FieldByte(image, HeaderField::OldLicensee), 2).substr(1);
    const std::vector<std::uint8_t> code(old.begin(), old.end());
    Mend licensee{MendKind::StoreFields,
                  "Set the old licensee to " + HexText(SGBLicensee, 2) +
                      " and the new licensee to " + NewLicenseeText(code),
                  {{HeaderField::OldLicensee, {SGBLicensee}}, {HeaderField::NewLicensee, code}}};
    return {std::move(licensee), SetFieldMend(HeaderField::SGBType, 0, ByteText(0))};
}

void ApplyMend(CartState& cart, const Mend& mend) {
    switch (mend.kind) {
    case MendKind::PadFile:
        PadCart(cart, mend.padTo);
        for (const FieldValue& value : mend.values) {
            StoreField(cart.CartImage, value.field, value.bytes);
        }
        break;
    case MendKind::WriteLogo:
        MendLogo(cart.CartImage);
        break;
    case MendKind::StoreFields:
        for (const FieldValue& value : mend.values) {
            StoreField(cart.CartImage, value.field, value.bytes);
        }
        break;
    case MendKind::StoreCheckValues:
        break;
    }
    StoreCheckValues(cart);
}

MendSummary MendAll(CartState& cart) {
    MendSummary summary;
    for (Finding& finding : CheckCart(cart).findings) {
        if (finding.mends.size() > 1) {
            summary.left.push_back({std::move(finding), ChoiceLeft});
            continue;
        }
        if (finding.mends.empty()) {
            continue;
        }
        const Mend& mend = finding.mends.front();
        if (mend.kind == MendKind::PadFile && mend.values.empty()) {
            summary.left.push_back({std::move(finding), MissingBanksLeft});
            continue;
        }
        if (std::find(summary.done.begin(), summary.done.end(), mend) != summary.done.end()) {
            continue;
        }
        ApplyMend(cart, mend);
        summary.done.push_back(mend);
    }
    return summary;
}

} // namespace cart
