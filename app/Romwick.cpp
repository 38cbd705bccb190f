#include "AccessibleRoles.h"
#include "ErrorBox.h"
#include "Main.h"
#include "ProgramIcon.h"
#include "unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Romwick"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallAccessibleRoles();

    TMainForm MainForm(ShowErrorBox);
    TInfoForm InfoForm;
    QObject::connect(&MainForm, &TMainForm::InfoRequested, &InfoForm, &TInfoForm::ShowInFront);

    MainForm.show();
    return QApplication::exec();
}
