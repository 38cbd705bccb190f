// romwick's main: the command line read, the application named, and the three
// windows made and wired before the event loop starts.

#include "CommandLine.h"
#include "ErrorBox.h"
#include "Main.h"
#include "ProgramIcon.h"
#include "ReportForm.h"
#include "accessibility/Accessibility.h"
#include "unit1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    shell::CommandLine commandLine = shell::ReadCommandLine(argc, argv);
    if (const std::optional<int> exitCode = shell::AnswerWithoutWindow(commandLine)) {
        return *exitCode;
    }
    int qtArgc = int(commandLine.qtArguments.size()) - 1;
    QApplication app(qtArgc, commandLine.qtArguments.data());
    QApplication::setApplicationName(QStringLiteral("Romwick"));
    // The desktop entry's id, which Wayland gives as the app id, so that the
    // desktop finds the window's icon and launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Romwick"));
    QApplication::setWindowIcon(shell::ProgramIcon());
    ui::InstallAccessibleRoles();

    ui::TMainForm MainForm(shell::ShowErrorBox);
    ui::TInfoForm InfoForm;
    QObject::connect(&MainForm, &ui::TMainForm::InfoRequested, &InfoForm,
                     &ui::TInfoForm::ShowInFront);
    QObject::connect(&InfoForm, &ui::TInfoForm::QuitRequested, &MainForm, &QWidget::close);
    ui::TReportForm ReportForm(MainForm);

    MainForm.show();
    if (commandLine.cart) {
        // From the event loop, so that a failure's box comes with the window up.
        const QString cart = QString::fromLocal8Bit(*commandLine.cart);
        QTimer::singleShot(0, &MainForm, [&MainForm, cart] { MainForm.OpenCart(cart); });
    }
    return QApplication::exec();
}
