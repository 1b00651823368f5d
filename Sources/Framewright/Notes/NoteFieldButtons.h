#pragma once

#include "Framewright/Notes/AINoteWriter.h"
#include "Framewright/Notes/NoteDictation.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class IntelligenceRing;
class QVariantAnimation;

// A small turning arc that says something is getting ready.
class NoteSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit NoteSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return { 12, 12 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn = nullptr;
};

// The microphone button of a note field: starts and stops dictation, and shows what it does; its
// ring swells with the input level while it listens.
class NoteMicButton : public QAbstractButton
{
    Q_OBJECT

public:
    NoteMicButton(NoteDictation &dictation, std::function<bool()> reduceMotion, QWidget *parent = nullptr);

    QSize sizeHint() const override { return { 26, 26 }; }
    QString symbol() const;
    QString helpTip() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<NoteDictation> m_dictation;
    std::function<bool()> m_reduceMotion;
    NoteSpinner *m_spinner = nullptr;
    QVariantAnimation *m_level = nullptr;
    bool m_hovering = false;
};

// The AI button of a note field: starts and stops the note writer; a turning ring while it writes.
class NoteWriteButton : public QAbstractButton
{
    Q_OBJECT

public:
    NoteWriteButton(AINoteWriter &writer, std::function<bool()> reduceMotion, QWidget *parent = nullptr);

    QSize sizeHint() const override { return { 26, 26 }; }
    IntelligenceRing *ring() const { return m_ring; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<AINoteWriter> m_writer;
    IntelligenceRing *m_ring = nullptr;
    bool m_hovering = false;
};
