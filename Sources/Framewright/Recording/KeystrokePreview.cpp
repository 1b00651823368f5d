/*
 * A sample of the keystroke strip is shown over the area while it is being chosen. Changes of area
 * or settings are stored and lead to rebuild, which makes a new view and label, places the label
 * beside the strip and hands the view to the panel. The panel itself is made once and stays the
 * same window throughout.
 */
#include "Framewright/Recording/KeystrokePreview.h"

#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Recording/KeyStrip.h"
#include "Framewright/Shell/ScreenHelpers.h"

#include <QLabel>

namespace {

constexpr int labelHeight = 22;
constexpr int labelGap = 6;

bool atTop(KeystrokePosition position)
{
    return position == KeystrokePosition::topLeft || position == KeystrokePosition::topCentre
        || position == KeystrokePosition::topRight;
}

// The label's place beside the strip: below it for the top places, above it for the bottom ones,
// lined up with the strip's leading or trailing edge, or centred, as the strip is.
QRect labelPlace(const QRect &strip, QSize label, KeystrokePosition position)
{
    int x = strip.center().x() - label.width() / 2;
    if (position == KeystrokePosition::topLeft || position == KeystrokePosition::bottomLeft)
        x = strip.left();
    else if (position == KeystrokePosition::topRight || position == KeystrokePosition::bottomRight)
        x = strip.right() + 1 - label.width();
    // bottom() and right() are the last pixel inside a QRect, hence the + 1. A strip with top 500
    // and height 40 has bottom 539, so a label below it starts at 546; a label 22 high above it
    // starts at 472.
    const int y = atTop(position) ? strip.bottom() + 1 + labelGap : strip.top() - labelGap - label.height();
    return QRect(QPoint(x, y), label);
}

} // namespace

QStringList KeystrokePreview::sampleCaps()
{
    return { QStringLiteral("Ctrl"), QStringLiteral("K") };
}

QString KeystrokePreview::labelText(KeystrokeKeys keys)
{
    return keys == KeystrokeKeys::allKeys ? QStringLiteral("The keys you press show here")
                                          : QStringLiteral("Shortcuts you press show here");
}

KeystrokePreview::KeystrokePreview(const QRectF &area, const RecordingSettings &settings)
    : m_area(area), m_settings(settings)
{
    m_panel = new HUDPanel(nullptr, RecordBarPreviews::choosingLevel);
    m_panel->setObjectName(QStringLiteral("keystrokePreviewPanel"));
    m_panel->setWindowTitle(QStringLiteral("Lumatrope Keystroke Preview"));
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setWindowFlag(Qt::WindowTransparentForInput);
    // Above the selection's own window, which bypasses the window manager.
    m_panel->setWindowFlag(Qt::X11BypassWindowManagerHint);
    // Content and geometry are in place before the panel is first shown. The window flags also
    // come earlier, because changing them on a visible widget hides it.
    rebuild();
    m_panel->showOnTop();
}

KeystrokePreview::~KeystrokePreview()
{
    delete m_panel.data();
}

QWidget *KeystrokePreview::window() const
{
    return m_panel;
}

void KeystrokePreview::setArea(const QRectF &area)
{
    // An unchanged area costs nothing; setSettings has no such test and rebuilds on each call.
    if (area == m_area)
        return;
    m_area = area;
    rebuild();
}

void KeystrokePreview::setSettings(const RecordingSettings &settings)
{
    m_settings = settings;
    rebuild();
}

void KeystrokePreview::rebuild()
{
    if (!m_panel)
        return;
    // The model's area has y upwards. From here on the frame is in screen coordinates, and the
    // strip and label are relative to the view.
    const QRect frame = ScreenHelpers::fromModel(m_area);
    auto *view = new KeyStripView(m_settings, frame.size());
    view->setObjectName(QStringLiteral("keystrokePreview"));
    view->setCaps(sampleCaps());
    auto *label = new QLabel(labelText(m_settings.keystrokeKeys), view);
    label->setObjectName(QStringLiteral("keystrokePreviewLabel"));
    QFont font = label->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgba(28, 28, 30, 200); border-radius: 11px; padding: 0 10px; }"));
    // With font, style and height settled first, adjustSize has only the width left to fit to the
    // text.
    label->setFixedHeight(labelHeight);
    label->adjustSize();
    const QRect strip = view->stripRect();
    const QRect labelRect = labelPlace(strip, label->size(), m_settings.keystrokePosition);
    label->setGeometry(labelRect);
    m_panel->setRootView(view);
    m_panel->setGeometry(frame);
    // Without a compositor the window is cut to what it paints, so the area never shows black.
    if (!m_panel->isTranslucent())
        m_panel->setMask(QRegion(strip) + QRegion(labelRect));
}
