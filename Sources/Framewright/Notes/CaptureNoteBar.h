#pragma once

#include <QPointer>
#include <QWidget>

class CaptureNoteBarModel;
class CaptureNoteField;

// The full-width note strip under the editor canvas and under the media player: a hairline, the
// note symbol and the note field. It takes no room while its model says it is hidden.
class CaptureNoteBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLines = 4;

    explicit CaptureNoteBar(CaptureNoteBarModel &model, QWidget *parent = nullptr);

    CaptureNoteBarModel *model() const { return m_model; }
    CaptureNoteField *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<CaptureNoteBarModel> m_model;
    CaptureNoteField *m_field = nullptr;
};
