#include "Framewright/Design/SymbolIcons.h"

#include "Platform/Paths/Paths.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <memory>

namespace SymbolIcons {
namespace {

const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> names {
        { QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid") },
        { QStringLiteral("slider.horizontal.3"), QStringLiteral("configure") },
        { QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen") },
        { QStringLiteral("mic"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("mic.slash"), QStringLiteral("microphone-sensitivity-muted") },
        { QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-high") },
        { QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted") },
        { QStringLiteral("video"), QStringLiteral("camera-web") },
        { QStringLiteral("video.slash"), QStringLiteral("camera-off") },
        { QStringLiteral("cursorarrow"), QStringLiteral("input-mouse") },
        { QStringLiteral("cursorarrow.rays"), QStringLiteral("input-mouse") },
        { QStringLiteral("keyboard"), QStringLiteral("input-keyboard") },
        { QStringLiteral("chevron.down"), QStringLiteral("go-down") },
        { QStringLiteral("viewfinder"), QStringLiteral("select-rectangular") },
        { QStringLiteral("arrow.counterclockwise"), QStringLiteral("edit-undo") },
        { QStringLiteral("display"), QStringLiteral("video-display") },
        { QStringLiteral("macwindow"), QStringLiteral("window") },
        { QStringLiteral("arrow.down.doc"), QStringLiteral("go-bottom") },
        { QStringLiteral("power"), QStringLiteral("system-shutdown") },
        { QStringLiteral("timer"), QStringLiteral("chronometer") },
        { QStringLiteral("text.viewfinder"), QStringLiteral("insert-text") },
        { QStringLiteral("record.circle"), QStringLiteral("media-record") },
        { QStringLiteral("eye.slash"), QStringLiteral("view-hidden") },
        { QStringLiteral("pin"), QStringLiteral("window-pin") },
        { QStringLiteral("photo.on.rectangle"), QStringLiteral("image-x-generic") },
        { QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste") },
        { QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save") },
        { QStringLiteral("pencil"), QStringLiteral("document-edit") },
        { QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause") },
        { QStringLiteral("arrow.clockwise.circle"), QStringLiteral("view-refresh") },
        { QStringLiteral("rectangle.stack"), QStringLiteral("window-duplicate") },
        { QStringLiteral("square.and.arrow.down.on.square"), QStringLiteral("document-save-all") },
        { QStringLiteral("xmark.square"), QStringLiteral("window-close") },
        { QStringLiteral("arrow.uturn.backward.square"), QStringLiteral("document-revert") },
        { QStringLiteral("pin.square"), QStringLiteral("insert-image") },
        { QStringLiteral("pin.slash"), QStringLiteral("window-unpin") },
        { QStringLiteral("xmark.circle"), QStringLiteral("dialog-cancel") },
        { QStringLiteral("pencil.and.outline"), QStringLiteral("edit-rename") },
        { QStringLiteral("folder"), QStringLiteral("document-open") },
        { QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent") },
        { QStringLiteral("pencil.tip"), QStringLiteral("draw-freehand") },
        { QStringLiteral("eraser"), QStringLiteral("draw-eraser") },
        { QStringLiteral("rectangle.dashed"), QStringLiteral("draw-rectangle") },
        { QStringLiteral("checkmark"), QStringLiteral("object-select") },
        { QStringLiteral("xmark"), QStringLiteral("window-close") },
        { QStringLiteral("play.fill"), QStringLiteral("media-playback-start") },
        { QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
        { QStringLiteral("trash"), QStringLiteral("user-trash") },
        { QStringLiteral("wifi"), QStringLiteral("network-wireless") },
        { QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning") },
        { QStringLiteral("exclamationmark.circle"), QStringLiteral("emblem-important") },
        { QStringLiteral("lock.fill"), QStringLiteral("changes-prevent") },
        { QStringLiteral("arrow.down.circle"), QStringLiteral("go-down") },
        { QStringLiteral("magnifyingglass"), QStringLiteral("edit-find") },
        { QStringLiteral("doc"), QStringLiteral("text-x-generic") },
        { QStringLiteral("photo"), QStringLiteral("image-x-generic") },
        { QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
        { QStringLiteral("lock"), QStringLiteral("object-unlocked") },
        { QStringLiteral("lock.fill"), QStringLiteral("object-locked") },
        { QStringLiteral("video.fill"), QStringLiteral("camera-video") },
        { QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("media-playlist-repeat") },
        { QStringLiteral("mic"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone") },
        { QStringLiteral("mic.slash"), QStringLiteral("microphone-sensitivity-muted") },
        { QStringLiteral("sparkles"), QStringLiteral("tools-wizard") },
        { QStringLiteral("note.text"), QStringLiteral("story-editor") },
        { QStringLiteral("1.circle"), QStringLiteral("draw-number") },
        { QStringLiteral("arrow.up.right"), QStringLiteral("draw-arrow") },
        { QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo") },
        { QStringLiteral("camera.fill"), QStringLiteral("camera-photo") },
        { QStringLiteral("circle"), QStringLiteral("draw-ellipse") },
        { QStringLiteral("command"), QStringLiteral("preferences-desktop-keyboard-shortcuts") },
        { QStringLiteral("flashlight.on.fill"), QStringLiteral("flashlight-on") },
        { QStringLiteral("gearshape.fill"), QStringLiteral("preferences-system") },
        { QStringLiteral("hand.raised"), QStringLiteral("transform-browse") },
        { QStringLiteral("highlighter"), QStringLiteral("draw-highlight") },
        { QStringLiteral("info"), QStringLiteral("help-about") },
        { QStringLiteral("info.circle"), QStringLiteral("dialog-information") },
        { QStringLiteral("rectangle"), QStringLiteral("draw-rectangle") },
        { QStringLiteral("rectangle.stack.fill"), QStringLiteral("window-duplicate") },
        { QStringLiteral("scribble"), QStringLiteral("draw-freehand") },
        { QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show") },
        { QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right") },
        { QStringLiteral("smallcircle.filled.circle"), QStringLiteral("draw-laser") },
        { QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop") },
        { QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left") },
        { QStringLiteral("textformat"), QStringLiteral("draw-text") },
    };
    return names;
}

// Draws the bundled SVG as a mask in one colour, so that the drawing reads on light and dark
// backgrounds alike. Each size, mode and colour is drawn once: views paint their icons at every
// repaint, and reading and drawing the SVG each time made up much of a list's repaint.
class TintedSvgEngine : public QIconEngine
{
public:
    TintedSvgEngine(const QString &path, const QColor &tint) : m_path(path), m_tint(tint), m_exists(QFile::exists(path))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, render(rect.size(), ratio, mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return QPixmap::fromImage(render(size, 1.0, mode));
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return QPixmap::fromImage(render(size, scale, mode));
    }

    QIconEngine *clone() const override { return new TintedSvgEngine(m_path, m_tint); }
    QString key() const override { return QStringLiteral("lumatrope-symbol"); }
    bool isNull() override { return !m_exists; }

private:
    // A few sizes and modes of one icon are in use at a time; more than that means sizes that came
    // and went (a window dragged between screens), and those drawings start again.
    static constexpr int keptDrawings = 16;

    QColor colour(QIcon::Mode mode) const
    {
        QColor color = m_tint;
        if (!color.isValid()) {
            const QPalette palette = QGuiApplication::palette();
            color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText);
        } else if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.4f);
        }
        return color;
    }

    QImage render(const QSize &size, qreal ratio, QIcon::Mode mode)
    {
        const QColor color = colour(mode);
        const QString key = QStringLiteral("%1x%2@%3#%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio)
                                .arg(color.rgba64().operator quint64());
        if (const auto drawn = m_drawings.constFind(key); drawn != m_drawings.constEnd())
            return *drawn;
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_path);
        if (!m_renderer->isValid())
            return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF logical(size);
        const qreal side = qMin(logical.width(), logical.height());
        m_renderer->render(&painter, QRectF((logical.width() - side) / 2, (logical.height() - side) / 2, side, side));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), logical), color);
        painter.end();
        if (m_drawings.size() >= keptDrawings)
            m_drawings.clear();
        m_drawings.insert(key, image);
        return image;
    }

    QString m_path;
    QColor m_tint;
    bool m_exists;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<QString, QImage> m_drawings;
};

} // namespace

QString themeName(const QString &symbol)
{
    return table().value(symbol);
}

QStringList symbols()
{
    QStringList list = table().keys();
    list.sort();
    return list;
}

QString fallbackPath(const QString &symbol)
{
    return Paths::resourceFolder() + QLatin1String("/Symbols/") + symbol + QLatin1String(".svg");
}

QIcon fallbackIcon(const QString &symbol, const QColor &tint)
{
    return QIcon(new TintedSvgEngine(fallbackPath(symbol), tint));
}

QIcon icon(const QString &symbol)
{
    const QString name = themeName(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return fallbackIcon(symbol);
}

} // namespace SymbolIcons
