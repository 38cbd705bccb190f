// The program's icon, read from the PNG built into the program.

#include "ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

namespace shell {

QIcon ProgramIcon() {
    // Read as the PNG it is: left to find the format itself, the reader would
    // first load every image plugin, the SVG one among them, to ask each.
    QImageReader reader(QStringLiteral(":/org.example.Romwick.png"), "png");
    reader.setAutoDetectImageFormat(false);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(reader.read()));
    return icon;
}

} // namespace shell
