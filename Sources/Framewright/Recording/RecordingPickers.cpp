#include "Framewright/Recording/RecordingPickers.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Settings/PreferenceBinding.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/OptionTable.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

QColor clickColor(ClickColor color)
{
    switch (color) {
    case ClickColor::ink:
        return QColor(0x1c, 0x1c, 0x1e);
    case ClickColor::white:
        return QColor(Qt::white);
    case ClickColor::red:
        return QColor(0xff, 0x3b, 0x30);
    case ClickColor::amber:
        return QColor(0xff, 0x9f, 0x0a);
    case ClickColor::blue:
        return QColor(0x0a, 0x84, 0xff);
    }
    return QColor(Qt::gray);
}

QString colourName(ClickColor color)
{
    switch (color) {
    case ClickColor::ink:
        return QStringLiteral("Ink");
    case ClickColor::white:
        return QStringLiteral("White");
    case ClickColor::red:
        return QStringLiteral("Red");
    case ClickColor::amber:
        return QStringLiteral("Amber");
    case ClickColor::blue:
        return QStringLiteral("Blue");
    }
    return {};
}

QString positionTitle(KeystrokePosition position)
{
    switch (position) {
    case KeystrokePosition::topLeft:
        return QStringLiteral("Top left");
    case KeystrokePosition::topCentre:
        return QStringLiteral("Top centre");
    case KeystrokePosition::topRight:
        return QStringLiteral("Top right");
    case KeystrokePosition::bottomLeft:
        return QStringLiteral("Bottom left");
    case KeystrokePosition::bottomCentre:
        return QStringLiteral("Bottom centre");
    case KeystrokePosition::bottomRight:
        return QStringLiteral("Bottom right");
    }
    return {};
}

// A checkable cell that paints itself through a function of its state.
class PaintedChoice : public QAbstractButton
{
public:
    PaintedChoice(QSize size, std::function<void(QPainter &, const QRectF &, bool)> paint)
        : m_size(size), m_paint(std::move(paint))
    {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()), isChecked());
    }
    void nextCheckState() override { }

private:
    QSize m_size;
    std::function<void(QPainter &, const QRectF &, bool)> m_paint;
};

// Ties cells to a stored raw string: a click stores the cell's value; every change re-ticks.
void bindChoices(PreferencesStore &preferences, const QString &key, QWidget *owner,
    const QList<std::pair<PaintedChoice *, QString>> &cells)
{
    auto *binding = new PreferenceBinding(preferences, key, owner);
    const auto fill = [binding, cells] {
        // Only stored text names a cell, as the recording settings read these keys.
        const std::optional<QString> stored = StoredValues::text(binding->value());
        for (const auto &[cell, value] : cells)
            cell->setChecked(stored == value);
    };
    fill();
    QObject::connect(binding, &PreferenceBinding::changed, owner, fill);
    for (const auto &[cell, value] : cells) {
        QObject::connect(cell, &QAbstractButton::clicked, owner,
            [&preferences, key, value = value] { preferences.set(key, value); });
    }
}

} // namespace

namespace RecordingPickers {

QWidget *clickColors(PreferencesStore &preferences, const QString &key, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QList<std::pair<PaintedChoice *, QString>> cells;
    for (const ClickColor color : Options::allCases<ClickColor>()) {
        const QColor fillColour = clickColor(color);
        auto *cell = new PaintedChoice(QSize(24, 24), [fillColour](QPainter &painter, const QRectF &rect, bool on) {
            const QColor primary = QGuiApplication::palette().color(QPalette::WindowText);
            QColor edge = primary;
            edge.setAlphaF(0.25);
            const QRectF swatch = rect.adjusted(4, 4, -4, -4);
            painter.setBrush(fillColour);
            painter.setPen(QPen(edge, 0.5));
            painter.drawEllipse(swatch);
            if (on) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(primary, 2));
                painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
            }
        });
        cell->setToolTip(colourName(color));
        cell->setAccessibleName(colourName(color));
        cell->setObjectName(Options::rawValue(color));
        layout->addWidget(cell);
        cells.append({ cell, Options::rawValue(color) });
    }
    layout->addStretch(1);
    bindChoices(preferences, key, row, cells);
    return row;
}

QWidget *keystrokePositions(PreferencesStore &preferences, const QString &key, QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    QList<std::pair<PaintedChoice *, QString>> cells;
    int index = 0;
    for (const KeystrokePosition position : Options::allCases<KeystrokePosition>()) {
        const bool top = index < 3;
        const int column = index % 3;
        auto *cell = new PaintedChoice(QSize(40, 26), [top, column](QPainter &painter, const QRectF &rect, bool on) {
            const QPalette palette = QGuiApplication::palette();
            const QColor primary = palette.color(QPalette::WindowText);
            QColor edge = primary;
            edge.setAlphaF(on ? 0 : 0.12);
            painter.setBrush(on ? Theme::accentInk().resolve(palette) : palette.color(QPalette::Base));
            painter.setPen(QPen(edge, 0.5));
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            QColor marker = primary;
            marker.setAlphaF(0.28);
            const QRectF inner = rect.adjusted(5, 5, -5, -5);
            const qreal x = column == 0 ? inner.left() : column == 1 ? inner.center().x() - 7 : inner.right() - 14;
            const qreal y = top ? inner.top() : inner.bottom() - 4;
            painter.setPen(Qt::NoPen);
            painter.setBrush(on ? Theme::onAccent().resolve(palette) : marker);
            painter.drawRoundedRect(QRectF(x, y, 14, 4), 2, 2);
        });
        cell->setToolTip(positionTitle(position));
        cell->setAccessibleName(positionTitle(position));
        cell->setObjectName(Options::rawValue(position));
        layout->addWidget(cell, top ? 0 : 1, column);
        cells.append({ cell, Options::rawValue(position) });
        ++index;
    }
    bindChoices(preferences, key, grid, cells);
    return grid;
}

} // namespace RecordingPickers

ClickPreview::ClickPreview(const PreferencesStore &preferences, QWidget *parent)
    : QWidget(parent), m_preferences(preferences)
{
    setObjectName(QStringLiteral("clickPreview"));
    setMinimumHeight(84);
    setCursor(Qt::PointingHandCursor);
}

void ClickPreview::mousePressEvent(QMouseEvent *event)
{
    const RecordingSettings settings(m_preferences.completeView());
    m_rings.append({ event->position(), settings.animateClicks ? 0.0 : 1.0 });
    const int index = int(m_rings.size()) - 1;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(settings.animateClicks ? 450 : 600);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, index](const QVariant &value) {
        if (index < m_rings.size())
            m_rings[index].progress = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        // Rings leave once every one of them has played.
        bool allDone = true;
        for (const Ring &ring : std::as_const(m_rings))
            allDone = allDone && ring.progress >= 1;
        if (allDone)
            m_rings.clear();
        update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    update();
    event->accept();
}

void ClickPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = this->palette();
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setClipPath(plate);
    painter.fillPath(plate, palette.color(QPalette::Base));
    painter.setPen(Theme::ink2().resolve(palette));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Click here to try it"));
    const RecordingSettings settings(m_preferences.completeView());
    QColor colour = clickColor(settings.clickColor);
    for (const Ring &ring : std::as_const(m_rings)) {
        const qreal radius = settings.clickSize / 2 * (settings.animateClicks ? 0.6 + 0.4 * ring.progress : 1);
        QColor shade = colour;
        shade.setAlphaF(1 - 0.8 * ring.progress);
        if (settings.clickStyle == ClickStyle::filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
        } else {
            painter.setPen(QPen(shade, 3));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(ring.centre, radius, radius);
    }
    painter.setClipping(false);
    QColor edge = palette.color(QPalette::WindowText);
    edge.setAlphaF(0.1);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(plate);
}
