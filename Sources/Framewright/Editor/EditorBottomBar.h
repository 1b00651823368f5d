#pragma once

#include "Framewright/Design/PendingDrag.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;

// The file a drag carries out of the editor, and the picture in it.
struct EditorDragFile
{
    QString path;
    QImage image;
};

// "Drag Me": a press asks for the file, which is made away from the GUI thread while the pointer moves;
// once it has moved more than 3 points and the file is there, its URL is dragged out, offering only a
// copy. No file: a beep and dragFailed, and the press is used up.
class EditorDragSource : public QWidget
{
    Q_OBJECT

public:
    using MakeFile = PendingDrag<std::optional<EditorDragFile>>::Prepare;

    EditorDragSource(MakeFile makeFile, QWidget *parent = nullptr);
    void setActive(bool active);

Q_SIGNALS:
    void dragFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    void drag(const std::optional<EditorDragFile> &file);

    MakeFile m_makeFile;
    PendingDrag<std::optional<EditorDragFile>> m_drag;
    bool m_active = true;
    bool m_hovering = false;
    std::optional<QPointF> m_pressedAt;
};

// The strip along the editor's lower edge: the zoom button at the left, the drag handle in the
// middle, the web search, Pin and Copy at the right. It holds no editing logic: it reports clicks and
// asks the window.
class EditorBottomBar : public QWidget
{
    Q_OBJECT

public:
    // zoomMenu builds the menu the zoom button opens, afresh on every click.
    EditorBottomBar(std::function<QMenu *(QWidget *parent)> zoomMenu, EditorDragSource::MakeFile makeFile,
        QWidget *parent = nullptr);

    void setZoomText(const QString &text);
    QString zoomText() const;
    // Off while cropping: the drag handle and the buttons dim and take no clicks; zoom stays.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    EditorDragSource *dragSource() const { return m_drag; }
    // The web search of this capture: running, or ended with a short outcome, or neither.
    void setSearchState(bool searching, const std::optional<QString> &outcome);
    QToolButton *searchButton() const { return m_search; }

Q_SIGNALS:
    // The search button: starts the web search, or stops the one that runs.
    void searchRequested();
    void pinRequested();
    void copyRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QMenu *(QWidget *parent)> m_zoomMenu;
    QToolButton *m_zoom = nullptr;
    EditorDragSource *m_drag = nullptr;
    QToolButton *m_search = nullptr;
    QWidget *m_buttons = nullptr;
    bool m_active = true;
};
