/*
 * Turns the tray icon into a stop button and undoes that on destruction. State is saved at two
 * moments: the icon and tooltip in the constructor, the menu in show(), each time one is found.
 * restore() writes these back, so an icon or tooltip set by others in between is overwritten. The
 * tray icon is not owned, and each step checks that it still exists.
 */
#include "Framewright/RecordingHUD/RecordingTrayIcon.h"

#include "Framewright/Design/Theme.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

QImage RecordingTrayIcon::stopImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor red = Theme::live().light;
    red.setAlphaF(0.92f);
    const double scale = side / 22.0;
    QPainterPath plate;
    plate.addRoundedRect(QRectF(0, 0, side, side), 6 * scale, 6 * scale);
    painter.fillPath(plate, red);
    const double stop = 8 * scale;
    QPainterPath square;
    square.addRoundedRect(QRectF((side - stop) / 2, (side - stop) / 2, stop, stop), 2 * scale, 2 * scale);
    painter.fillPath(square, Qt::white);
    return image;
}

QString RecordingTrayIcon::toolTip(const QString &clock)
{
    if (clock.isEmpty())
        return QStringLiteral("Stop Recording");
    return QStringLiteral("Stop Recording (") + clock + QLatin1Char(')');
}

RecordingTrayIcon::RecordingTrayIcon(QSystemTrayIcon *tray, bool showsTime, QObject *parent)
    : QObject(parent), m_tray(tray), m_showsTime(showsTime)
{
    if (!m_tray)
        return;
    m_icon = m_tray->icon();
    m_toolTip = m_tray->toolTip();
    // One pixmap for each size, drawn at that size, so that the tray seldom has to scale one.
    QIcon stop;
    for (int side : { 16, 22, 24, 32, 48, 64 })
        stop.addPixmap(QPixmap::fromImage(stopImage(side)));
    m_tray->setIcon(stop);
    m_activated = connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            Q_EMIT stopClicked();
    });
}

RecordingTrayIcon::~RecordingTrayIcon()
{
    restore();
}

void RecordingTrayIcon::show(const QString &clock)
{
    if (!m_tray)
        return;
    if (QMenu *menu = m_tray->contextMenu()) {
        m_menu = menu;
        m_tray->setContextMenu(nullptr);
    }
    // With the time switched off, an empty clock gives the plain text.
    m_tray->setToolTip(toolTip(m_showsTime ? clock : QString()));
}

// A menu set after the last show() stays in place, and the kept one is then not put back. Without
// a tray icon the connection was never made, and disconnecting it does nothing.
void RecordingTrayIcon::restore()
{
    disconnect(m_activated);
    if (!m_tray)
        return;
    // A menu the shell gave meanwhile was taken away too; the newest one goes back.
    if (m_menu && !m_tray->contextMenu())
        m_tray->setContextMenu(m_menu);
    m_tray->setIcon(m_icon);
    m_tray->setToolTip(m_toolTip.isEmpty() ? QStringLiteral("Lumatrope") : m_toolTip);
}
