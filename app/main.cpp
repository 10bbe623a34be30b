// Kelvo: start-up.

#include "app/LogoMain.h"
#include "app/MessageBoxes.h"
#include "app/Windows.h"
#include "app/about.h"
#include "data/database.h"
#include "platform/dataset/Session.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvo"));

    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);
    Session::setBusyHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    TLogoAppForm mainWindow;
    TAboutBox aboutBox(&mainWindow);
    mainWindow.setAboutBox(&aboutBox);
    TDModul modul;
    DModul = &modul;
    registerWindows(mainWindow);

    if (!mainWindow.FormShow())
        return 0;
    mainWindow.show();
    const int rc = app.exec();
    DModul = nullptr;
    return rc;
}
