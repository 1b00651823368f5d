#include "Framewright/Editor/EditorCanvasView.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Editor/EditorMarks.h"
#include "Framewright/Editor/EditorRedactionChoice.h"
#include "Framewright/Editor/EditorUndoCommands.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

QRectF spanned(const QPointF &a, const QPointF &b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool samePatches(const QList<RedactionPatch> &a, const QList<RedactionPatch> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].image.cacheKey() != b[i].image.cacheKey() || a[i].rect != b[i].rect)
            return false;
    }
    return true;
}

} // namespace

EditorCanvasView::EditorCanvasView(
    const QImage &image, const QSizeF &pointSize, PreferencesStore *preferences, QWidget *parent)
    : QWidget(parent)
    , m_original(image)
    , m_source(image)
    , m_image(image)
    , m_imageSize(pointSize)
    , m_pixelScale(double(image.width()) / std::max(pointSize.width(), 1.0))
    , m_color(Theme::annotationColors().at(2).color)
    , m_redactionMode(EditorRedactionChoice::saved(preferences))
    , m_preferences(preferences)
    , m_appliedSource(image)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(QSizeF(pointSize.width(), pointSize.height()).toSize());
    refreshCursor();
}

EditorCanvasView::~EditorCanvasView()
{
    // A label field still open loses the keyboard as the canvas goes; its end of editing must not
    // reach a canvas that is half destroyed.
    if (m_labelField)
        disconnect(m_labelField, nullptr, this, nullptr);
}

void EditorCanvasView::setTool(EditorTool tool)
{
    m_tool = tool;
    refreshCursor();
}

void EditorCanvasView::setColor(const QColor &color)
{
    m_color = color;
    if (m_labelField) {
        QPalette palette = m_labelField->palette();
        palette.setColor(QPalette::Text, EditorAnnotation::textColor(color));
        m_labelField->setPalette(palette);
    }
    update();
}

QList<EditorAnnotation> EditorCanvasView::currentAnnotations() const
{
    QList<EditorAnnotation> marks = m_annotations;
    if (m_held) {
        const auto k = std::min<qsizetype>(m_held->index, marks.size());
        marks.insert(k, m_draft.value_or(m_held->mark));
    }
    return marks;
}

bool EditorCanvasView::differsFromOriginal() const
{
    return m_source.cacheKey() != m_original.cacheKey() || !m_annotations.isEmpty() || m_held.has_value();
}

double EditorCanvasView::imagePointsPerWidgetPoint() const
{
    return m_imageSize.width() / std::max(double(width()), 1.0);
}

double EditorCanvasView::widgetPointsPerImagePoint() const
{
    return double(width()) / std::max(m_imageSize.width(), 1e-9);
}

QPointF EditorCanvasView::imagePoint(const QPointF &widgetPoint) const
{
    const double sx = m_imageSize.width() / std::max(double(width()), 1.0);
    const double sy = m_imageSize.height() / std::max(double(height()), 1.0);
    return QPointF(widgetPoint.x() * sx, widgetPoint.y() * sy);
}

std::optional<int> EditorCanvasView::markIndex(const QPointF &point) const
{
    return EditorMarks::markIndex(m_annotations, point, 6 * imagePointsPerWidgetPoint());
}

int EditorCanvasView::nextStep() const
{
    return EditorMarks::nextStep(currentAnnotations());
}

// ----- The document's two steps -----

void EditorCanvasView::replaceAnnotations(const QList<EditorAnnotation> &marks, const QString &actionName)
{
    if (m_undoStack)
        m_undoStack->push(new EditorMarksCommand(this, m_annotations, marks, actionName));
    else
        storeAnnotations(marks);
}

void EditorCanvasView::setContent(const QImage &source, const QList<EditorAnnotation> &marks, const QString &actionName)
{
    if (m_undoStack)
        m_undoStack->push(new EditorContentCommand(this, m_source, m_annotations, source, marks, actionName));
    else
        storeContent(source, marks);
}

void EditorCanvasView::storeAnnotations(const QList<EditorAnnotation> &marks)
{
    m_annotations = marks;
    updateImage();
    update();
}

void EditorCanvasView::storeContent(const QImage &source, const QList<EditorAnnotation> &marks)
{
    m_source = source;
    m_imageSize = QSizeF(source.width() / m_pixelScale, source.height() / m_pixelScale);
    m_annotations = marks;
    updateImage();
    update();
}

void EditorCanvasView::updateImage()
{
    const QList<RedactionPatch> patches = EditorMarks::patches(m_annotations);
    if (m_appliedSource.cacheKey() == m_source.cacheKey() && samePatches(patches, m_appliedRedactions))
        return;
    m_appliedSource = m_source;
    m_appliedRedactions = patches;
    if (const auto pasted = EditorRedaction::apply(patches, m_source, m_pixelScale)) {
        m_image = *pasted;
        m_isImageCurrent = true;
    } else {
        m_image = m_source;
        m_isImageCurrent = patches.isEmpty();
    }
    Q_EMIT imageChanged();
}

// ----- Drawing -----

void EditorCanvasView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.scale(widgetPointsPerImagePoint(), double(height()) / std::max(m_imageSize.height(), 1e-9));
    if (m_draft && m_draft->isPatchedRedaction())
        m_draft->draw(painter);
    QList<EditorAnnotation> marks = m_annotations;
    if (m_draft && !m_draft->isPatchedRedaction())
        marks.append(*m_draft);
    EditorMarks::drawMarks(painter, marks);
    if (m_labelField) {
        const QString text = m_labelField->text().isEmpty() ? tr("Text") : m_labelField->text();
        EditorAnnotation bubble { EditorAnnotation::Label { text, m_labelOrigin }, m_color, {}, {} };
        bubble.draw(painter, false);
    }
}

void EditorCanvasView::refreshCursor()
{
    setCursor(EditorTools::cursorShape(m_tool));
}

// ----- Gestures -----

void EditorCanvasView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    endLabel(true);
    setFocus(Qt::MouseFocusReason);
    const QPointF p = imagePoint(event->position());
    if (p.x() < 0 || p.y() < 0 || p.x() > m_imageSize.width() || p.y() > m_imageSize.height())
        return;
    m_dragStart = p;
    const auto draft = [&](EditorAnnotation::Shape shape) { m_draft = EditorAnnotation { shape, m_color, {}, {} }; };
    switch (m_tool) {
    case EditorTool::move:
        grab(p);
        break;
    case EditorTool::arrow:
        draft(EditorAnnotation::Arrow { p, p });
        break;
    case EditorTool::rectangle:
        draft(EditorAnnotation::Rectangle { QRectF(p, QSizeF(0, 0)) });
        break;
    case EditorTool::highlighter:
        draft(EditorAnnotation::Highlighter { { p }, 24 });
        break;
    case EditorTool::pen:
        draft(EditorAnnotation::Pen { { p } });
        break;
    case EditorTool::text:
        beginLabel(p);
        break;
    case EditorTool::step: {
        const double radius = std::min(std::max(std::max(m_imageSize.width(), m_imageSize.height()) / 52, 16.0), 28.0);
        draft(EditorAnnotation::Step { nextStep(), p, radius });
        break;
    }
    case EditorTool::redact:
        draft(EditorAnnotation::Redaction { QRectF(p, QSizeF(0, 0)), m_redactionMode, QImage() });
        break;
    }
    update();
}

void EditorCanvasView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragStart) {
        if (m_tool == EditorTool::move && !m_held && !(event->buttons() & Qt::LeftButton))
            setCursor(markIndex(imagePoint(event->position())) ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    // Only what the draft covered and covers now is painted again (the page under it too).
    const QRectF before = m_draft ? m_draft->drawingBounds() : QRectF();
    const QPointF raw = imagePoint(event->position());
    const QPointF q(std::clamp(raw.x(), 0.0, m_imageSize.width()), std::clamp(raw.y(), 0.0, m_imageSize.height()));
    const QPointF s = *m_dragStart;
    if (m_held) {
        carry(q, s);
    } else if (m_draft) {
        const double minimumStep = 1.5 * imagePointsPerWidgetPoint();
        const auto farEnough = [&](const QList<QPointF> &points) {
            const QPointF d = q - points.last();
            return std::hypot(d.x(), d.y()) >= minimumStep;
        };
        std::visit(
            [&](auto &shape) {
                using Shape = std::decay_t<decltype(shape)>;
                if constexpr (std::is_same_v<Shape, EditorAnnotation::Arrow>) {
                    shape.tail = s;
                    shape.tip = q;
                } else if constexpr (std::is_same_v<Shape,
                                         EditorAnnotation::
                                             Rectangle> || std::is_same_v<Shape, EditorAnnotation::Ellipse>) {
                    shape.rect = spanned(s, q);
                } else if constexpr (std::is_same_v<Shape, EditorAnnotation::Highlighter>) {
                    if (event->modifiers() & Qt::ShiftModifier)
                        shape.points = { s, q };
                    else if (farEnough(shape.points))
                        shape.points.append(q);
                } else if constexpr (std::is_same_v<Shape, EditorAnnotation::Pen>) {
                    if (farEnough(shape.points))
                        shape.points.append(q);
                } else if constexpr (std::is_same_v<Shape, EditorAnnotation::Step>) {
                    shape.centre = q;
                } else if constexpr (std::is_same_v<Shape, EditorAnnotation::Redaction>) {
                    m_pendingCover = spanned(s, q);
                    scheduleCover();
                }
            },
            m_draft->shape);
    } else {
        return;
    }
    updateArea(before.united(m_draft ? m_draft->drawingBounds() : QRectF()));
    autoscroll(event->position());
}

void EditorCanvasView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragStart) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A cover still waiting for its turn is made now, so the release keeps what the pointer showed.
    if (m_pendingCover)
        renderCover();
    if (m_held) {
        putDown();
        m_draft.reset();
    } else if (m_draft) {
        const EditorAnnotation draft = *m_draft;
        m_draft.reset();
        if (!draft.isEmpty())
            replaceAnnotations(m_annotations + QList<EditorAnnotation> { draft }, draft.actionName());
    }
    m_dragStart.reset();
    update();
}

void EditorCanvasView::scheduleCover()
{
    if (m_coverScheduled)
        return;
    m_coverScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_coverScheduled = false;
        renderCover();
    });
}

void EditorCanvasView::renderCover()
{
    if (!m_pendingCover || !m_draft)
        return;
    const QRectF wanted = *m_pendingCover;
    m_pendingCover.reset();
    auto *redaction = std::get_if<EditorAnnotation::Redaction>(&m_draft->shape);
    if (!redaction)
        return;
    const QRectF before = redaction->rect;
    // Always from the picture without covers: a cover never shows another one.
    if (const auto cover = EditorRedaction::patch(m_source, wanted, m_pixelScale, redaction->mode)) {
        redaction->rect = cover->rect;
        redaction->patch = cover->image;
    } else if (!m_held) {
        redaction->rect = wanted;
        redaction->patch = QImage();
    }
    updateArea(before.united(redaction->rect));
}

void EditorCanvasView::updateArea(const QRectF &imageRect)
{
    if (imageRect.isNull())
        return;
    const double sx = double(width()) / std::max(m_imageSize.width(), 1e-9);
    const double sy = double(height()) / std::max(m_imageSize.height(), 1e-9);
    const QRectF inWidget(imageRect.left() * sx, imageRect.top() * sy, imageRect.width() * sx, imageRect.height() * sy);
    // Antialiased edges reach a little past the bounds.
    update(inWidget.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void EditorCanvasView::autoscroll(const QPointF &widgetPoint)
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor); area && area->widget()) {
            const QPoint inPage = mapTo(area->widget(), widgetPoint.toPoint());
            area->ensureVisible(inPage.x(), inPage.y(), 0, 0);
            return;
        }
    }
}

// ----- Moving marks -----

void EditorCanvasView::grab(const QPointF &point)
{
    const auto index = markIndex(point);
    if (!index)
        return;
    m_held = Held { *index, m_annotations.at(*index), QPointF() };
    m_draft = m_held->mark;
    // Taking a mark up is no change of the document: currentAnnotations() still holds it.
    m_annotations.removeAt(*index);
    updateImage();
    update();
    setCursor(Qt::ClosedHandCursor);
}

void EditorCanvasView::carry(const QPointF &to, const QPointF &from)
{
    if (!m_held)
        return;
    QPointF d = to - from;
    const auto *redaction = std::get_if<EditorAnnotation::Redaction>(&m_held->mark.shape);
    if (redaction) {
        const QRectF r = redaction->rect;
        d.setX(std::min(std::max(d.x(), -r.left()), m_imageSize.width() - r.right()));
        d.setY(std::min(std::max(d.y(), -r.top()), m_imageSize.height() - r.bottom()));
    }
    m_held->offset = d;
    m_draft = m_held->mark.offset(d);
    if (redaction) {
        m_pendingCover = redaction->rect.translated(d);
        scheduleCover();
    }
    setCursor(Qt::ClosedHandCursor);
}

void EditorCanvasView::putDown()
{
    if (!m_held)
        return;
    const Held held = *m_held;
    m_held.reset();
    const auto k = std::min<qsizetype>(held.index, m_annotations.size());
    QList<EditorAnnotation> asItWas = m_annotations;
    asItWas.insert(k, held.mark);
    if (!held.offset.isNull() && m_draft) {
        QList<EditorAnnotation> moved = m_annotations;
        moved.insert(k, *m_draft);
        // The undo step restores the list as it was before the mark was taken up.
        m_annotations = asItWas;
        replaceAnnotations(moved, tr("Move"));
        setCursor(Qt::OpenHandCursor);
    } else {
        m_annotations = asItWas;
        updateImage();
        update();
    }
}

// ----- Labels -----

void EditorCanvasView::beginLabel(const QPointF &point)
{
    m_labelOrigin = QPointF(std::min(point.x(), std::max(m_imageSize.width() - 60, 0.0)),
        std::min(point.y(), std::max(m_imageSize.height() - 28, 0.0)));
    auto *field = new QLineEdit(this);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setTextMargins(0, 0, 0, 0);
    field->setContentsMargins(0, 0, 0, 0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, EditorAnnotation::textColor(m_color));
    field->setPalette(palette);
    field->setAutoFillBackground(false);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] {
        layoutLabelField();
        update();
    });
    connect(field, &QLineEdit::returnPressed, this, [this] { endLabel(true); });
    // Focus going elsewhere keeps the label.
    connect(field, &QLineEdit::editingFinished, this, [this] { endLabel(true); });
    m_labelField = field;
    layoutLabelField();
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    update();
}

void EditorCanvasView::layoutLabelField()
{
    if (!m_labelField)
        return;
    const QString text = m_labelField->text().isEmpty() ? tr("Text") : m_labelField->text();
    const QRectF bubble = EditorAnnotation::labelRect(text, m_labelOrigin);
    const double zoom = widgetPointsPerImagePoint();
    QFont font = EditorAnnotation::labelFont();
    font.setPixelSize(std::max(1, int(std::round(EditorAnnotation::defaultLabelSize * zoom))));
    m_labelField->setFont(font);
    // The field's text sits where the bubble's text will be drawn.
    const QRectF frame(bubble.left() + 8, bubble.top() + 5, bubble.width() - 4, 18);
    const QRectF inWidget(frame.topLeft() * zoom, frame.size() * zoom);
    m_labelField->setGeometry(inWidget.toAlignedRect().adjusted(0, -2, 0, 2));
}

void EditorCanvasView::endLabel(bool keep)
{
    QLineEdit *field = m_labelField;
    if (!field)
        return;
    m_labelField = nullptr;
    disconnect(field, nullptr, this, nullptr);
    field->removeEventFilter(this);
    const QString text = field->text().trimmed();
    if (field->hasFocus())
        setFocus(Qt::OtherFocusReason);
    field->hide();
    field->deleteLater();
    if (keep && !text.isEmpty()) {
        const EditorAnnotation label { EditorAnnotation::Label { text, m_labelOrigin }, m_color, {}, {} };
        replaceAnnotations(m_annotations + QList<EditorAnnotation> { label }, tr("Text"));
    }
    update();
}

bool EditorCanvasView::eventFilter(QObject *watched, QEvent *event)
{
    const bool isKey = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (watched == m_labelField && isKey && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape belongs to the field, not to a shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // Escape ends the typing, as Return does: what was typed stays, as one undo step.
            endLabel(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditorCanvasView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLabelField();
}

// ----- Keys -----

EditorCanvasView::KeyMeaning EditorCanvasView::keyMeaning(const QKeyEvent *event) const
{
    // With Ctrl, Alt or Super held the key belongs to a shortcut, not to a tool.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString key = event->text().toLower();
    if (key == QLatin1String("b"))
        return { KeyMeaning::solidRedaction, EditorTool::redact };
    if (event->modifiers() & Qt::ShiftModifier)
        return {};
    if (key == QLatin1String("c") && isSignalConnected(QMetaMethod::fromSignal(&EditorCanvasView::cropRequested)))
        return { KeyMeaning::crop, m_tool };
    for (const EditorTool tool : EditorTools::allCases()) {
        if (!key.isEmpty() && key == EditorTools::keyLetter(tool))
            return { KeyMeaning::pickTool, tool };
    }
    return {};
}

bool EditorCanvasView::event(QEvent *event)
{
    // The tool letters belong to the canvas while it has the keyboard, before any one-letter shortcut.
    if (event->type() == QEvent::ShortcutOverride
        && keyMeaning(static_cast<QKeyEvent *>(event)).action != KeyMeaning::none) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void EditorCanvasView::keyPressEvent(QKeyEvent *event)
{
    const KeyMeaning meaning = keyMeaning(event);
    switch (meaning.action) {
    case KeyMeaning::none:
        event->ignore();
        return;
    case KeyMeaning::solidRedaction:
        m_redactionMode = EditorRedactionMode::solid;
        EditorRedactionChoice::save(m_preferences, EditorRedactionMode::solid);
        applyToolKey(EditorTool::redact);
        return;
    case KeyMeaning::crop:
        Q_EMIT cropRequested();
        return;
    case KeyMeaning::pickTool:
        applyToolKey(meaning.tool);
        return;
    }
}

void EditorCanvasView::applyToolKey(EditorTool tool)
{
    m_tool = tool;
    endLabel(true);
    refreshCursor();
    Q_EMIT toolChanged(tool);
}

// ----- Crop and flattening -----

void EditorCanvasView::crop(const QRectF &rect)
{
    endLabel(true);
    const double s = m_pixelScale;
    const int x0 = int(std::round(rect.left() * s));
    const int x1 = int(std::round(rect.right() * s));
    const int y0 = int(std::round(rect.top() * s));
    const int y1 = int(std::round(rect.bottom() * s));
    const QRect pixels = QRect(x0, y0, x1 - x0, y1 - y0).intersected(m_source.rect());
    if (pixels.width() < 1 || pixels.height() < 1 || pixels == m_source.rect())
        return;
    const QImage cropped = m_source.copy(pixels);
    if (cropped.isNull())
        return;
    const QPointF shift(-pixels.x() / s, -pixels.y() / s);
    QList<EditorAnnotation> moved;
    moved.reserve(m_annotations.size());
    for (const EditorAnnotation &mark : std::as_const(m_annotations))
        moved.append(mark.offset(shift));
    setContent(cropped, moved, tr("Crop"));
}

std::optional<QImage> EditorCanvasView::renderedImage() const
{
    if (!m_isImageCurrent)
        return std::nullopt;
    const QList<EditorAnnotation> marks = currentAnnotations();
    QImage base = m_image;
    if (m_held && m_held->mark.isPatchedRedaction()) {
        // A cover taken up by the move tool is out of image(): paste it where it is now.
        const auto pasted = EditorRedaction::apply(EditorMarks::patches(marks), m_source, m_pixelScale);
        if (!pasted)
            return std::nullopt;
        base = *pasted;
    }
    QList<EditorAnnotation> drawn;
    for (const EditorAnnotation &mark : marks) {
        if (!mark.isPatchedRedaction())
            drawn.append(mark);
    }
    if (drawn.isEmpty())
        return base;
    // A plain copy of the pixels (the painter detaches it), in the picture's colour space.
    QImage flat = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (flat.isNull())
        return std::nullopt;
    flat.setColorSpace(EditorRedaction::bitmap(1, 1, base)->colorSpace());
    QPainter painter(&flat);
    if (!painter.isActive())
        return std::nullopt;
    painter.scale(
        base.width() / std::max(m_imageSize.width(), 1e-9), base.height() / std::max(m_imageSize.height(), 1e-9));
    EditorMarks::drawMarks(painter, drawn);
    painter.end();
    return flat;
}
