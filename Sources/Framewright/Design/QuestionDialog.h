#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// A question before something is destroyed ("Discard this recording?"): the program's icon, the question,
// a sentence that says what happens, and the two answers, the first the default and the second taken by
// Escape. Its own layout gives the sentence the lines it needs at the dialog's width, where QMessageBox
// sized itself from its widest line and cut the last letters of a wrapped sentence.
class QuestionDialog : public QDialog
{
    Q_OBJECT

public:
    QuestionDialog(const QString &message, const QString &informativeText, const QString &confirm,
        const QString &cancel, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    QLabel *informativeLabel() const { return m_informative; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shows the question in front, application-modal, and answers whether the first answer was chosen.
    static bool ask(
        const QString &message, const QString &informativeText, const QString &confirm, const QString &cancel);
    // The same for this dialog, where its owner has placed it.
    bool run();

    // The width the texts wrap at.
    static constexpr int textWidth = 300;

private:
    QLabel *m_message = nullptr;
    QLabel *m_informative = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};
