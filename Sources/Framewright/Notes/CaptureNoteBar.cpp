/*
 * Lays out a symbol and a note field in one row and wires them to the bar model, which owns the
 * note, dictation and writer the field works on. Visibility is read once at construction and then
 * follows shownChanged, while focusRequested goes straight to the field. Painting adds only the
 * background and the hairline.
 */
#include "Framewright/Notes/CaptureNoteBar.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Notes/CaptureNoteBarModel.h"
#include "Framewright/Notes/CaptureNoteField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CaptureNoteBar::CaptureNoteBar(CaptureNoteBarModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
{
    setObjectName(QStringLiteral("note.bar"));
    // Ignored lets the layout set any width whatever the field's size hint says; the height stays
    // what the row asks for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The hairline is painted along the top edge, above the padding.
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    auto *symbol = new QLabel(this);
    // As tall as the smallest text box and aligned to the top, so the symbol stays beside the
    // first line when the field grows.
    symbol->setFixedHeight(CaptureNoteField::minimumBoxHeight);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(SymbolIcons::fallbackIcon(QStringLiteral("note.text"), Theme::ink2().resolve(palette()))
                          .pixmap(QSize(14, 14), devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    row->addWidget(symbol, 0, Qt::AlignTop);
    const NoteServices &services = model.services();
    m_field = new CaptureNoteField(model.note(), model.dictation(), model.writer(), QStringLiteral("Add a note…"),
        maxLines, services.reduceMotion, this);
    row->addWidget(m_field, 1, Qt::AlignTop);
    // The model signals only later changes, so its present state has to be read here.
    setVisible(model.isShown());
    connect(&model, &CaptureNoteBarModel::shownChanged, this, &QWidget::setVisible);
    connect(&model, &CaptureNoteBarModel::focusRequested, m_field, &CaptureNoteField::setFocusRequest);
}

void CaptureNoteBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::raised().resolve(palette()));
    painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::rule(palette()));
}
