#include "FramewrightCore/Library/CaptureApp.h"

CaptureApp::CaptureApp(
    const QString &name, const std::optional<QString> &bundleID, const std::optional<QString> &windowTitle)
    : name(name), bundleID(bundleID)
{
    if (!windowTitle)
        return;
    const QString trimmed = windowTitle->trimmed();
    if (!trimmed.isEmpty() && trimmed != name)
        this->windowTitle = trimmed;
}

CaptureApp CaptureApp::fromStoredValues(
    const QString &name, const std::optional<QString> &bundleID, const std::optional<QString> &windowTitle)
{
    CaptureApp app;
    app.name = name;
    app.bundleID = bundleID;
    app.windowTitle = windowTitle;
    return app;
}

QString CaptureApp::summary() const
{
    if (!windowTitle)
        return name;
    return name + QStringLiteral(" \u00B7 ") + *windowTitle;
}
