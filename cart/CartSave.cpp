// Saving a cart: the image and the source's rest written to the destination in
// the way that keeps what the destination has, or given back whole.

#include "CartSave.h"

#include "CartError.h"
#include "CartPass.h"
#include "CheckValues.h"
#include "CopyOutput.h"
#include "CopyPadding.h"
#include "FileOpen.h"
#include "IoError.h"
#include "SaveMethod.h"
#include "SaveSignals.h"
#include "TempFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace cart {

namespace {

// How far a pass over source goes: to its end, or past it to a pending pad's.
PassProgress ProgressOfSave(const CartState& saved, File& source, const Progress& progress,
                            bool cancellable) {
    PassProgress told = ProgressOfPass(source, progress, cancellable);
    if (saved.Pad && progress) {
        told.total = std::max(told.total, saved.FileLength);
    }
    return told;
}

// The bytes that a save writes after the image: the source's rest, then any
// pending pad. A file that grew past the pad's end since the pad was planned
// is written as it is: a pad never shortens.
RestOfFile CopyRest(const CartState& saved, File& source, Block& buffer, std::size_t head,
                    CopyOutput& out, const PassProgress& told,
                    const std::function<void()>& stopIfSignalled) {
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
    if (saved.Pad && rest.length < saved.FileLength) {
        WritePadding(saved, out, rest.length, told, stopIfSignalled);
    }
    out.Finish();
    return PaddedRest(saved, rest);
}

// The checksum of the bytes written, where the one stored was right for the
// cart as held: the source may not be the file that was loaded, or may have
// changed since. True where it changed.
bool MendWrittenCheckSum(CartState& saved, const RestOfFile& written) {
    Image& image = saved.CartImage;
    const std::uint16_t stored = StoredCheckSum(image);
    const std::uint16_t sum = FileCheckSum(image, written.length, written.sum);
    if (stored == GlobalCheckSum(image, saved.RestSum) && sum != stored) {
        StoreCheckSum(image, sum);
        return true;
    }
    return false;
}

// The image in place of the source's first block, then the source's bytes after
// it, its holes kept, then any pending pad; saved is left describing the file
// written. A checksum that is right for the cart as held is made right for the
// bytes written, before the file is in place. Where the copy may be stopped, a
// signal stops it between blocks.
void CopyPatched(CartState& saved, File& source, File& destination, const Progress& progress,
                 bool cancellable, bool overSource) {
    Image& image = saved.CartImage;
    const PassProgress told = ProgressOfSave(saved, source, progress, cancellable);
    Block buffer;
    const std::size_t head = ReadHead(source, buffer);
    CopyOutput out(destination, overSource);
    out.Write(std::span(image.data(), head));
    const auto stopIfSignalled = [&] {
        if (cancellable) {
            SaveSignals::StopIfReceived();
        }
    };
    const RestOfFile rest = CopyRest(saved, source, buffer, head, out, told, stopIfSignalled);
    const std::size_t written =
        static_cast<std::size_t>(std::min<std::uint64_t>(rest.length, ImageSize));
    // Only the checksum bytes that a short file has.
    if (MendWrittenCheckSum(saved, rest) && written > CheckSumOffset) {
        destination.WriteAt(CheckSumOffset,
                            std::span(image.data() + CheckSumOffset,
                                      std::min(CheckSumLength, written - CheckSumOffset)));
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

// Truncated first, then written: the file held, or what only a write reaches
// (a device, a FIFO).
void SaveInPlace(CartState& saved, File& source, SaveTarget& target, const Progress& progress) {
    if (!target.held) {
        File out = OpenToWriteThrough(target.found);
        WriteInPlace(saved, source, out, progress, false);
        return;
    }
    RefuseIfChanged(target);
    target.held->Truncate(0);
    WriteInPlace(saved, source, *target.held, progress, false);
}

// Onto the file being read: no truncation, and each block read before it is
// written over, so that what is left unwritten is the cart's own.
void SaveOverSource(CartState& saved, File& source, const SaveTarget& target,
                    const Progress& progress) {
    File out = OpenFound(target.found, O_WRONLY);
    RefuseIfChanged(target);
    WriteInPlace(saved, source, out, progress, true);
}

// The patched cart is written beside the target and renamed over it, so that a
// failure at any step leaves the target as it was (or absent) and no temporary
// file. Without metadata, the target is new and gets what a plain create gives
// it. False, with nothing written, where the new file can't keep what the
// target has.
bool SaveBeside(CartState& saved, File& source, SaveTarget& target, const FileMetadata* metadata,
                const Progress& progress) {
    const std::string& path = target.found.path;
    // A replacement is private until it has the old file's permissions.
    TempFile temp(target.found, metadata ? 0600 : 0666);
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
                "'" + path +
                "' can't be replaced with all of its permissions, and is left as it was");
        }
    }
    out.Sync();
    // The last moment at which the target is still as it was.
    SaveSignals::StopIfReceived();
    if (!metadata) {
        temp.PlaceAt();
        return true;
    }
    RefuseIfChanged(target);
    if (temp.ReplaceAt()) {
        return true;
    }
    // A mount point: the new cart is copied into it, unless it is the cart
    // being read, which a write in place would have to read and write at once.
    if (target.ontoSource) {
        throw CartError("'" + path +
                        "' is a mount point, which the loaded cart can't be saved onto");
    }
    File written = OpenOwnForReading(target.found.folder, temp.Name(), path);
    File& mountPoint = *target.held;
    mountPoint.Truncate(0);
    CopyWholeFile(written, mountPoint, progress);
    mountPoint.Sync();
    mountPoint.Close();
    written.Close();
    return true;
}

// What the destination has that its replacement must keep, read where the
// user may write it.
FileMetadata MetadataOf(const SaveTarget& target) {
    if (target.held) {
        return ReadMetadata(*target.held);
    }
    File file = OpenToInspect(target.found);
    FileMetadata metadata = ReadMetadata(file);
    file.Close();
    return metadata;
}

} // namespace

void SaveByMethod(CartState& saved, File& source, SaveTarget& target, const Progress& progress) {
    switch (ChooseSaveMethod(target.found, target.ontoSource)) {
    case SaveMethod::Create:
        SaveBeside(saved, source, target, nullptr, progress);
        break;
    case SaveMethod::Replace: {
        const FileMetadata metadata = MetadataOf(target);
        if (!SaveBeside(saved, source, target, &metadata, progress)) {
            // The OS would not let a new file have all that the old one has.
            if (target.ontoSource) {
                SaveOverSource(saved, source, target, progress);
            } else {
                SaveInPlace(saved, source, target, progress);
            }
        }
        break;
    }
    case SaveMethod::InPlace:
        SaveInPlace(saved, source, target, progress);
        break;
    case SaveMethod::Overwrite:
        SaveOverSource(saved, source, target, progress);
        break;
    }
    if (target.held) {
        target.held->Close();
    }
    // The source holds the padding now. Saved elsewhere, it is as short as it
    // was, and the next save from it pads it again: a second copy of the cart
    // held is the same cart, never a shorter one.
    if (target.ontoSource) {
        saved.Pad.reset();
    }
}

void SaveToStandardOutput(CartState& saved, File& source, const std::string& destination,
                          const Progress& progress) {
    // A first pass sums the rest as the copy will find it, so that the
    // checksum is mended before its bytes go: they can't be written twice.
    Block buffer;
    const std::size_t head = ReadHead(source, buffer);
    const RestOfFile rest = PaddedRest(saved, ReadRest(source, buffer, head, {}));
    MendWrittenCheckSum(saved, rest);
    // The copy then finds the checksum right, and pads to the same end.
    saved.RestSum = rest.sum;
    saved.FileLength = rest.length;

    // A descriptor of its own, so that closing it leaves standard output open.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        RaiseIoError(errno, destination);
    }
    File out(fd, destination);
    out.MarkAsStream();
    WriteInPlace(saved, source, out, progress, false);
}

} // namespace cart
