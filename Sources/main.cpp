#include "Framewright/App/AppDelegate.h"
#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/App/EventLoopStallProbe.h"
#include "Framewright/App/NoTrayHint.h"
#include "Framewright/App/ProgramArguments.h"
#include "Framewright/App/WritePauses.h"
#include "Framewright/Design/AppIcon.h"
#include "Framewright/Design/ControlOutlines.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Program/ProgramPlatform.h"
#include "Framewright/Program/ProgramServices.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Geometry/PreviousCaptureArea.h"
#include "FramewrightCore/Library/LibraryLocation.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Storage/AtomicFile.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/FirstPresses.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Process/MemoryTrim.h"
#include "Platform/Process/Relaunch.h"
#include "Platform/Process/SingleInstance.h"
#include "Platform/Process/UnixSignals.h"
#include "Platform/X11/Keys/KeyPresses.h"
#include "Platform/X11/XcbConnection.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    MemoryTrim::tuneAllocator();
    // Questions about the program are answered before anything needs a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ProgramArguments::Parsed parsed = ProgramArguments::parse(arguments);
    switch (parsed.request) {
    case ProgramArguments::Request::help:
        std::fputs(ProgramArguments::help().toLocal8Bit().constData(), stdout);
        return 0;
    case ProgramArguments::Request::version:
        std::fputs(ProgramArguments::version(QStringLiteral(FW_VERSION)).toLocal8Bit().constData(), stdout);
        return 0;
    case ProgramArguments::Request::mistake:
        std::fputs(ProgramArguments::mistake(parsed).toLocal8Bit().constData(), stderr);
        return ProgramArguments::mistakeExitCode;
    case ProgramArguments::Request::run:
        break;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Lumatrope needs an X11 display, and DISPLAY is not set. Start it from an X11 session.\n", stderr);
        return 1;
    }
    // Qt's own answer to an unreachable display is advice to reinstall its plugins; say what is wrong.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform.startsWith("xcb")) && !XcbConnection::open()) {
        std::fprintf(stderr,
            "Lumatrope could not connect to the X display \"%s\". Check that the X server is running and that "
            "DISPLAY names it.\n",
            qgetenv("DISPLAY").constData());
        return 1;
    }
    // A reopened program starts while the old one is still leaving; the one instance must be the new one.
    Relaunch::waitForPredecessor();

    QApplication::setApplicationName(QStringLiteral("Lumatrope"));
    QApplication::setDesktopFileName(QStringLiteral("lumatrope"));
    QApplication::setApplicationVersion(QStringLiteral(FW_VERSION));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Commands that destroy something act once per press of a held key.
    KeyPresses::watch();

    const QStringList files = parsed.files;

    // Tests end the program at a chosen point of a save, as a crash would.
    if (qEnvironmentVariable("FRAMEWRIGHT_TEST_KILL_AT") == QLatin1String("index-rename")) {
        AtomicFile::setBeforeRenameHookForTesting([](const QString &temporary) {
            if (temporary.contains(QLatin1String("/.history.json.")))
                ::raise(SIGKILL);
            return true;
        });
    }

    WritePauses::fromEnvironment(&app);

    const QString libraryRoot = LibraryLocation::rootPath();
    SingleInstance instance(QString(), libraryRoot);
    const QString actionOption = parsed.action ? ProgramArguments::optionOfAction(*parsed.action) : QString();
    switch (instance.claim(files, actionOption)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::failed:
        std::fprintf(stderr, "Lumatrope could not start: %s\n", qPrintable(instance.error()));
        return 1;
    case SingleInstance::Role::primary:
        break;
    }

    // Every window's icon, and the picture in the headers of the setup, About and update windows.
    AppIcon::install();
    // Check boxes, switches and sliders whose edges show on the dark palette as on the light one.
    ControlOutlineStyle::install();
    EventLoopStallProbe::fromEnvironment(&app);
    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, &app, &QApplication::quit);

    PreferencesStore preferences(PreferencesStore::standardFilePath());
    if (!preferences.damagedFileMovedTo().isEmpty())
        SystemLog::warning(QStringLiteral("Lumatrope found its settings file damaged and moved it to %1")
                               .arg(preferences.damagedFileMovedTo()));
    if (!preferences.lastError().isEmpty())
        SystemLog::warning(preferences.lastError());
    if (!preferences.skippedKeys().isEmpty())
        SystemLog::warning(QStringLiteral("Lumatrope could not read the settings %1 and uses their defaults")
                               .arg(preferences.skippedKeys().join(QStringLiteral(", "))));
    PreviousCaptureArea previousArea(preferences);
    // The display system's platform, chosen once here and handed to every part that reaches the display.
    CapturePlatform &capturePlatform = programPlatform();
    Motion::follow([&capturePlatform] { return capturePlatform.reduceMotion(); });
    FirstPresses::follow([&capturePlatform](const QKeyEvent &event) { return capturePlatform.isFirstPress(event); });
    ShortcutStore shortcuts(preferences, capturePlatform);
    QObject::connect(&shortcuts, &ShortcutStore::beepWanted, &app, &QApplication::beep);
    DesktopEnvironment environment(capturePlatform);
    AppDelegate delegate(
        preferences, shortcuts, makeProgramServices(environment, preferences, previousArea, shortcuts), environment);
    environment.requestQuit = [&delegate] { delegate.quit(); };
    // A signal or the session's end may come in the middle of a take: it is stored before the end.
    constexpr std::chrono::seconds finishingBound(15);
    FinishingQuit finishingQuit(delegate.unfinishedWork(), finishingBound);
    delegate.setStartsQuietly(parsed.atLogin);

    QObject::connect(&instance, &SingleInstance::filesReceived, &delegate, &AppDelegate::openFiles);
    QObject::connect(&instance, &SingleInstance::actionReceived, &delegate, [&delegate](const QString &option) {
        // A word from another build of the program that this one does not know is dropped.
        if (const std::optional<CaptureAction> action = ProgramArguments::actionOfOption(option))
            delegate.performWhenLaunched(*action);
    });
    if (parsed.action)
        delegate.performWhenLaunched(*parsed.action);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::shutDown);
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.launch(); });
    // After the library window the launch may open.
    NoTrayHint noTrayHint(preferences, environment.notices(), [&delegate] { return delegate.tray().trayAvailable(); });
    QObject::connect(&delegate, &AppDelegate::launchFinished, &noTrayHint, &NoTrayHint::start);
    QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate, [&delegate, files] {
        MemoryTrim::mergeFreedBlocksAtOnce();
        if (!files.isEmpty())
            delegate.openFiles(files);
    });
    return app.exec();
}
