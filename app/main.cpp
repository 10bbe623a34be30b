// Kelvo: start-up.

#include "app/LogoMain.h"
#include "app/MessageBoxes.h"
#include "app/SignInDialog.h"
#include "app/Translation.h"
#include "app/Windows.h"
#include "app/about.h"
#include "data/DatabaseConfig.h"
#include "data/SignIn.h"
#include "data/database.h"
#include "data/WorkFolder.h"
#include "data/WorkLock.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/EngineLocks.h"
#include "platform/dataset/Session.h"
#include "platform/os/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

#include <memory>
#include <optional>

#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name only, no display name: the toolkit appends a display name to every window title,
    // and the windows' captions are to stand as they are. Error boxes name "Kelvo" themselves.
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    installToolkitTranslation();

    MessageBoxPresenter presenter;
    setMessagePresenter(&presenter);
    Session::setBusyHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    // A wait for another process's engine lock leaves this process's main thread in the engine for
    // good: a fresh copy of the program shows the watchdog's report, and this one ends.
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--engine-lock-message")) {
        ErrorBoxText(args.at(2));
        return 1;
    }
    fb::setEngineLockInterruptCheck(&TerminationSignals::isPending);
    fb::setEngineLockReport([](const QString& text) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--engine-lock-message"), text});
        std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
        _exit(1);
    });

    // The folder is chosen before the data module reads ./kelvo.ini.
    const WorkFolderChoice folder =
        chooseWorkFolder(gatherWorkFolderFacts(app.arguments().contains(QStringLiteral("--user-folder"))));
    if (folder.userFolder) {
        try {
            if (prepareUserFolder(folder.folder))
                MsgBox(3, QStringLiteral("Andmed asuvad kaustas %s: seal on seadistusfail kelvo.ini ja "
                                         "näidisandmetega andmebaas data/kelvo.gdb."),
                       QDir::toNativeSeparators(folder.folder));
        } catch (const fb::Error& e) {
            ErrorBoxText(worklock::errorText(e));
            return 1;
        }
    }
    if (!QDir::setCurrent(folder.folder)) {
        ErrorBox(QStringLiteral("Kausta %s ei saa avada."), folder.folder);
        return 1;
    }

    // A server seat signs in before anything opens the database.
    fb::Credentials credentials = fb::Credentials::fromEnvironment();
    fb::Attachment signedIn;
    std::optional<DatabaseConfig> config;
    try {
        config = DatabaseConfig::load();
    } catch (const fb::Error&) {
        // The data module reports the configuration it cannot read.
    }
    if (config && signin::needed(*config)) {
        TSignInDialog dialog;
        const signin::Result r
            = signin::signIn(config->databaseName(), signin::lastUser(),
                             [&dialog](QString& user, QString& password) { return dialog.ask(user, password); });
        if (r.outcome == signin::Outcome::GivenUp)
            return 0;
        if (r.outcome == signin::Outcome::Refused)
            return 1;
        credentials = r.credentials;
        signedIn = r.attachment;
        signin::rememberUser(credentials.user);
    }

    // Created in this order; the main window (with its child windows, whose datasets use the data
    // module's transaction) is destroyed before the data module.
    auto mainWindow = std::make_unique<TLogoAppForm>();
    mainWindow->setAboutBox(new TAboutBox(mainWindow.get()));
    TDModul modul(QStringLiteral("./kelvo.ini"), credentials, std::move(signedIn));
    DModul = &modul;
    registerWindows(*mainWindow);

    // Installed once the data module has opened the database: the embedded engine's own handlers
    // would shut the connection down under the open windows.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, mainWindow.get(),
                     &TLogoAppForm::endWithoutQuestions);
    Session::setInterruptCheck(&TerminationSignals::isPending);
    worklock::setWaitNotice([w = mainWindow.get()](const QString& text) { w->showWaitNotice(text); });

    int rc = 0;
    if (mainWindow->FormShow()) {
        mainWindow->show();
        rc = app.exec();
    }
    mainWindow.reset();
    DModul = nullptr;
    return rc;
}
