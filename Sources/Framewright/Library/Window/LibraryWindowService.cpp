/*
 * Builds the library window and its model together on demand, and relays their capture and
 * delete-sound signals through the service. show() sizes a new window with place() and announces
 * it before it becomes visible; later calls restore and raise the same one. An event filter on the
 * window writes its frame to the preferences, where place() finds it when a window is next built.
 */
#include "Framewright/Library/Window/LibraryWindowService.h"

#include "Framewright/Services/LibraryController.h"

#include "Framewright/Design/WindowFrameSetting.h"
#include "Framewright/Library/LibraryModel.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QCloseEvent>

LibraryWindowService::LibraryWindowService(PreferencesStore &preferences, const ShortcutStore &shortcuts,
    Thumbnails &thumbnails, CapturePreview &preview, LibraryWindow::Environment environment, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_shortcuts(shortcuts)
    , m_thumbnails(thumbnails)
    , m_preview(preview)
    , m_environment(std::move(environment))
{ }

LibraryWindowService::~LibraryWindowService()
{
    // Deleting a visible window hides it, so the filter comes off first to keep keepFrame() from
    // running during destruction. The window is built over *m_model and is therefore deleted here,
    // before that member goes.
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

bool LibraryWindowService::isOpen() const
{
    return m_window && (m_window->isVisible() || m_window->isMinimized());
}

void LibraryWindowService::show(LibraryController &library)
{
    // The pointer also turns null if the window is deleted elsewhere; the next call then builds a
    // new model and window together.
    if (!m_window) {
        LibraryModel::Environment modelEnvironment;
        modelEnvironment.reduceMotion = m_environment.reduceMotion;
        m_model = std::make_unique<LibraryModel>(library, modelEnvironment);
        connect(m_model.get(), &LibraryModel::deleteSoundWanted, this, &LibraryWindowService::deleteSoundWanted);
        m_window = new LibraryWindow(*m_model, m_thumbnails, m_preview, m_shortcuts, m_environment);
        connect(m_window, &LibraryWindow::captureWanted, this, &LibraryWindowService::captureWanted);
        m_window->installEventFilter(this);
        place();
        Q_EMIT windowMade(m_window);
    }
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void LibraryWindowService::place()
{
    const QSize size = LibraryWindow::contentSize;
    if (const std::optional<WindowFrameSetting::Placement> placement
        = WindowFrameSetting::restored(m_preferences, frameKey)) {
        // The minimum is applied last and so wins over the screen: a kept 3000 by 2000 frame on a
        // 1920 by 1040 area becomes 1920 by 1040, unless the minimum is larger.
        const QSize fitted = placement->frame.size()
                                 .boundedTo(placement->available.size())
                                 .expandedTo(LibraryWindow::minimumContentSize);
        m_window->resize(fitted);
        m_window->move(placement->frame.topLeft());
        return;
    }
    const std::optional<QRect> available = WindowFrameSetting::pointerScreenArea();
    if (!available) {
        m_window->resize(size);
        return;
    }
    QRect frame(QPoint(), size.boundedTo(available->size()).expandedTo(LibraryWindow::minimumContentSize));
    frame.moveCenter(available->center());
    m_window->resize(frame.size());
    m_window->move(frame.topLeft());
}

void LibraryWindowService::keepFrame()
{
    WindowFrameSetting::keep(m_preferences, frameKey, *m_window);
}

bool LibraryWindowService::eventFilter(QObject *watched, QEvent *event)
{
    // The base call below returns false, so the window still receives the close or hide event
    // after its frame is kept.
    if (watched == m_window.data() && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        keepFrame();
    return QObject::eventFilter(watched, event);
}
