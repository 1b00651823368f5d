#include "Framewright/Design/NoticeView.h"

#include "Framewright/Design/ElidingLabel.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// As many lines as the text takes.
constexpr int wholeText = 1000;

// The symbol on a faint rounded tile.
class IconTile : public QWidget
{
public:
    explicit IconTile(const QString &symbol, QWidget *parent = nullptr) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(30, 30);
        setAccessibleName(QString()); // decorative
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = palette().color(QPalette::WindowText);
        plate.setAlphaF(0.06f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, plate);
        const QSize iconSize(16, 16);
        const QPixmap pixmap = SymbolIcons::icon(m_symbol).pixmap(iconSize, devicePixelRatioF());
        painter.drawPixmap(
            QRect(QPoint((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), iconSize), pixmap);
    }

private:
    QString m_symbol;
};

} // namespace

NoticeButton::NoticeButton(const QString &title, bool quiet, QWidget *parent) : QAbstractButton(parent), m_quiet(quiet)
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    QFont buttonFont = font();
    buttonFont.setPixelSize(13);
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hoverProgress = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

qreal NoticeButton::plateOpacity(bool quiet, bool pressed, bool hovered)
{
    if (pressed)
        return 0.16;
    if (hovered)
        return 0.10;
    return quiet ? 0.0 : 0.06;
}

QSize NoticeButton::sizeHint() const
{
    const int padding = m_quiet ? 10 : 14;
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 2 * padding, 28);
}

void NoticeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rest = plateOpacity(m_quiet, false, false);
    const qreal hover = plateOpacity(m_quiet, false, true);
    const qreal opacity = isDown() ? plateOpacity(m_quiet, true, m_hovered) : rest + (hover - rest) * m_hoverProgress;
    QColor plate = palette().color(QPalette::WindowText);
    plate.setAlphaF(float(opacity));
    QPainterPath capsule;
    const QRectF r(rect());
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, plate);
    painter.setPen(m_quiet ? Theme::ink2().resolve(palette()) : palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void NoticeButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_animation->stop();
    m_animation->setStartValue(m_hoverProgress);
    m_animation->setEndValue(1.0);
    m_animation->start();
    QAbstractButton::enterEvent(event);
}

void NoticeButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_animation->stop();
    m_animation->setStartValue(m_hoverProgress);
    m_animation->setEndValue(0.0);
    m_animation->start();
    QAbstractButton::leaveEvent(event);
}

NoticeView::NoticeView(
    const Content &content, std::function<void()> action, std::function<void()> later, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    setFixedWidth(content.laterTitle ? waitingWidth : plainWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);

    row->addWidget(new IconTile(content.symbol), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    m_title = new ElidingLabel(content.title);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // The desktops' interface fonts run wider than the one the card was measured with: beside the two
    // buttons of a waiting notice a title of one line was cut. It takes the lines it needs instead.
    m_title->setMaximumLines(wholeText);
    column->addWidget(m_title);
    m_message = new ElidingLabel(content.message);
    QFont messageFont = m_message->font();
    if (content.isFileName) {
        messageFont.setPixelSize(11);
        messageFont = Theme::tabular(messageFont);
        m_message->setElideMode(Qt::ElideMiddle);
        m_message->setMaximumLines(1);
        m_message->setTextColor(Theme::ink2().resolve(palette()));
    } else {
        messageFont.setPixelSize(12);
        // A notice says all it has to say (where a recovered capture is kept, why a save failed): the
        // card grows a line rather than cut the sentence short.
        m_message->setMaximumLines(wholeText);
    }
    m_message->setFont(messageFont);
    column->addWidget(m_message);
    row->addLayout(column, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    if (content.laterTitle) {
        m_laterButton = new NoticeButton(*content.laterTitle, true);
        connect(m_laterButton, &QAbstractButton::clicked, this, [later] {
            if (later)
                later();
        });
        buttons->addWidget(m_laterButton);
    }
    if (content.actionTitle) {
        m_actionButton = new NoticeButton(*content.actionTitle, false);
        connect(m_actionButton, &QAbstractButton::clicked, this, [action] {
            if (action)
                action();
        });
        buttons->addWidget(m_actionButton);
    }
    row->addLayout(buttons, 0);

    setAccessibleName(content.title + QLatin1String(". ") + content.message);
}
