/*
 * Joins the application to the real desktop: notices, alerts, permission windows, the file dialog,
 * timers, the tray and hot keys. The constructor makes the helpers and ties them together, and
 * most methods then hand their call to one of them. Notices and missable alerts share one sink to
 * the notification daemon. The file manager's handler is set for the whole program rather than on
 * this object, so the destructor has to take it back.
 */
#include "Framewright/App/DesktopEnvironment.h"

#include "Framewright/App/DaemonNoticeSink.h"
#include "Framewright/App/PlatformHotKeys.h"
#include "Framewright/App/TrayIconWait.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/MissableAlert.h"
#include "Framewright/Design/Notices.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "FramewrightCore/Storage/RegularFile.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Desktop/DesktopNotifications.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Platform/Log/SystemLog.h"
#include "Platform/Process/Relaunch.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// The sink keeps a reference to the notifications object, so that object must be made before it
// and outlive it.
DesktopEnvironment::DesktopEnvironment(CapturePlatform &platform)
    : m_platform(platform)
    , m_notifications(std::make_unique<DesktopNotifications>())
    , m_noticeSink(std::make_unique<DaemonNoticeSink>(*m_notifications))
    , m_notices(std::make_unique<Notices>())
    , m_permissionWindows(std::make_unique<PermissionWindows>())
    , m_hotKeys(std::make_unique<PlatformHotKeys>(m_platform))
{
    // A plain pointer is passed; ownership of the sink stays with this object.
    m_notices->setDesktopSink(m_noticeSink.get());
    // Show in Folder was just asked for: the answer sits beside what the user did.
    FileManagerReveal::setUnansweredHandler([notices = QPointer<Notices>(m_notices.get())](const QString &folder) {
        if (notices)
            notices->show(QStringLiteral("No file manager answered"),
                QStringLiteral("The file is in %1.").arg(QDir::toNativeSeparators(folder)), QStringLiteral("folder"));
    });
    QObject::connect(m_notices.get(), &Notices::revealRequested, m_notices.get(),
        [](const QString &path) { FileManagerReveal::reveal(path); });
    // The successor is started before this process is told to quit. requestQuit is read when the
    // user asks to reopen, so it may be set after construction; without it the application quits
    // directly.
    m_permissionWindows->onReopen = [this] {
        Relaunch::startSuccessor();
        if (requestQuit)
            requestQuit();
        else
            quitApplication();
    };
}

DesktopEnvironment::~DesktopEnvironment()
{
    FileManagerReveal::setUnansweredHandler({});
}

bool DesktopEnvironment::isGranted(PermissionKind kind)
{
    return PermissionKinds::isGranted(kind);
}

void DesktopEnvironment::showPermissionWindow(PermissionKind kind)
{
    m_permissionWindows->show(kind);
}

void DesktopEnvironment::showNotice(const QString &title, const QString &message, const QString &symbol)
{
    m_notices->show(title, message, symbol);
}

// Blocks until the user answers, because exec runs its own event loop. Timers and other events are
// still handled meanwhile, so callers can be re-entered.
void DesktopEnvironment::showAlert(const QString &message, const QString &informativeText)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumatrope"), message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

void DesktopEnvironment::showMissableAlert(const QString &message, const QString &informativeText)
{
    // The fallback holds its own copies of both texts, so it does not depend on the caller's
    // strings, but it does need this object to be alive when it runs.
    MissableAlert::show(m_noticeSink.get(), message, informativeText,
        [this, message, informativeText] { showAlert(message, informativeText); });
}

std::optional<QString> DesktopEnvironment::chooseImageToPin()
{
    QStringList patterns;
    // Formats such as png and jpg become "Images (*.png *.jpg)", the form QFileDialog reads its
    // patterns from.
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Pin"));
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // A pipe or a device chosen in the dialog would hang the image reader.
    const QString chosen = dialog.selectedFiles().first();
    // The value is the reason for the refusal. It goes to the log, and the caller gets the same
    // empty answer as for a cancelled dialog.
    if (const std::optional<QString> refused = RegularFile::refusal(chosen, RegularFile::mediaLimit)) {
        SystemLog::warning(*refused);
        return std::nullopt;
    }
    return chosen;
}

void DesktopEnvironment::runLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> work)
{
    // Qt drops the call if the context is destroyed before the delay ends, so the work may use the
    // context freely.
    QTimer::singleShot(delay, context, std::move(work));
}

void DesktopEnvironment::whenTrayIconShows(QObject *context, std::function<void()> work)
{
    // A tray embeds a new icon within a few tens of milliseconds; one that takes longer does not hold
    // the library window back beyond this.
    constexpr std::chrono::milliseconds patience(500);
    TrayIconWait::start(context, std::move(work), patience);
}

void DesktopEnvironment::quitApplication()
{
    QCoreApplication::quit();
}

HotKeyBackend &DesktopEnvironment::hotKeys()
{
    // The backend lives as long as this environment. Handlers set on it remain until replaced,
    // which is why unregisterShortcuts sets empty ones.
    return *m_hotKeys;
}

void DesktopEnvironment::readDesktopSettings()
{
    m_platform.readDesktopSettings();
}
