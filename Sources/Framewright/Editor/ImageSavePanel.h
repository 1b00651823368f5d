#pragma once

#include "FramewrightCore/Imaging/ImageFormat.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QWidget;

// The Save As dialog for a copy of a capture: the file dialog with a "Format:" menu (PNG, JPEG, HEIC
// and, after a separator, PDF) and a line that describes the chosen format. Choosing a format rewrites
// the name's extension and the file filter at once. It only asks: the caller encodes and writes.
class ImageSavePanel : public QObject
{
    Q_OBJECT

public:
    ImageSavePanel(const QString &directory, const QString &baseName, SaveAsFormat format, QWidget *parent = nullptr);
    ~ImageSavePanel() override;

    // Runs application-modal; the chosen path and the format chosen in the menu, or nothing.
    std::optional<std::pair<QString, SaveAsFormat>> runModal();
    // Shows the dialog window-modal on the window and returns at once; `save` runs once when the user
    // confirms. The panel keeps itself alive until the dialog ends.
    void beginSheet(QWidget *window, std::function<void(const QString &path, SaveAsFormat format)> save);

    SaveAsFormat format() const { return m_format; }
    QFileDialog *dialog() const { return m_dialog; }
    QComboBox *formatMenu() const { return m_formatMenu; }
    QLabel *note() const { return m_note; }
    // The text of the name field now.
    QString fileName() const;

    static QString title(SaveAsFormat format); // "PNG Image", …, "PDF Document"
    static QString description(SaveAsFormat format);
    // The name with the format's extension in place of its own (a leading dot is part of the stem).
    static QString renamed(const QString &name, SaveAsFormat format);

private:
    void formatChanged(int index);
    void apply(SaveAsFormat format);
    void setFileName(const QString &name);

    QPointer<QFileDialog> m_dialog;
    QComboBox *m_formatMenu = nullptr;
    QLabel *m_note = nullptr;
    SaveAsFormat m_format;
};
