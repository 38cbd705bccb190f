// Writes the program's icon as the files a desktop looks for: a scalable SVG
// and a 32 x 32 PNG, painted by the same code as the running program's icon.
//   WriteIcons FOLDER

#include "ProgramIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: WriteIcons FOLDER");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    QSvgGenerator svg;
    svg.setFileName(folder + QStringLiteral("/org.example.Romwick.svg"));
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setTitle(QStringLiteral("Romwick"));
    QPainter svgPainter(&svg);
    PaintProgramIcon(svgPainter);
    svgPainter.end();

    QImage png(32, 32, QImage::Format_ARGB32_Premultiplied);
    png.fill(Qt::transparent);
    QPainter pngPainter(&png);
    PaintProgramIcon(pngPainter);
    pngPainter.end();
    return png.save(folder + QStringLiteral("/org.example.Romwick.png")) ? 0 : 1;
}
