#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>

class QLabel;
class QVBoxLayout;

// One row of a settings section: a title with an optional second line under it, and the control at
// the trailing edge.
class SettingsRow : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString &title, const QString &subtitle, QWidget *control, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QLabel *titleLabel() const { return m_title; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A section of the grouped form: a plain header, a plate of rows, and an optional footer.
class SettingsSection : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsSection(const QString &header, const QString &footer = {}, QWidget *parent = nullptr);

    SettingsRow *addRow(const QString &title, const QString &subtitle, QWidget *control);
    // A widget that spans the whole plate (a grid, a field).
    void addWidget(QWidget *widget);
    void setFooter(const QString &footer);

private:
    QFrame *m_plate = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_footer = nullptr;
};

// The grouped form every pane is laid out in: sections one under the other.
class SettingsForm : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    SettingsSection *addSection(const QString &header, const QString &footer = {});
    void adoptSection(SettingsSection *section);
    // Ends the form: what is left of the height stays empty below the last section.
    void finish();

private:
    QVBoxLayout *m_sections = nullptr;
};
