#pragma once

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>

// Pieces of the library's tiles painted once into images of their own and afterwards only copied.
// The raster engine hands every antialiased shape taller than about a hundred lines (a tile's well, its
// picture's outline, the selection ring) and every scaled, clipped picture to helper threads and waits
// for them: on a busy machine one late helper makes a whole frame late. A copied image stays on the
// painting thread. The cache is bounded by the bytes of its images.
class LibraryTileSprites
{
public:
    // Where a piece lands in device pixels: the whole pixels it touches, and where inside the first of
    // them it begins. Pieces that agree in the key, the size, the phase and the scale look the same
    // wherever they are drawn.
    struct Placement
    {
        QRect device;
        QPointF phase;
        qreal scale = 1;
    };

    explicit LibraryTileSprites(qsizetype byteLimit);

    // Only a scale and a translation keep a piece pixel for pixel the same at another place.
    static std::optional<Placement> place(const QTransform &deviceTransform, const QRectF &bounds);

    // Draws what `paint` draws through a painter like `painter` within `bounds` (the painter's
    // coordinates), from the image kept under `key` when there is one. The key names everything that
    // `paint` draws other than its place. Under a transform a copy cannot follow, `paint` draws directly.
    template<typename Paint> void draw(QPainter &painter, const QString &key, const QRectF &bounds, Paint &&paint);

    void setByteLimit(qsizetype bytes) { m_images.setMaxCost(bytes); }
    qsizetype byteLimit() const { return m_images.maxCost(); }
    qsizetype bytesInUse() const { return m_images.totalCost(); }
    qsizetype count() const { return m_images.count(); }
    void clear() { m_images.clear(); }

private:
    struct Key
    {
        QString name;
        QSizeF size;
        QPointF phase;
        qreal scale = 1;

        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(
                seed, key.name, key.size.width(), key.size.height(), key.phase.x(), key.phase.y(), key.scale);
        }
    };

    std::optional<QImage> lookUp(const QString &name, const QRectF &bounds, const Placement &placement);
    QImage blank(const Placement &placement) const;
    void keep(const QString &name, const QRectF &bounds, const Placement &placement, QImage &image);
    static void blit(QPainter &painter, const Placement &placement, const QImage &image);
    static void prepare(QPainter &sprite, const QPainter &painter, const Placement &placement);

    QCache<Key, QImage> m_images;
};

template<typename Paint>
void LibraryTileSprites::draw(QPainter &painter, const QString &key, const QRectF &bounds, Paint &&paint)
{
    const std::optional<Placement> placement = place(painter.deviceTransform(), bounds);
    if (!placement || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) {
        paint(painter);
        return;
    }
    std::optional<QImage> image = lookUp(key, bounds, *placement);
    if (!image) {
        image = blank(*placement);
        QPainter sprite(&*image);
        prepare(sprite, painter, *placement);
        paint(sprite);
        sprite.end();
        keep(key, bounds, *placement, *image);
    }
    blit(painter, *placement, *image);
}
