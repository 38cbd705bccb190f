// The least a Qt program does to show a window of the main window's size: the
// yardstick for Romwick's start-up.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(561, 323);
    window.show();
    return QApplication::exec();
}
