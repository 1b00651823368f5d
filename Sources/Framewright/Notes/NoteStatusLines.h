#pragma once

#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/NoteDictation.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

class NoteSpinner;
class QPushButton;

// The line under a note field that says what dictation does, what went wrong, and where a missing
// microphone is turned on. It takes no room while there is nothing to say.
class NoteDictationStatus : public QWidget
{
    Q_OBJECT

public:
    explicit NoteDictationStatus(NoteDictation &dictation, QWidget *parent = nullptr);

    // The text shown now; empty when the line is hidden.
    QString text() const;

    static QString preparingLine();
    static QString deniedMessage(NoteDictation::Access access);

private:
    void refresh();

    QPointer<NoteDictation> m_dictation;
    QWidget *m_row = nullptr;
    NoteSpinner *m_spinner = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_ok = nullptr;
};

// The line under a note field that says what the AI note writer does or says.
class NoteWriterStatus : public QLabel
{
    Q_OBJECT

public:
    explicit NoteWriterStatus(AINoteWriter &writer, QWidget *parent = nullptr);

private:
    void refresh(const AINoteWriter::State &state);
};
