/*
 * Draws the click-to-record field of one capture action and the key caps inside it. A click asks
 * the shared store to record; the store then reads the keyboard and emits signals, and refresh()
 * answers them by renewing the tooltip, the accessible description, the size and the picture.
 * text() and caps() read the store anew on each call, and sizeHint() and paintEvent() both build
 * on them, so the measured and the drawn content agree. The widget's own state is its action and
 * the hover flag.
 */
#include "Framewright/Shortcuts/ShortcutRecorder.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Keys/Modifiers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int fieldMinimumWidth = 136;
constexpr int fieldHeight = 26;
constexpr int padding = 8;
constexpr int capGap = 3;

QFont fieldFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(9);
    return font;
}

// Measuring and painting both go through this font; with different fonts a name could outgrow its
// cap.
QFont capFont(const QFont &base)
{
    QFont font = fieldFont(base);
    font.setWeight(QFont::Medium);
    return font;
}

QString modifierNames()
{
    // value() gives an empty string for an index past the end, so a shorter list would leave a gap
    // in the sentence instead of failing.
    const QStringList names = ModifierKeys::names(Modifier::ctrl | Modifier::alt | Modifier::super);
    return QStringLiteral("%1, %2 or %3").arg(names.value(0), names.value(1), names.value(2));
}

} // namespace

namespace ShortcutKeyCap {

// Ten pixels are added to the name's width, and a cap is at least as wide as it is high: a name 9
// pixels wide gives max(22, 19) = 22, one 30 wide gives 40.
QSize size(const QString &key, const QFont &font)
{
    const QFontMetrics metrics(capFont(font));
    return QSize(std::max(22, metrics.horizontalAdvance(key) + 10), 22);
}

void paint(QPainter &painter, const QRectF &rect, const QString &key, const QPalette &palette)
{
    const bool dark = Theme::isDark(palette);
    QPainterPath path;
    // Pulled in by half the pen width of 0.5, so that the outline stays inside the rectangle.
    path.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    painter.fillPath(path, dark ? QColor::fromRgbF(0.17f, 0.17f, 0.17f) : palette.color(QPalette::Base));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 46), 0.5));
    painter.drawPath(path);
    painter.setPen(palette.color(QPalette::Text));
    // The font stays set on the painter for the next cap; capFont() sets fixed values, so applying
    // it again changes nothing.
    painter.setFont(capFont(painter.font()));
    painter.drawText(rect, Qt::AlignCenter, key);
}

} // namespace ShortcutKeyCap

ShortcutRecorder::ShortcutRecorder(CaptureAction action, ShortcutStore &store, QWidget *parent)
    : QAbstractButton(parent), m_action(action), m_store(store)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(CaptureActions::title(action));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_store.startRecording(m_action); });
    // Every field listens to the shared store whatever the action, so a field that loses the
    // recording to another one is refreshed as well.
    for (auto signal : { &ShortcutStore::recordingChanged, &ShortcutStore::heldModifiersChanged,
             &ShortcutStore::refusedChanged, &ShortcutStore::shortcutsChanged })
        connect(&m_store, signal, this, &ShortcutRecorder::refresh);
    refresh();
}

bool ShortcutRecorder::isRecording() const
{
    // An empty optional equals no action, so this is false while nothing is recorded.
    return m_store.recording() == m_action;
}

// Held modifiers win over a refusal: after a refused Shift+A the field still shows Shift, and the
// "Add" hint appears once Shift is released. With a shortcut set and no recording the text is
// empty, because caps() then supplies the content.
QString ShortcutRecorder::text() const
{
    if (isRecording()) {
        if (m_store.heldModifiers())
            return ModifierKeys::names(m_store.heldModifiers()).join(QLatin1Char('+'));
        if (m_store.refused())
            return QStringLiteral("Add ") + modifierNames();
        return QStringLiteral("Type a shortcut…");
    }
    if (!m_store.shortcut(m_action))
        return QStringLiteral("Record Shortcut");
    return {};
}

QStringList ShortcutRecorder::caps() const
{
    if (isRecording())
        return {};
    const std::optional<Shortcut> shortcut = m_store.shortcut(m_action);
    if (!shortcut)
        return {};
    QStringList caps = Shortcut::symbols(shortcut->modifiers);
    caps.append(shortcut->keyName());
    return caps;
}

void ShortcutRecorder::refresh()
{
    const bool recording = isRecording();
    setToolTip(recording ? QStringLiteral("Type a shortcut: a key with %1, or a function key or § on its own. Delete "
                                          "removes it; Esc cancels.")
                               .arg(modifierNames())
                         : QStringLiteral("Click to record a shortcut"));
    const std::optional<Shortcut> shortcut = m_store.shortcut(m_action);
    setAccessibleDescription(recording ? QStringLiteral("Recording")
            : shortcut                 ? shortcut->description()
                                       : QStringLiteral("None"));
    // The size policy is fixed, so the layout resizes the field only when it is told to ask for
    // the hint again.
    updateGeometry();
    update();
}

// Caps 30, 24 and 22 wide take 76 + 2 * 3 = 82 pixels, and 98 with the padding, so the minimum of
// 136 applies; content wider than 120 makes the field grow.
QSize ShortcutRecorder::sizeHint() const
{
    int content = 0;
    const QStringList keys = caps();
    if (keys.isEmpty()) {
        content = QFontMetrics(fieldFont(font())).horizontalAdvance(text());
    } else {
        for (const QString &key : keys)
            content += ShortcutKeyCap::size(key, font()).width();
        content += capGap * int(keys.size() - 1);
    }
    return QSize(std::max(fieldMinimumWidth, content + 2 * padding), fieldHeight);
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = isRecording();
    const QPalette &colors = palette();
    // Three pixels on each side leave room for the recording ring; the half-pixel inset below puts
    // a one-pixel outline on whole pixels.
    const QRectF field = QRectF(rect()).adjusted(3, 0, -3, 0).intersected(QRectF(rect()));
    const QRectF plate
        = QRectF(field.x(), (height() - fieldHeight) / 2.0, field.width(), fieldHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(plate, 6, 6);
    if (recording) {
        QColor ring = colors.color(QPalette::Highlight);
        ring.setAlphaF(0.4f);
        painter.setPen(QPen(ring, 3));
        painter.drawPath(path);
    }
    // Filling after the ring covers the ring's inner half, so that it shows only outside the
    // plate.
    painter.fillPath(path, colors.color(QPalette::Base));
    if (m_hovering && !recording) {
        QColor tint = colors.color(QPalette::Text);
        tint.setAlphaF(0.04f);
        painter.fillPath(path, tint);
    }
    if (recording)
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1));
    else
        painter.setPen(QPen(Theme::isDark(colors) ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56), 0.5));
    painter.drawPath(path);
    if (hasFocus() && !recording) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawPath(path);
    }

    const QStringList keys = caps();
    if (keys.isEmpty()) {
        painter.setFont(fieldFont(font()));
        painter.setPen(Theme::ink2().resolve(colors));
        painter.drawText(plate, Qt::AlignCenter, text());
        return;
    }
    int total = capGap * int(keys.size() - 1);
    for (const QString &key : keys)
        total += ShortcutKeyCap::size(key, font()).width();
    // Centres the row of caps: in a field 136 wide the plate's centre is at 68, so a row of 82
    // starts at 27.
    qreal x = plate.center().x() - total / 2.0;
    for (const QString &key : keys) {
        const QSize size = ShortcutKeyCap::size(key, font());
        ShortcutKeyCap::paint(
            painter, QRectF(x, plate.center().y() - size.height() / 2.0, size.width(), size.height()), key, colors);
        x += size.width() + capGap;
    }
}

void ShortcutRecorder::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShortcutRecorder::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
