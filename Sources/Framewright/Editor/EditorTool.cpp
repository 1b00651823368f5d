/*
 * Supplies what the interface needs to present each tool: its key, title, cursor and icon. The
 * lookups depend on the tools' raw values running from 0 without gaps, because these serve both as
 * the range check and as an array index. Icons come from the shared symbols except for redact,
 * whose glyph is painted here. A new tool has to be added to the list, the letters and the
 * switches together.
 */
#include "Framewright/Editor/EditorTool.h"

#include "Framewright/Design/SymbolIcons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <array>

namespace EditorTools {

const QList<EditorTool> &allCases()
{
    static const QList<EditorTool> cases { EditorTool::move, EditorTool::arrow, EditorTool::rectangle,
        EditorTool::highlighter, EditorTool::pen, EditorTool::text, EditorTool::step, EditorTool::redact };
    return cases;
}

std::optional<EditorTool> fromRawValue(qint64 raw)
{
    // Guards the cast below, which would accept any number: with eight tools, 0 to 7 pass, while
    // -1 and 8 give nothing.
    if (raw < 0 || raw >= allCases().size())
        return std::nullopt;
    return EditorTool(raw);
}

QString keyLetter(EditorTool tool)
{
    // Indexed by raw value, so the order must match the enum: step is 6 and gets "n", redact is 7
    // and gets "b".
    static const std::array<const char *, 8> letters { "v", "a", "r", "h", "p", "t", "n", "b" };
    return QString::fromLatin1(letters[size_t(tool)]);
}

QString title(EditorTool tool)
{
    // Each title is a literal inside its own translate() call, because Qt's lupdate collects only
    // literal texts for translation.
    switch (tool) {
    case EditorTool::move:
        return QCoreApplication::translate("EditorTool", "Move");
    case EditorTool::arrow:
        return QCoreApplication::translate("EditorTool", "Arrow");
    case EditorTool::rectangle:
        return QCoreApplication::translate("EditorTool", "Rectangle");
    case EditorTool::highlighter:
        return QCoreApplication::translate("EditorTool", "Highlighter");
    case EditorTool::pen:
        return QCoreApplication::translate("EditorTool", "Pen");
    case EditorTool::text:
        return QCoreApplication::translate("EditorTool", "Text");
    case EditorTool::step:
        return QCoreApplication::translate("EditorTool", "Step");
    case EditorTool::redact:
        return QCoreApplication::translate("EditorTool", "Redact");
    }
    return {};
}

QString symbolName(EditorTool tool)
{
    switch (tool) {
    case EditorTool::move:
        return QStringLiteral("hand.raised");
    case EditorTool::arrow:
        return QStringLiteral("arrow.up.right");
    case EditorTool::rectangle:
        return QStringLiteral("rectangle");
    case EditorTool::highlighter:
        return QStringLiteral("highlighter");
    case EditorTool::pen:
        return QStringLiteral("scribble");
    case EditorTool::text:
        return QStringLiteral("textformat");
    case EditorTool::step:
        return QStringLiteral("1.circle");
    case EditorTool::redact:
        return {};
    }
    return {};
}

Qt::CursorShape cursorShape(EditorTool tool)
{
    switch (tool) {
    case EditorTool::move:
        return Qt::ArrowCursor;
    case EditorTool::text:
        return Qt::IBeamCursor;
    default:
        return Qt::CrossCursor;
    }
}

QIcon icon(EditorTool tool)
{
    // Redact has to be taken out first, as its symbol name is empty.
    if (tool == EditorTool::redact)
        return redactGlyph();
    return SymbolIcons::icon(symbolName(tool));
}

namespace {

// Declared ahead because redactPixmap() calls it before its definition.
void paintRedactGlyph(QPainter &painter, const QColor &ink);

QPixmap redactPixmap(const QColor &ink, qreal ratio)
{
    constexpr qreal side = 18;
    // The pixmap holds device pixels, 36 by 36 at a ratio of 2. As the ratio is set before the
    // painter starts, the glyph is still drawn in coordinates from 0 to 18.
    QPixmap pixmap(QSize(int(side * ratio), int(side * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintRedactGlyph(painter, ink);
    painter.end();
    return pixmap;
}

void paintRedactGlyph(QPainter &painter, const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal cell = 5.625;
    // The first two corners form the diagonal that is filled, and the other two are only outlined.
    // Margins and gap are equal: the cells run from 2.25 to 7.875 and from 10.125 to 15.75,
    // leaving 2.25 on each side and between them.
    const std::array<QPointF, 4> corners { QPointF(2.25, 2.25), QPointF(10.125, 10.125), QPointF(10.125, 2.25),
        QPointF(2.25, 10.125) };
    for (size_t i = 0; i < corners.size(); ++i) {
        QPainterPath path;
        // The inset of 0.6 is half the pen's width of 1.2, so the outer edge of the stroke falls
        // on the cell's border.
        path.addRoundedRect(QRectF(corners[i], QSizeF(cell, cell)).adjusted(0.6, 0.6, -0.6, -0.6), 1.125, 1.125);
        if (i < 2)
            painter.fillPath(path, ink);
        painter.strokePath(path, QPen(ink, 1.2));
    }
}

} // namespace

QIcon redactGlyph(const QColor &ink)
{
    // The colour is painted into the pixmaps, so an icon made before a palette change keeps its
    // old colour until it is requested again.
    const QColor colour = ink.isValid() ? ink : QGuiApplication::palette().color(QPalette::WindowText);
    QIcon result;
    // One pixmap for normal screens and one for double density, from which QIcon picks the better
    // match.
    result.addPixmap(redactPixmap(colour, 1));
    result.addPixmap(redactPixmap(colour, 2));
    return result;
}

} // namespace EditorTools
