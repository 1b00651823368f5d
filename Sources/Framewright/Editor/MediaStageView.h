#pragma once

#include <QSizeF>
#include <QWidget>

// The soft stage of the media viewer: the media sits in a framed box of the media's proportions, as
// large as fits inside the margins, centred.
class MediaStageView : public QWidget
{
    Q_OBJECT

public:
    explicit MediaStageView(QWidget *parent = nullptr);

    // Puts `media` into the frame (the stage owns it) with the proportions to keep.
    void setMedia(QWidget *media, const QSizeF &aspect);
    QWidget *media() const { return m_media; }
    QRect frameGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutFrame();

    QWidget *m_frame = nullptr;
    QWidget *m_media = nullptr;
    QSizeF m_aspect { 16, 9 };
};
