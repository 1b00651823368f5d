#include "Framewright/Library/Window/LibraryWindowService.h"

#include "Framewright/Library/LibraryModel.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

std::optional<QRect> storedFrame(const QVariant &stored)
{
    const QVariantList list = stored.toList();
    if (stored.metaType().id() != QMetaType::QVariantList || list.size() != 4)
        return std::nullopt;
    int parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> number = StoredValues::wholeNumber(list.at(i));
        if (!number || *number < -100000 || *number > 100000)
            return std::nullopt;
        parts[i] = int(*number);
    }
    const QRect frame(parts[0], parts[1], parts[2], parts[3]);
    return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
}

} // namespace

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
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

void LibraryWindowService::setOnWindowMade(std::function<void(QWidget *)> onWindowMade)
{
    m_onWindowMade = std::move(onWindowMade);
}

bool LibraryWindowService::isOpen() const
{
    return m_window && (m_window->isVisible() || m_window->isMinimized());
}

void LibraryWindowService::show(LibraryController &library)
{
    if (!m_window) {
        LibraryModel::Environment modelEnvironment;
        modelEnvironment.reduceMotion = m_environment.reduceMotion;
        m_model = std::make_unique<LibraryModel>(library, modelEnvironment);
        m_window = new LibraryWindow(*m_model, m_thumbnails, m_preview, m_shortcuts, m_environment);
        m_window->installEventFilter(this);
        place();
        if (m_onWindowMade)
            m_onWindowMade(m_window);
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
    if (const std::optional<QRect> frame = storedFrame(m_preferences.value(frameKey))) {
        // Only a frame that fits a connected screen: one on a display that went away would put the
        // window out of reach.
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().contains(frame->center())) {
                const QSize fitted = frame->size()
                                         .boundedTo(screen->availableGeometry().size())
                                         .expandedTo(LibraryWindow::minimumContentSize);
                m_window->resize(fitted);
                m_window->move(frame->topLeft());
                return;
            }
        }
    }
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        m_window->resize(size);
        return;
    }
    const QRect available = screen->availableGeometry();
    QRect frame(QPoint(), size.boundedTo(available.size()).expandedTo(LibraryWindow::minimumContentSize));
    frame.moveCenter(available.center());
    m_window->resize(frame.size());
    m_window->move(frame.topLeft());
}

void LibraryWindowService::keepFrame()
{
    const QRect frame(m_window->pos(), m_window->size());
    const QVariantList stored { qint64(frame.x()), qint64(frame.y()), qint64(frame.width()), qint64(frame.height()) };
    if (m_preferences.value(frameKey) != QVariant(stored))
        m_preferences.set(frameKey, stored);
}

bool LibraryWindowService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.data() && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
        keepFrame();
    return QObject::eventFilter(watched, event);
}
