/*
 * Builds a strip of fixed height from an optional title and a key cap with its label for each
 * entry, then hands it to the glass frame as content. The layout is made once, in the constructor.
 */
#include "Framewright/Design/HintBar.h"

#include "Framewright/Design/KeyCap.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int fontPixels = 12;
constexpr int spacing = 16;
constexpr int itemSpacing = 6;
constexpr int horizontalPadding = 16;
constexpr int barHeight = 36;

} // namespace

HintBar::HintBar(const QString &title, const QList<Key> &keys, QWidget *parent)
    : GlassFrame(GlassShape::capsule(), nullptr, parent), m_title(title), m_keys(keys)
{
    auto *strip = new QWidget;
    QFont stripFont = strip->font();
    stripFont.setPixelSize(fontPixels);
    strip->setFont(stripFont);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(spacing);
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title);
        // The label has no parent yet, so its own font would not be the strip's; starting from
        // stripFont keeps the 12-pixel size.
        QFont titleFont = stripFont;
        titleFont.setWeight(QFont::DemiBold);
        titleLabel->setFont(titleFont);
        row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    }
    for (const Key &key : keys) {
        auto *item = new QHBoxLayout;
        item->setSpacing(itemSpacing);
        item->addWidget(new KeyCap(key.first), 0, Qt::AlignVCenter);
        item->addWidget(new QLabel(key.second), 0, Qt::AlignVCenter);
        // Joining the strip's layout gives the caps and labels their parent, and through it the
        // strip's font.
        row->addLayout(item);
    }
    strip->setFixedHeight(barHeight);
    setContent(strip);
    // As wide as its content, never truncated.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}
