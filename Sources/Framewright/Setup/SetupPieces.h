#pragma once

#include <QPalette>
#include <QWidget>

class QLabel;

// The building blocks of the setup window's content: the step row, the done mark, the hairline
// between rows, the rounded group that holds the rows, and the key cap of the shortcut. Their
// colours are taken from the palette when they paint, so a change of appearance shows at once.

// The fill of the group of step rows.
QColor setupGroupFill(const QPalette &palette);

// One step: its symbol, a title over a detail that may wrap, and the accessory the window chooses
// by the step's state (the done mark, a button or a switch). At least 54 pixels high.
class SetupRow : public QWidget
{
    Q_OBJECT

public:
    SetupRow(const QString &symbol, const QString &title, const QString &detail, QWidget *accessory,
        QWidget *parent = nullptr);

    void setDetail(const QString &detail);
    QString detail() const;

private:
    QLabel *m_detail = nullptr;
};

// The done mark: a check mark and "On".
class SetupOn : public QWidget
{
    Q_OBJECT

public:
    explicit SetupOn(const QString &word, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateMark();
    QLabel *m_mark = nullptr;
};

// The hairline between two rows.
class SetupRule : public QWidget
{
    Q_OBJECT

public:
    explicit SetupRule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The rounded group behind the step rows.
class SetupGroup : public QWidget
{
    Q_OBJECT

public:
    explicit SetupGroup(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One key of the shortcut: a square cap of at least 46 × 46 pixels that widens for a long key name.
class SetupKeyCap : public QWidget
{
    Q_OBJECT

public:
    explicit SetupKeyCap(const QString &key, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    struct Look
    {
        QColor cap;
        qreal shadowOpacity = 0;
        QColor border;
    };
    static Look look(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
};
