#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The recognised text of an editor's picture: none before it was read, the empty text when nothing
// was found (or reading failed), else the text. GUI thread only.
class EditorTextModel : public QObject
{
    Q_OBJECT

public:
    explicit EditorTextModel(std::optional<QString> text, QObject *parent = nullptr);

    const std::optional<QString> &text() const { return m_text; }
    void setText(const std::optional<QString> &text);
    bool isRecognizing() const { return m_recognizing; }
    void setRecognizing(bool recognizing);

    // What the inspector shows: found text wins over a running recognition, which wins over the rest.
    enum class State { notRecognized, recognizing, nothingFound, textFound };
    static State state(const std::optional<QString> &text, bool recognizing);
    State state() const { return state(m_text, m_recognizing); }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_text;
    bool m_recognizing = false;
};

// The editor's side panel with the recognised text. It only reads the model; its two buttons ask the
// window to recognise and to copy.
class EditorTextInspector : public QWidget
{
    Q_OBJECT

public:
    explicit EditorTextInspector(EditorTextModel &model, QWidget *parent = nullptr);

    // The rows shown now (tests).
    QStringList shownLines() const;
    QPushButton *copyButton() const { return m_copy; }

Q_SIGNALS:
    void recognizeRequested();
    void copyRequested();

private:
    void refresh();

    EditorTextModel &m_model;
    QPushButton *m_copy = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
};
