#include "Framewright/Design/AppIcon.h"

#include "Platform/Paths/Paths.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace AppIcon {

const QList<int> &sizes()
{
    static const QList<int> list { 16, 22, 24, 32, 48, 64, 128, 256 };
    return list;
}

QString svgPath()
{
    return Paths::resourceFolder() + QLatin1String("/AppIcon/lumatrope.svg");
}

QIcon icon()
{
    QSvgRenderer renderer(svgPath());
    if (!renderer.isValid())
        return QIcon::fromTheme(QStringLiteral("lumatrope"));
    // Drawn at each size rather than scaled from one: the small sizes keep their strokes crisp.
    QIcon drawn;
    for (const int side : sizes()) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        drawn.addPixmap(QPixmap::fromImage(image));
    }
    return drawn;
}

void install()
{
    QApplication::setWindowIcon(icon());
}

} // namespace AppIcon
