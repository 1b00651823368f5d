#include "Framewright/Setup/SetupWindows.h"

#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupPracticePicture.h"
#include "Framewright/Shell/LoginItem.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Media/FfmpegFirstFrameReader.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QDir>
#include <QFileInfo>

SetupWindows::SetupWindows(SetupWindow::Environment environment, PreferencesStore &preferences)
    : m_environment(std::move(environment)), m_preferences(preferences)
{ }

SetupWindows::~SetupWindows()
{
    delete m_window.data();
}

void SetupWindows::show(std::function<void()> tryItNow)
{
    if (!m_window)
        m_window = new SetupWindow(m_environment, m_preferences);
    m_window->model().tryItNow = std::move(tryItNow);
    m_window->present();
}

QImage SetupWindows::practicePicture(const QSizeF &screenSize, qreal scale, bool dark, FirstFrameReader &movies)
{
    const QString home = QDir::homePath();
    QString file = SetupPracticePicture::desktopPicture(dark);
    if (file.isEmpty() || !QFileInfo::exists(file) || !SetupPracticePicture::readsWithoutPrompt(file, home))
        file = SetupPracticePicture::systemPicture([](const QString &path) { return QFileInfo::exists(path); });
    if (file.isEmpty())
        return {};
    return SetupPracticePicture::crop(file, screenSize, scale, movies);
}

SetupWindow::Environment SetupWindows::desktopEnvironment(PreferencesStore &preferences)
{
    SetupWindow::Environment environment;
    // An X11 session grants screen capture; a session without X access does not.
    environment.screenCaptureGranted = [] { return PermissionKinds::isGranted(PermissionKind::screenRecording); };
    environment.accessibilityTrusted = [] { return PermissionKinds::isGranted(PermissionKind::accessibility); };
    environment.postingEventsAllowed = [] { return PermissionProbes::canPostInput(); };
    // An autostart entry takes effect without anyone's approval.
    environment.loginNeedsApproval = [] { return false; };
    // The store writes every change of a shortcut to the preferences at once; reading them there
    // follows the settings window without a reference to the store.
    environment.captureAreaShortcut = [&preferences]() -> std::optional<Shortcut> {
        const QHash<CaptureAction, Shortcut> shortcuts = ShortcutStore::load(preferences.completeView());
        const auto found = shortcuts.constFind(CaptureAction::area);
        if (found == shortcuts.cend())
            return std::nullopt;
        return *found;
    };
    environment.loginItemIsOn = [] { return LoginItem::isOn(); };
    environment.setLoginItem = [](bool on) { LoginItem::set(on); };
    environment.preparePicture = [](const QSizeF &screenSize, qreal scale, bool dark) {
        FfmpegFirstFrameReader movies;
        return practicePicture(screenSize, scale, dark, movies);
    };
    return environment;
}
