#include "Framewright/Library/RenameCaptureDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameCaptureDialog::RenameCaptureDialog(const QString &stem, QWidget *parent)
    : QDialog(parent), m_field(new QLineEdit(stem, this))
{
    setWindowTitle(QStringLiteral("Rename capture"));
    auto *layout = new QVBoxLayout(this);
    auto *message = new QLabel(QStringLiteral("Rename capture"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    layout->addWidget(new QLabel(QStringLiteral("Choose a name. The file extension stays the same."), this));
    m_field->setObjectName(QStringLiteral("nameField"));
    m_field->setFixedSize(380, 24);
    m_field->selectAll();
    layout->addWidget(m_field);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    rename->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_field->setFocus();
}

std::optional<QString> RenameCaptureDialog::ask(const QString &stem, QWidget *parent)
{
    RenameCaptureDialog dialog(stem, parent);
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.field()->text();
}
