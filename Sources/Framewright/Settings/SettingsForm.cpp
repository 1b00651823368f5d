#include "Framewright/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

} // namespace

SettingsRow::SettingsRow(const QString &title, const QString &subtitle, QWidget *control, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_subtitle = secondaryLabel(subtitle, this);
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    if (control) {
        control->setParent(this);
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        m_title->setBuddy(control);
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void SettingsRow::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

SettingsSection::SettingsSection(const QString &header, const QString &footer, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        title->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(title);
    }
    m_plate = new QFrame(this);
    m_plate->setFrameShape(QFrame::StyledPanel);
    m_plate->setAutoFillBackground(true);
    m_plate->setBackgroundRole(QPalette::Base);
    m_rows = new QVBoxLayout(m_plate);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);
    layout->addWidget(m_plate);
    m_footer = secondaryLabel(footer, this);
    m_footer->setContentsMargins(4, 0, 0, 0);
    m_footer->setVisible(!footer.isEmpty());
    layout->addWidget(m_footer);
}

SettingsRow *SettingsSection::addRow(const QString &title, const QString &subtitle, QWidget *control)
{
    auto *row = new SettingsRow(title, subtitle, control, m_plate);
    m_rows->addWidget(row);
    return row;
}

void SettingsSection::addWidget(QWidget *widget)
{
    widget->setParent(m_plate);
    m_rows->addWidget(widget);
}

void SettingsSection::setFooter(const QString &footer)
{
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent)
{
    m_sections = new QVBoxLayout(this);
    m_sections->setContentsMargins(20, 16, 20, 16);
    m_sections->setSpacing(18);
}

SettingsSection *SettingsForm::addSection(const QString &header, const QString &footer)
{
    auto *section = new SettingsSection(header, footer, this);
    m_sections->addWidget(section);
    return section;
}

void SettingsForm::adoptSection(SettingsSection *section)
{
    section->setParent(this);
    m_sections->addWidget(section);
}

void SettingsForm::finish()
{
    m_sections->addStretch(1);
}
