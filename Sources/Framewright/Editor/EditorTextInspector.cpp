/*
 * Shows the recognised text beside the picture and follows the model behind it. The model's
 * setters emit changed() only on a real change, and the panel answers by reading the model again,
 * picking one of four stacked pages and rebuilding the rows when there is text. The buttons only
 * emit requests; the panel itself never writes to the model.
 */
#include "Framewright/Editor/EditorTextInspector.h"

#include "FramewrightCore/Text/RecognizedTextLines.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

EditorTextModel::EditorTextModel(std::optional<QString> text, QObject *parent)
    : QObject(parent), m_text(std::move(text))
{ }

void EditorTextModel::setText(const std::optional<QString> &text)
{
    // No text and the empty text compare as different, so going from unread to nothing found is
    // reported.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void EditorTextModel::setRecognizing(bool recognizing)
{
    if (recognizing == m_recognizing)
        return;
    m_recognizing = recognizing;
    Q_EMIT changed();
}

// The order of the tests decides. Empty text during a new recognition gives recognizing and, once
// that ends, nothingFound; text that is not empty stays on show throughout.
EditorTextModel::State EditorTextModel::state(const std::optional<QString> &text, bool recognizing)
{
    if (text && !text->isEmpty())
        return State::textFound;
    if (recognizing)
        return State::recognizing;
    if (text)
        return State::nothingFound;
    return State::notRecognized;
}

namespace {

QLabel *label(const QString &text, int pointSize, bool semibold, bool secondary, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    // Recognised text may contain something like <b>, which QLabel would otherwise take for markup
    // and not show as it stands.
    result->setTextFormat(Qt::PlainText);
    QFont font = result->font();
    font.setPixelSize(pointSize);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    result->setFont(font);
    if (secondary)
        result->setForegroundRole(QPalette::PlaceholderText);
    result->setWordWrap(true);
    return result;
}

} // namespace

EditorTextInspector::EditorTextInspector(EditorTextModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setMinimumWidth(280);
    setMaximumWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 8);
    header->addWidget(label(QStringLiteral("Text"), 15, true, false, this));
    header->addStretch();
    m_copy = new QPushButton(QStringLiteral("Copy Text"), this);
    connect(m_copy, &QPushButton::clicked, this, &EditorTextInspector::copyRequested);
    header->addWidget(m_copy);
    column->addLayout(header);

    // The pages must be added in the order of EditorTextModel::State, because refresh() uses the
    // state's number as the page index: idle 0, busy 1, empty 2, found 3.
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // Not recognised yet.
    auto *idle = new QWidget(m_pages);
    auto *idleLayout = new QVBoxLayout(idle);
    idleLayout->setContentsMargins(0, 4, 0, 0);
    auto *recognize = new QPushButton(QStringLiteral("Recognise Text"), idle);
    connect(recognize, &QPushButton::clicked, this, &EditorTextInspector::recognizeRequested);
    idleLayout->addWidget(recognize, 0, Qt::AlignLeft);
    idleLayout->addStretch();
    m_pages->addWidget(idle);

    // Recognising.
    auto *busy = new QWidget(m_pages);
    auto *busyLayout = new QHBoxLayout(busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(8);
    auto *spinner = new QProgressBar(busy);
    // An empty range makes the bar a moving busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(40);
    busyLayout->addWidget(spinner);
    busyLayout->addWidget(label(QStringLiteral("Recognising text…"), 13, false, true, busy));
    busyLayout->addStretch();
    // The outer page keeps the row with the indicator at the top, since the stretch below it takes
    // the spare height. Adding the row to this layout also moves it from the stack to this page.
    auto *busyPage = new QWidget(m_pages);
    auto *busyColumn = new QVBoxLayout(busyPage);
    busyColumn->setContentsMargins(0, 0, 0, 0);
    busyColumn->addWidget(busy);
    busyColumn->addStretch();
    m_pages->addWidget(busyPage);

    // Nothing found.
    auto *empty = new QWidget(m_pages);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(2);
    emptyLayout->addWidget(label(QStringLiteral("No text found"), 13, true, false, empty));
    emptyLayout->addWidget(label(QStringLiteral("Try a larger area with clearer text."), 11, false, true, empty));
    emptyLayout->addStretch();
    m_pages->addWidget(empty);

    // Text found.
    auto *found = new QWidget(m_pages);
    auto *foundLayout = new QVBoxLayout(found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    foundLayout->setSpacing(0);
    m_summary = label(QString(), 11, false, true, found);
    m_summary->setContentsMargins(0, 0, 0, 14);
    foundLayout->addWidget(m_summary);
    auto *scroll = new QScrollArea(found);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, so long lines wrap; they must, as there is
    // no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines = new QWidget(scroll);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 16);
    m_linesLayout->setSpacing(10);
    scroll->setWidget(m_lines);
    foundLayout->addWidget(scroll, 1);
    m_pages->addWidget(found);

    connect(&m_model, &EditorTextModel::changed, this, &EditorTextInspector::refresh);
    // The signal reports only later changes, so the model's present state has to be shown once by
    // hand.
    refresh();
}

QStringList EditorTextInspector::shownLines() const
{
    QStringList result;
    // The rows of the last text remain in the hidden page after the state changes, so they count
    // only while text is found.
    if (m_model.state() != EditorTextModel::State::textFound)
        return result;
    // Children are listed in the order they were created, which is the order of the lines. The
    // search stays at direct children, where refresh() puts the rows.
    for (const QLabel *row : m_lines->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        result.append(row->text());
    return result;
}

void EditorTextInspector::refresh()
{
    const EditorTextModel::State state = m_model.state();
    m_copy->setVisible(state == EditorTextModel::State::textFound);
    m_pages->setCurrentIndex(int(state));
    if (state != EditorTextModel::State::textFound)
        return;
    // In the state textFound the model surely holds text, so it can be dereferenced here.
    const QString text = *m_model.text();
    m_summary->setText(RecognizedTextLines::summary(text));
    // takeAt() only detaches an item, so the row and its layout item are both deleted here. The
    // closing stretch has no widget, and deleting null does nothing. Deleting at once, not later,
    // keeps old rows out of shownLines().
    while (QLayoutItem *item = m_linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : RecognizedTextLines::lines(text)) {
        QLabel *row = label(line, 13, false, false, m_lines);
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_linesLayout->addWidget(row);
    }
    // Keeps a few rows together at the top. It is an item of the layout too, so the loop above
    // removes it before the next rebuild.
    m_linesLayout->addStretch();
}
