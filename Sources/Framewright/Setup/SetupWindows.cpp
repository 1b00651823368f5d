/*
 * Keeps one setup window at a time and chooses the file behind its practice picture. show reuses
 * the window while it exists and builds another otherwise, passing its signals on.
 */
#include "Framewright/Setup/SetupWindows.h"

#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupPracticePicture.h"

#include <QDir>
#include <QFileInfo>

SetupWindows::SetupWindows(SetupChecks &checks, LoginItemSwitch &loginItem,
    std::shared_ptr<SetupPictureSource> pictures, PreferencesStore &preferences)
    : m_checks(checks), m_loginItem(loginItem), m_pictures(std::move(pictures)), m_preferences(preferences)
{ }

SetupWindows::~SetupWindows()
{
    // The window is created without a parent, so nothing else would delete one still open;
    // deleting null does nothing.
    delete m_window.data();
}

void SetupWindows::show(std::function<void()> tryItNow)
{
    if (!m_window) {
        m_window = new SetupWindow(m_checks, m_loginItem, m_pictures, m_preferences);
        connect(m_window, &SetupWindow::presented, this, &SetupWindows::presented);
        connect(m_window, &SetupWindow::permissionWindowWanted, this, &SetupWindows::permissionWindowWanted);
    }
    // Replaced on each call, so a window already open runs the latest action.
    m_window->model().tryItNow = std::move(tryItNow);
    m_window->present();
}

QImage SetupWindows::practicePicture(const QSizeF &screenSize, qreal scale, bool dark, FirstFrameReader &movies)
{
    const QString home = QDir::homePath();
    QString file = SetupPracticePicture::desktopPicture(dark);
    // An unset, vanished or protected desktop picture falls back to a stock one.
    if (file.isEmpty() || !QFileInfo::exists(file) || !SetupPracticePicture::readsWithoutPrompt(file, home))
        file = SetupPracticePicture::systemPicture([](const QString &path) { return QFileInfo::exists(path); });
    if (file.isEmpty())
        return {};
    return SetupPracticePicture::crop(file, screenSize, scale, movies);
}
