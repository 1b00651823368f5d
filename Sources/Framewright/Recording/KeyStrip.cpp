/*
 * Measures, places and paints a row of key caps, and wraps this in a widget. Everything scales
 * from the cap height: caps are measured with the font they are painted in, and paddings and gaps
 * are fixed fractions of that height. size() and paint() derive the same lengths separately, so a
 * ratio changed in one must change in the other. KeyStripView stores the caps and works out the
 * strip's rectangle anew for both repaint requests and painting.
 */
#include "Framewright/Recording/KeyStrip.h"

#include "Framewright/Design/Glass.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QFont capFont(double height)
{
    QFont font;
    // Qt needs a pixel size above zero, hence the floor of 1; a height of 44 gives 22.
    font.setPixelSize(std::max(1, int(std::lround(height * 0.5))));
    font.setWeight(QFont::Medium);
    return font;
}

// Pads the text on both sides but never gets narrower than a square. At height 44 the padding is
// 10 a side, so text 50.3 wide gives 71, while text 12 wide gives 44.
double capWidth(const QString &cap, double height)
{
    const double text = QFontMetricsF(capFont(height)).horizontalAdvance(cap);
    return std::max(height, std::ceil(text + 2 * height / 4.4));
}

double stripWidth(const QStringList &caps, double height)
{
    double width = 0;
    for (const QString &cap : caps)
        width += capWidth(cap, height);
    // Gaps lie only between caps: three square caps at height 44 take 132 + 2 * 8 = 148.
    if (caps.size() > 1)
        width += (caps.size() - 1) * height / 5.5;
    return width;
}

} // namespace

double KeyStrip::capHeight(double keystrokeSize)
{
    return std::clamp(keystrokeSize, 0.0, 1.0) * 24 + 32;
}

QSize KeyStrip::size(const QStringList &caps, const RecordingSettings &settings)
{
    if (caps.isEmpty())
        return {};
    const double height = capHeight(settings.keystrokeSize);
    double width = stripWidth(caps, height);
    double tall = height;
    // The glass adds one gap's width on each side, turning 148x44 into 164x60.
    if (settings.keystrokeGlass) {
        width += 2 * height / 5.5;
        tall += 2 * height / 5.5;
    }
    // Rounds up so that the integer rectangle never cuts off a fraction of a cap.
    return QSize(int(std::ceil(width)), int(std::ceil(tall)));
}

// A 164x60 strip at the bottom centre of a 1000x600 area lands at (418,516).
QRect KeyStrip::place(QSize strip, QSize area, KeystrokePosition position)
{
    int x = 0;
    int y = 0;
    switch (position) {
    case KeystrokePosition::topLeft:
    case KeystrokePosition::bottomLeft:
        x = edge;
        break;
    case KeystrokePosition::topCentre:
    case KeystrokePosition::bottomCentre:
        x = (area.width() - strip.width()) / 2;
        break;
    case KeystrokePosition::topRight:
    case KeystrokePosition::bottomRight:
        x = area.width() - edge - strip.width();
        break;
    }
    const bool top = position == KeystrokePosition::topLeft || position == KeystrokePosition::topCentre
        || position == KeystrokePosition::topRight;
    y = top ? edge : area.height() - edge - strip.height();
    return QRect(QPoint(x, y), strip);
}

// Caps run from the left at their own measured size and are not stretched to `rect`, so it must
// come from size() with the same caps and settings.
void KeyStrip::paint(
    QPainter &painter, const QRect &rect, const QStringList &caps, const RecordingSettings &settings, bool translucent)
{
    if (caps.isEmpty())
        return;
    const double height = capHeight(settings.keystrokeSize);
    const bool dark = settings.keystrokeLook == KeystrokeLook::dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF inner = QRectF(rect);
    if (settings.keystrokeGlass) {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(40, 40, 44) : QColor(246, 246, 248));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        GlassBackground::paint(painter, QRectF(rect), GlassShape::roundedRect(16), palette, translucent);
        const double pad = height / 5.5;
        inner.adjust(pad, pad, -pad, -pad);
    }
    double x = inner.left();
    const double radius = height / 4.4;
    painter.setFont(capFont(height));
    for (const QString &cap : caps) {
        // Centring vertically shares out the height that size() gained by rounding up.
        const QRectF plate(x, inner.top() + (inner.height() - height) / 2, capWidth(cap, height), height);
        QPainterPath path;
        path.addRoundedRect(plate, radius, radius);
        // The outer shadow, then the lower edge that makes the cap look pressed into the strip.
        painter.fillPath(path.translated(0, 3), QColor(0, 0, 0, dark ? 77 : 26));
        painter.fillPath(path.translated(0, 1.5), QColor(0, 0, 0, 36));
        QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
        gradient.setColorAt(0, dark ? QColor::fromRgbF(0.24f, 0.24f, 0.24f) : QColor(Qt::white));
        gradient.setColorAt(1, dark ? QColor::fromRgbF(0.18f, 0.18f, 0.18f) : QColor::fromRgbF(0.96f, 0.96f, 0.96f));
        // Painted last, over both shadows, so that little more than their shifted lower edges
        // stays visible.
        painter.fillPath(path, gradient);
        painter.setPen(dark ? QColor(Qt::white) : QColor(0, 0, 0, 219));
        painter.drawText(plate, Qt::AlignCenter, cap);
        x += plate.width() + height / 5.5;
    }
    painter.restore();
}

// The lead is added once per axis, since it lies only at the left and top.
KeyStripView::KeyStripView(const RecordingSettings &settings, QSize area, int lead, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_area(area), m_lead(lead)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(area + QSize(lead, lead));
}

void KeyStripView::setCaps(const QStringList &caps)
{
    if (caps == m_caps)
        return;
    // The view covers the whole recorded area; only the strip's old and new places change. The caps'
    // shadows and the glass's hairline reach a little past the strip.
    const auto painted = [this] {
        const QRect strip = stripRect();
        return strip.isEmpty() ? QRegion() : QRegion(strip.marginsAdded(QMargins(4, 4, 4, 4)));
    };
    // Taken before the caps change, because stripRect() reads m_caps; afterwards the old place
    // would be lost and its pixels would stay on screen.
    const QRegion before = painted();
    m_caps = caps;
    update(before + painted());
}

QRect KeyStripView::stripRect() const
{
    if (m_caps.isEmpty())
        return {};
    // place() answers in area coordinates; the lead moves them into the view's, so a lead of 10
    // puts a top left strip at (34,34).
    return KeyStrip::place(KeyStrip::size(m_caps, m_settings), m_area, m_settings.keystrokePosition)
        .translated(m_lead, m_lead);
}

void KeyStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clears by replacing pixels, which also erases the old strip when the caps have become empty
    // and paint() draws nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The translucency may be set on this view or on the window that holds it.
    KeyStrip::paint(painter, stripRect(), m_caps, m_settings,
        testAttribute(Qt::WA_TranslucentBackground)
            || (window() && window()->testAttribute(Qt::WA_TranslucentBackground)));
}
