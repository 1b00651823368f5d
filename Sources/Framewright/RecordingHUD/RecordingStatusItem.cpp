/*
 * Borrows an existing tray icon for as long as the object lives. The constructor keeps the icon
 * and tooltip it finds and puts up a stop icon; show() detaches the context menu and writes the
 * tooltip; the destructor gives everything back through restore(). The menu goes only in show(),
 * so that must run at the start and again after a new menu is set.
 */
#include "Framewright/RecordingHUD/RecordingStatusItem.h"

#include "Framewright/Design/Theme.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

QImage RecordingStatusItem::stopImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor red = Theme::live().light;
    red.setAlphaF(0.92f);
    // The drawing is laid out on a grid of 22: at side 44 the scale is 2, and the white square is
    // 16 wide, starting at 14.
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

QString RecordingStatusItem::toolTip(const QString &clock)
{
    if (clock.isEmpty())
        return QStringLiteral("Stop Recording");
    return QStringLiteral("Stop Recording (") + clock + QLatin1Char(')');
}

RecordingStatusItem::RecordingStatusItem(QSystemTrayIcon *item, bool showsTime, QObject *parent)
    : QObject(parent), m_item(item), m_showsTime(showsTime)
{
    if (!m_item)
        return;
    m_icon = m_item->icon();
    m_toolTip = m_item->toolTip();
    QIcon stop;
    for (int side : { 16, 22, 24, 32, 48, 64 })
        stop.addPixmap(QPixmap::fromImage(stopImage(side)));
    m_item->setIcon(stop);
    m_activated = connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A request for the context menu stops the take just as a plain click does.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            Q_EMIT stopClicked();
    });
}

RecordingStatusItem::~RecordingStatusItem()
{
    restore();
}

void RecordingStatusItem::show(const QString &clock)
{
    if (!m_item)
        return;
    if (QMenu *menu = m_item->contextMenu()) {
        m_menu = menu;
        m_item->setContextMenu(nullptr);
    }
    m_item->setToolTip(toolTip(m_showsTime ? clock : QString()));
}

void RecordingStatusItem::restore()
{
    // Cut first, so that no click on the returned icon still emits stopClicked.
    disconnect(m_activated);
    if (!m_item)
        return;
    // A menu the shell gave meanwhile was taken away too; the newest one goes back.
    if (m_menu && !m_item->contextMenu())
        m_item->setContextMenu(m_menu);
    m_item->setIcon(m_icon);
    m_item->setToolTip(m_toolTip.isEmpty() ? QStringLiteral("Lumatrope") : m_toolTip);
}
