#include "app/CommandLine.h"
#include "app/FirstStart.h"
#include "app/HelpDesk.h"
#include "app/HelpLibrary.h"
#include "app/MainWindow.h"
#include "app/Resources.h"
#include "config/LocaleText.h"
#include "config/ProgramFiles.h"
#include "userfile/FileIo.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[]) {
    zarn::ignoreFileSizeSignal();
    // The profile lives in the directory current at start, whatever happens later.
    const QString startDirectory = QDir::currentPath();
    // Read before the application object exists, so that --help and --version answer without
    // a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString filesDirectory = zarn::programFilesDirectory(startDirectory);
    const zarn::StartOptions options =
        zarn::parseCommandLine(arguments, startDirectory, filesDirectory);
    if (options.exitWith == zarn::StartOptions::Exit::Help) {
        std::fputs(zarn::toLocaleText(zarn::usageText()).constData(), stdout);
        return 0;
    }
    if (options.exitWith == zarn::StartOptions::Exit::Version) {
        std::fputs(zarn::toLocaleText(zarn::versionText()).constData(), stdout);
        return 0;
    }
    // Started from the desktop: the profile's directory under ~/.config may not exist yet.
    if (filesDirectory != startDirectory)
        zarn::ensureProgramFilesDirectory(filesDirectory);
    QApplication app(argc, argv);
    // A first start there: the sample templates and macros, so that Apply Template and the
    // tool bar have something to offer.
    if (filesDirectory != startDirectory)
        zarn::prepareFirstStart(filesDirectory,
                                {QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                 QStringLiteral("/" ZARN_DATA_FROM_BIN))});
    zarn::initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/500.png")));

    QGuiApplication::setDesktopFileName(QStringLiteral("zarnpm"));

    std::unique_ptr<zarn::HelpDesk> help(zarn::HelpDesk::create(
        zarn::helpLibraryCandidates(QCoreApplication::applicationDirPath(),
                                    QStringLiteral(ZARN_DATA_FROM_BIN), startDirectory)));

    zarn::MainWindow window(options);
    QObject::connect(&window, &zarn::MainWindow::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.restoreWindowPos();
    window.activateWindow();
    app.exec();
    return 0;
}
