#include "Platform/Process/SingleInstance.h"
#include "Platform/Process/UnixSignals.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Lumatrope needs an X11 display, and DISPLAY is not set. Start it from an X11 session.\n", stderr);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("Lumatrope"));
    QApplication::setDesktopFileName(QStringLiteral("lumatrope"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QStringList files;
    for (const QString &argument : app.arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-')))
            files.append(argument);
    }

    SingleInstance instance;
    switch (instance.claim(files)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::failed:
        std::fprintf(stderr, "Lumatrope could not start: %s\n", qPrintable(instance.error()));
        return 1;
    case SingleInstance::Role::primary:
        break;
    }

    UnixSignals unixSignals;
    QObject::connect(&unixSignals, &UnixSignals::terminationRequested, &app, &QApplication::quit);
    return app.exec();
}
