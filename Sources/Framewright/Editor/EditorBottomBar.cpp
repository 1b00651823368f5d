/*
 * Builds the editor's bottom bar: a zoom button with its pop-up menu, a handle that drags the
 * capture out as a file, and the search, pin and copy buttons. The bar does none of that work
 * itself; clicks leave as signals, and the menu and the file come from functions given to the
 * constructor. The handle goes through a fixed order: a press prepares the file, enough movement
 * begins the drag, and a callback then receives the file or nothing. The owner pushes zoom text,
 * search state and activity back in through the setters.
 */
#include "Framewright/Editor/EditorBottomBar.h"

#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorWindowLayout.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>

EditorDragSource::EditorDragSource(MakeFile makeFile, QWidget *parent)
    : QWidget(parent), m_makeFile(std::move(makeFile))
{
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag the capture into another app or a folder"));
    setAccessibleName(QStringLiteral("Drag Me"));
    setAccessibleDescription(QStringLiteral("Drag the capture into another app or a folder"));
    setFixedHeight(34);
}

// Turning the handle off also forgets a press under way, so that moving on with the button held
// starts no drag.
void EditorDragSource::setActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (!active)
        m_pressedAt.reset();
    update();
}

QSize EditorDragSource::sizeHint() const
{
    return { fontMetrics().horizontalAdvance(QStringLiteral("Drag Me")) + 16 + 10 + 16 + 16, 34 };
}

void EditorDragSource::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline, which is centred on the plate's edge, inside the
    // widget instead of cut off at its border.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Button);
    if (m_hovering && m_active)
        fill = fill.darker(108);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, plate.height() / 2, plate.height() / 2);
    // Three short lines, then the words.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    painter.setPen(QPen(secondary, 1.5, Qt::SolidLine, Qt::RoundCap));
    const double x = 16;
    const double middle = height() / 2.0;
    // At the fixed height of 34 the lines lie at 13, 17 and 21.
    for (int i = -1; i <= 1; ++i)
        painter.drawLine(QPointF(x, middle + i * 4), QPointF(x + 14, middle + i * 4));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(x + 14 + 10, 0, width() - x - 24, height()), Qt::AlignVCenter | Qt::AlignLeft,
        QStringLiteral("Drag Me"));
}

void EditorDragSource::mousePressEvent(QMouseEvent *event)
{
    // Drops what an earlier press left behind before a new file is prepared. Preparing happens at
    // the press, before it is known whether a drag will follow.
    m_drag.reset();
    if (m_active && event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition();
        m_drag.prepare(m_makeFile);
    } else {
        m_pressedAt.reset();
    }
}

void EditorDragSource::mouseMoveEvent(QMouseEvent *event)
{
    // Without a remembered press, or before the pointer has gone far enough from it, a move means
    // nothing.
    if (!m_pressedAt || !EditorWindowLayout::startsDrag(*m_pressedAt, event->globalPosition()))
        return;
    // Cleared before the drag begins, so that further moves of the same press cannot begin a
    // second one.
    m_pressedAt.reset();
    m_drag.begin([this](const std::optional<EditorDragFile> &file) { drag(file); }, [] {});
}

void EditorDragSource::drag(const std::optional<EditorDragFile> &file)
{
    // No file could be made: the user hears a beep and the owner learns of it through the signal.
    if (!file) {
        QApplication::beep();
        Q_EMIT dragFailed();
        return;
    }
    // The drag takes ownership of the MIME data, and Qt cleans up the drag object itself, so
    // neither is deleted here.
    auto *mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(file->path) });
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QSize size = EditorWindowLayout::dragImageSize(file->image.size());
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels and then marked with the ratio, so the picture stays sharp: 160 by
    // 100 at ratio 2 is a 320 by 200 pixmap shown at 160 by 100. The hot spot below is in the
    // unscaled size.
    QPixmap picture
        = QPixmap::fromImage(file->image.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(size.width() / 2, size.height() / 2));
    // Copy is the only action offered, so a target cannot ask to move the file. The call returns
    // once the drag has ended.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void EditorDragSource::mouseReleaseEvent(QMouseEvent *)
{
    m_pressedAt.reset();
    // Let go before the file was made: nothing is dragged.
    m_drag.release();
}

void EditorDragSource::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void EditorDragSource::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

namespace {

QToolButton *barButton(
    const QString &title, const QString &name, const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(name);
    button->setFixedHeight(34);
    return button;
}

// The search symbol drawn once into an icon, so that the button lays it out like the other symbols.
QIcon searchThisIcon(const QPalette &palette)
{
    // A widget that is never shown and has no parent, so it must be given palette and size by
    // hand. The icon keeps the colours of this moment.
    SearchThisSymbol symbol;
    symbol.setPalette(palette);
    symbol.resize(16, 16);
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would cover the transparent fill.
    symbol.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return QIcon(picture);
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 18);
    // Auto-fill paints with the Window role, so the faint text colour is put there.
    line->setAutoFillBackground(true);
    QPalette shade = line->palette();
    QColor ink = shade.color(QPalette::WindowText);
    ink.setAlphaF(0.12);
    shade.setColor(QPalette::Window, ink);
    line->setPalette(shade);
    return line;
}

} // namespace

EditorBottomBar::EditorBottomBar(
    std::function<QMenu *(QWidget *parent)> zoomMenu, EditorDragSource::MakeFile makeFile, QWidget *parent)
    : QWidget(parent), m_zoomMenu(std::move(zoomMenu))
{
    setFixedHeight(EditorWindowLayout::bottomBarHeight);
    setAutoFillBackground(false);

    // Three columns, the outer two stretching alike, so that the drag handle sits in the bar's middle
    // whatever the two sides hold.
    auto *row = new QGridLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setColumnStretch(0, 1);
    row->setColumnStretch(2, 1);

    m_zoom = new QToolButton(this);
    m_zoom->setText(QStringLiteral("100%"));
    m_zoom->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down")));
    m_zoom->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_zoom->setLayoutDirection(Qt::RightToLeft); // the chevron follows the text
    m_zoom->setFont(Theme::tabular(m_zoom->font()));
    m_zoom->setMinimumWidth(44 + 28);
    m_zoom->setFixedHeight(34);
    m_zoom->setAutoRaise(true);
    m_zoom->setToolTip(QStringLiteral("Zoom: Ctrl++ and Ctrl+−, or Ctrl+scroll"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    connect(m_zoom, &QToolButton::clicked, this, [this] {
        if (!m_zoomMenu)
            return;
        // A new menu is needed for each click, because it deletes itself on closing. The function
        // must not return null.
        QMenu *menu = m_zoomMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Above the button, 6 points clear of it, its left edge on the button's.
        const QSize size = menu->sizeHint();
        // A menu 120 high is placed with its top 126 above the button's top.
        menu->popup(m_zoom->mapToGlobal(QPoint(0, -6 - size.height())));
    });
    // Absolute: the button runs right to left inside, so that its chevron follows the text.
    row->addWidget(m_zoom, 0, 0, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);

    m_drag = new EditorDragSource(std::move(makeFile), this);
    row->addWidget(m_drag, 0, 1, Qt::AlignCenter);

    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_search = barButton(QString(), QString(), QString(), QString(), m_buttons);
    m_search->setObjectName(QStringLiteral("editor.search"));
    m_search->setIcon(searchThisIcon(palette()));
    // The button was made blank; its words come from this one function, at the start as well as
    // later.
    setSearchState(false, std::nullopt);
    connect(m_search, &QToolButton::clicked, this, &EditorBottomBar::searchRequested);
    QToolButton *pin = barButton(QStringLiteral("Pin"), QStringLiteral("Pin to Screen"), QStringLiteral("pin"),
        QStringLiteral("Pin to Screen"), m_buttons);
    connect(pin, &QToolButton::clicked, this, &EditorBottomBar::pinRequested);
    QToolButton *copy = barButton(QStringLiteral("Copy"), QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
        QStringLiteral("Copy (Ctrl+C)"), m_buttons);
    connect(copy, &QToolButton::clicked, this, &EditorBottomBar::copyRequested);
    buttons->addWidget(m_search);
    buttons->addWidget(divider(m_buttons));
    buttons->addWidget(pin);
    buttons->addWidget(divider(m_buttons));
    buttons->addWidget(copy);
    row->addWidget(m_buttons, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
}

void EditorBottomBar::setZoomText(const QString &text)
{
    m_zoom->setText(text);
    m_zoom->setAccessibleDescription(text);
}

void EditorBottomBar::setSearchState(bool searching, const std::optional<QString> &outcome)
{
    // A running search hides any earlier outcome. The button stays clickable and sends the same
    // signal as before, so the receiver has to tell a start from a stop.
    if (searching) {
        m_search->setText(QStringLiteral("Searching…"));
        m_search->setAccessibleName(QStringLiteral("Searching"));
        m_search->setToolTip(QStringLiteral("Searching. Click to stop."));
        return;
    }
    // An outcome replaces only the visible text; with none, or an empty one, the usual words
    // return.
    m_search->setText(outcome && !outcome->isEmpty() ? *outcome : QStringLiteral("Search this"));
    m_search->setAccessibleName(QStringLiteral("Search this"));
    m_search->setToolTip(QStringLiteral("Search the web for this screenshot"));
}

QString EditorBottomBar::zoomText() const
{
    return m_zoom->text();
}

void EditorBottomBar::setActive(bool active)
{
    m_active = active;
    m_drag->setActive(active);
    // The zoom button is left out, so it stays usable and undimmed while the bar is inactive. An
    // effect can belong to one widget only, so each gets its own, and setting a new one deletes
    // the one before.
    for (QWidget *widget : { static_cast<QWidget *>(m_drag), m_buttons }) {
        widget->setEnabled(active);
        auto *dim = new QGraphicsOpacityEffect(widget);
        dim->setOpacity(active ? 1.0 : 0.4);
        widget->setGraphicsEffect(dim);
    }
}

void EditorBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The bar paints its own background, with a thin rule along the top edge drawn after the fill
    // so that it stays visible.
    painter.fillRect(rect(), Theme::raised().resolve(palette()));
    painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::rule(palette()));
}
