#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

// A capsule on/off button for one recording input, with an optional chevron menu of further choices
// and an optional attention pill. Clicking it asks for the opposite state; the owner decides what
// becomes of that and shows the result with setOn.
class RecordToggle : public QWidget
{
    Q_OBJECT

public:
    RecordToggle(
        const QString &title, const QString &symbol, const QString &offSymbol, bool hasMenu, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QString title() const;
    void setTitle(const QString &title);
    void setHelp(const QString &help);
    // The pill after the title; an empty text hides it.
    void setAttention(const QString &text);
    QString attention() const;
    QToolButton *mainButton() const { return m_main; }
    QToolButton *menuButton() const { return m_chevron; }
    // The chevron's menu, rebuilt by the owner each time it opens.
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void toggled(bool wantsOn);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateLook();

    QString m_symbol;
    QString m_offSymbol;
    bool m_on = false;
    bool m_hovering = false;
    QToolButton *m_main = nullptr;
    QLabel *m_pill = nullptr;
    QToolButton *m_chevron = nullptr;
    QMenu *m_menu = nullptr;
};

// One number field of the area size. Return commits and hands the keyboard back to the overlay,
// Escape restores the shown value, the arrow keys step (Shift by ten); leaving the field commits.
class AreaSizeField : public QLineEdit
{
    Q_OBJECT

public:
    AreaSizeField(const QString &label, std::function<void(qint64)> commit, QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Shows the value, unless the user is typing.
    void setValue(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isEditing() const;
    void commitText();
    void stepBy(qint64 delta);
    void endEditing();

    double m_value = 0;
    std::function<void(qint64)> m_commit;
};
