// Loading a cart: read in one pass for callers without fields, or made the
// window's cart, with the sum of what follows its first block.

#include "CartLoad.h"
#include "CartFiles.h"

#include "CartError.h"
#include "CartPass.h"

namespace cart {

namespace {

// One pass over the file named in CartFileName: the sum after the first block,
// and the length of the whole.
RestOfFile ReadNamedRest(const CartFields& fields, const Progress& progress = {}) {
    const std::string path = fields.Text(Field::CartFileName);
    if (path == Placeholder) {
        return {};
    }
    File file = OpenCart(path);
    const PassProgress told = ProgressOfPass(file, progress, true);
    Block buffer;
    // The first block is the image's and is summed with it.
    const std::size_t head = ReadHead(file, buffer);
    const RestOfFile rest = ReadRest(file, buffer, head, told);
    file.Close();
    return rest;
}

} // namespace

CartState ReadOpenCart(File& file, const Progress& progress) {
    const PassProgress told = ProgressOfPass(file, progress, true);
    // Filled where it will be returned: a check of thousands of carts copies no image.
    CartState read;
    read.CartLoaded = true;
    const std::size_t head = ReadHead(file, read.CartImage);
    read.LoadedCode = HeldManufacturerCode(read.CartImage);
    // The rest moves through one block; only its sum is kept.
    Block block;
    const RestOfFile rest = ReadRest(file, block, head, told);
    read.RestSum = rest.sum;
    read.FileLength = rest.length;
    return read;
}

CartState ReadCart(const std::string& path, const Progress& progress) {
    File file = OpenCart(path);
    CartState read = ReadOpenCart(file, progress);
    file.Close();
    return read;
}

CartState ReadCartAt(int folderFd, const std::string& name, const Progress& progress) {
    File file = OpenCartAt(folderFd, name);
    CartState read = ReadOpenCart(file, progress);
    file.Close();
    return read;
}

void LoadValues(CartState& cart, CartFields& fields, const std::string& path,
                const Progress& progress) {
    // A stopped load, unlike a failed one, leaves no trace: the cart and the
    // file name are given back as they were.
    const CartState previous = cart;
    const std::string previousPath = fields.Text(Field::CartFileName);
    fields.SetText(Field::CartFileName, path);

    // Read aside, so that a failed read keeps the previous cart whole; zero-filled,
    // so that a short file keeps no bytes of it.
    Image image{};
    File file = OpenCart(path);
    ReadHead(file, image);
    file.Close();
    cart.CartImage = image;
    cart.CartLoaded = true;
    cart.LoadedCode = HeldManufacturerCode(image);

    // The sum and the length describe the same pass, so they change together.
    RestOfFile rest;
    try {
        rest = ReadNamedRest(fields, progress);
    } catch (const CartCancelled&) {
        cart = previous;
        fields.SetText(Field::CartFileName, previousPath);
        throw;
    }
    cart.RestSum = rest.sum;
    cart.FileLength = rest.length;
    // A pad planned before is the previous cart's, as are the sum and length it made.
    cart.Pad.reset();

    fields.SetText(Field::CartName, TitleText(image));
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(image)));
    fields.SetText(Field::CartType, DecimalText(image[CartTypeOffset]));
    fields.SetText(Field::SGBType, DecimalText(image[SGBTypeOffset]));
    fields.SetText(Field::Complement, DecimalText(image[ComplementOffset]));
}

std::uint16_t GetCheckSum(const CartFields& fields) {
    return ReadNamedRest(fields).sum;
}

} // namespace cart
