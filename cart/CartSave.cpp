// Saving a cart: the image and the source's rest written to the destination in
// the way that keeps what the destination has, or given back whole.

#include "CartFiles.h"

#include "CartError.h"
#include "CartPass.h"
#include "CheckValues.h"
#include "CopyOutput.h"
#include "FileOpen.h"
#include "Paths.h"
#include "SaveMethod.h"
#include "SaveSignals.h"
#include "TempFile.h"

#include <algorithm>

namespace cart {

namespace {

// The image in place of the source's first block, then the source's bytes after
// it, its holes kept; saved is left describing the file written. The source may
// not be the file that was loaded, or may have changed since: a checksum that is
// right for the cart as held is made right for the bytes written, before the
// file is in place. Where the copy may be stopped, a signal stops it between blocks.
void CopyPatched(CartState& saved, File& source, File& destination, const Progress& progress,
                 bool cancellable, bool overSource) {
    Image& image = saved.CartImage;
    const PassProgress told = ProgressOfPass(source, progress, cancellable);
    Block buffer;
    const std::size_t head = ReadHead(source, buffer);
    CopyOutput out(destination, overSource);
    out.Write(std::span(image.data(), head));
    const auto stopIfSignalled = [&] {
        if (cancellable) {
            SaveSignals::StopIfReceived();
        }
    };
    const RestOfFile rest = ReadRest(
        source, buffer, head, told,
        [&](std::span<const std::uint8_t> block) {
            stopIfSignalled();
            out.Write(block);
        },
        [&](std::uint64_t hole) {
            stopIfSignalled();
            out.Hole(hole);
        });
    out.Finish();

    const std::uint16_t stored = StoredCheckSum(image);
    const std::uint16_t written = FileCheckSum(image, rest.length, rest.sum);
    if (stored == GlobalCheckSum(image, saved.RestSum) && written != stored) {
        StoreCheckSum(image, written);
        // Only the checksum bytes that a short file has.
        if (head > CheckSumOffset) {
            destination.WriteAt(CheckSumOffset,
                                std::span(image.data() + CheckSumOffset,
                                          std::min(CheckSumLength, head - CheckSumOffset)));
        }
    }
    saved.RestSum = rest.sum;
    saved.FileLength = rest.length;
}

// Into a destination written in place, which can't be stopped part-way.
void CopyWholeFile(File& from, File& to, const Progress& progress) {
    const PassProgress told = ProgressOfPass(from, progress, false);
    Block buffer;
    CopyOutput out(to, false);
    ReadRest(
        from, buffer, 0, told, [&](std::span<const std::uint8_t> block) { out.Write(block); },
        [&](std::uint64_t hole) { out.Hole(hole); });
    out.Finish();
}

// Into a destination written in place, which can't be given back: no stopping
// part-way.
void WriteInPlace(CartState& saved, File& source, File& out, const Progress& progress,
                  bool overSource) {
    CopyPatched(saved, source, out, progress, false, overSource);
    // A write error that the disk reports late shows here.
    out.Sync();
    out.Close();
}

// Truncated first, then written.
void SaveInPlace(CartState& saved, File& source, const std::string& destination,
                 const Progress& progress) {
    File out = CreateForWriting(destination);
    WriteInPlace(saved, source, out, progress, false);
}

// Onto the file being read: no truncation, and each block read before it is
// written over, so that what is left unwritten is the cart's own.
void SaveOverSource(CartState& saved, File& source, const std::string& destination,
                    const Progress& progress) {
    File out = OpenForOverwriting(destination);
    if (!IsSameFile(out, source)) {
        throw CartError("'" + destination + "' was replaced while the cart was saved to it");
    }
    WriteInPlace(saved, source, out, progress, true);
}

// The patched cart is written beside target and renamed over it, so that a
// failure at any step leaves target as it was (or absent) and no temporary file.
// Without metadata, target is new and gets what a plain create gives it.
// False, with nothing written, where the new file can't keep what target has.
bool SaveBeside(CartState& saved, File& source, const std::string& target,
                const FileMetadata* metadata, bool ontoSource, const Progress& progress) {
    // A replacement is private until it has the old file's permissions.
    TempFile temp(target, metadata ? 0600 : 0666);
    File& out = temp.Output();
    if (metadata && !out.TakeOwnerAndAttributes(*metadata)) {
        out.Close();
        return false;
    }
    // Until the rename, the target is untouched: the copy may be stopped.
    CopyPatched(saved, source, out, progress, true, false);
    if (metadata) {
        // After the writes, which may take the set-id bits away.
        out.SetMode(metadata->mode);
        if ((out.Status().st_mode & 07777) != metadata->mode) {
            throw CartError(
                "'" + target +
                "' can't be replaced with all of its permissions, and is left as it was");
        }
    }
    out.Sync();
    // The last moment at which the target is still as it was.
    SaveSignals::StopIfReceived();
    if (!metadata) {
        temp.PlaceAt(target);
        return true;
    }
    if (temp.ReplaceAt(target)) {
        return true;
    }
    // A mount point: the new cart is copied into it, unless it is the cart
    // being read, which a write in place would have to read and write at once.
    if (ontoSource) {
        throw CartError("'" + target +
                        "' is a mount point, which the loaded cart can't be saved onto");
    }
    File written = OpenCartForReading(temp.Path());
    File mountPoint = CreateForWriting(target);
    CopyWholeFile(written, mountPoint, progress);
    mountPoint.Sync();
    mountPoint.Close();
    written.Close();
    return true;
}

// Saves in the method that the destination calls for.
void SaveByMethod(CartState& saved, File& source, const std::string& destination,
                  const Progress& progress) {
    RefuseUnprotectedLinks(destination);
    const bool ontoSource = IsSameFile(source, destination);
    switch (ChooseSaveMethod(destination, ontoSource)) {
    case SaveMethod::Create:
        SaveBeside(saved, source, destination, nullptr, false, progress);
        break;
    case SaveMethod::Replace: {
        // Beside what a link names, so that the link stays one.
        const std::string target = CanonicalPath(destination);
        const FileMetadata metadata = ReadMetadata(target);
        if (!SaveBeside(saved, source, target, &metadata, ontoSource, progress)) {
            // The OS would not let a new file have all that the old one has.
            if (ontoSource) {
                SaveOverSource(saved, source, target, progress);
            } else {
                SaveInPlace(saved, source, target, progress);
            }
        }
        break;
    }
    case SaveMethod::InPlace:
        SaveInPlace(saved, source, destination, progress);
        break;
    case SaveMethod::Overwrite:
        SaveOverSource(saved, source, destination, progress);
        break;
    }
    source.Close();
}

// The cart takes on what the save counted only once the save is done.
void SaveFrom(CartState& cart, File& source, const std::string& destination,
              const Progress& progress) {
    // A signal that would end the program now ends the save first (see SaveSignals).
    const SaveSignals signals;
    CartState saved = cart;
    SaveByMethod(saved, source, destination, progress);
    cart = saved;
}

} // namespace

void SaveCart(CartState& cart, CartFields& fields, const AskDestination& askDestination,
              const Progress& progress) {
    CalcValues(cart, fields);
    const std::string sourcePath = fields.Text(Field::CartFileName);
    if (sourcePath == Placeholder) {
        return;
    }
    // Opened, and its length taken, before the question, so that a source that
    // can't be read, or is longer than any cart, is told first.
    File source = OpenCart(sourcePath);
    const std::optional<std::string> destination = askDestination();
    if (!destination) {
        return;
    }
    SaveFrom(cart, source, *destination, progress);
    fields.SetText(Field::CheckSum, DecimalText(StoredCheckSum(cart.CartImage)));
}

void WriteCart(CartState& cart, const std::string& sourcePath, const std::string& destination,
               const Progress& progress) {
    File source = OpenCart(sourcePath);
    SaveFrom(cart, source, destination, progress);
}

} // namespace cart
