#include "Framewright/Design/QuestionDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFixedWidth(QuestionDialog::textWidth);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    return label;
}

} // namespace

QuestionDialog::QuestionDialog(const QString &message, const QString &informativeText, const QString &confirm,
    const QString &cancel, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lumatrope"));
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(20, 20, 20, 16);
    columns->setSpacing(16);
    // The window's size follows its content: heights for the wrapped texts at their width.
    columns->setSizeConstraint(QLayout::SetFixedSize);

    auto *icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    icon->setFixedSize(48, 48);
    columns->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_message = wrapped(message, this);
    QFont bold = m_message->font();
    bold.setWeight(QFont::DemiBold);
    m_message->setFont(bold);
    texts->addWidget(m_message);
    m_informative = wrapped(informativeText, this);
    m_informative->setVisible(!informativeText.isEmpty());
    texts->addWidget(m_informative);
    texts->addSpacing(10);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancel, this);
    m_confirm = new QPushButton(confirm, this);
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    texts->addLayout(buttons);
    columns->addLayout(texts);

    // Escape rejects (QDialog's own key), which answers as the second button does.
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm->setFocus();
}

bool QuestionDialog::ask(
    const QString &message, const QString &informativeText, const QString &confirm, const QString &cancel)
{
    QuestionDialog dialog(message, informativeText, confirm, cancel);
    return dialog.run();
}

bool QuestionDialog::run()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    return exec() == QDialog::Accepted;
}
