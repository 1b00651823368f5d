/*
 * Supplies the fixed facts about the settings panes: their order, their raw names, and the title,
 * symbol and colours shown for them. The order lives in one list, and the settings window uses a
 * pane's position in it as its sidebar row. The switches turn a pane into text or colours, while
 * fromRawValue goes the other way by searching the list. The icon tile is painted from the symbol,
 * colours and title together.
 */
#include "Framewright/Settings/SettingsPanes.h"

#include "Framewright/Design/SymbolIcons.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace SettingsPanes {

// Built on the first call and shared from then on, so the returned reference stays valid. Moving
// an entry moves its sidebar row, and fromRawValue cannot find a pane that is not listed.
const QList<SettingsPane> &all()
{
    static const QList<SettingsPane> panes { SettingsPane::general, SettingsPane::screenshots,
        SettingsPane::quickAccess, SettingsPane::recording, SettingsPane::shortcuts, SettingsPane::about };
    return panes;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a pane is added. A value outside the cases gives an empty string.
QString rawValue(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("general");
    case SettingsPane::screenshots:
        return QStringLiteral("screenshots");
    case SettingsPane::quickAccess:
        return QStringLiteral("quickAccess");
    case SettingsPane::recording:
        return QStringLiteral("recording");
    case SettingsPane::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsPane::about:
        return QStringLiteral("about");
    }
    return {};
}

// The comparison is exact and case-sensitive: "quickAccess" gives its pane, while "QuickAccess"
// gives none.
std::optional<SettingsPane> fromRawValue(const QString &raw)
{
    for (SettingsPane pane : all()) {
        if (rawValue(pane) == raw)
            return pane;
    }
    return std::nullopt;
}

QString title(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("General");
    case SettingsPane::screenshots:
        return QStringLiteral("Screenshots");
    case SettingsPane::quickAccess:
        return QStringLiteral("Quick Access");
    case SettingsPane::recording:
        return QStringLiteral("Recording");
    case SettingsPane::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsPane::about:
        return QStringLiteral("About");
    }
    return {};
}

QString symbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("gearshape.fill");
    case SettingsPane::screenshots:
        return QStringLiteral("camera.fill");
    case SettingsPane::quickAccess:
        return QStringLiteral("rectangle.stack.fill");
    case SettingsPane::recording:
        return QStringLiteral("video.fill");
    case SettingsPane::shortcuts:
        return QStringLiteral("command");
    case SettingsPane::about:
        return QStringLiteral("info");
    }
    return {};
}

std::pair<QColor, QColor> colors(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
    case SettingsPane::about:
        return { QColor(154, 154, 161), QColor(108, 108, 115) };
    case SettingsPane::screenshots:
        return { QColor(74, 151, 255), QColor(31, 111, 229) };
    case SettingsPane::quickAccess:
        return { QColor(68, 208, 104), QColor(36, 161, 72) };
    case SettingsPane::recording:
        return { QColor(255, 106, 92), QColor(224, 53, 43) };
    case SettingsPane::shortcuts:
        return { QColor(138, 134, 242), QColor(91, 87, 214) };
    }
    return {};
}

QIcon icon(SettingsPane pane)
{
    constexpr int side = 26;
    constexpr qreal scale = 2;
    // The pixmap holds 52 by 52 device pixels, and the ratio of 2 lets the painting below work in
    // 26 by 26 logical units.
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset leaves room for the outline: the tile runs from 0.5 to 25.5 and the 0.5
    // wide pen reaches 0.25 beyond it, so the pixmap's edge does not cut it off.
    const QRectF tile(0.5, 0.5, side - 1, side - 1);
    QPainterPath path;
    path.addRoundedRect(tile, 7, 7);
    const auto [top, bottom] = colors(pane);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 56), 0.5));
    painter.drawPath(path);
    if (QFile::exists(SymbolIcons::fallbackPath(symbol(pane)))) {
        SymbolIcons::fallbackIcon(symbol(pane), Qt::white).paint(&painter, QRect(6, 6, side - 12, side - 12));
    } else {
        // Without the symbol's drawing the tile carries the pane's initial.
        QFont font = painter.font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(tile, Qt::AlignCenter, title(pane).left(1));
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace SettingsPanes
