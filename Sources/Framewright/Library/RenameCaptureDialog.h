#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

// Asks for a capture's new name: "Rename capture", a field filled with the current name and the buttons
// "Rename" (the default) and "Cancel".
class RenameCaptureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RenameCaptureDialog(const QString &stem, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

    // Runs the dialog modally; the typed text, or nothing when cancelled.
    static std::optional<QString> ask(const QString &stem, QWidget *parent = nullptr);

private:
    QLineEdit *m_field;
};
