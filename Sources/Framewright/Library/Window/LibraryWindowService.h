#pragma once

#include "Framewright/Library/Window/LibraryWindow.h"
#include "Framewright/Services/LibraryWindowController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CapturePreview;
class LibraryModel;
class PreferencesStore;
class Thumbnails;

// The one library window of the program: made on the first show over its own view model, brought
// forward afterwards, hidden (never destroyed) on close. Its frame is kept in the preferences and
// restored only onto a screen that is still connected. GUI thread only.
class LibraryWindowService : public QObject, public LibraryWindowController
{
    Q_OBJECT

public:
    static inline const QString frameKey = QStringLiteral("libraryWindowFrame");

    LibraryWindowService(PreferencesStore &preferences, const ShortcutStore &shortcuts, Thumbnails &thumbnails,
        CapturePreview &preview, LibraryWindow::Environment environment, QObject *parent = nullptr);
    ~LibraryWindowService() override;

    void show(LibraryController &library) override;
    bool isOpen() const override;

    LibraryWindow *window() const { return m_window; }
    LibraryModel *model() const { return m_model.get(); }

Q_SIGNALS:
    // The window has just been made, before it first shows: the shell takes it in (the main menu, the
    // presence).
    void windowMade(QWidget *window);
    // The window's toolbar or first-run panel asks for a capture.
    void captureWanted(CaptureAction action);
    // Captures go to the trash from the window: the interface sound "Delete" is due.
    void deleteSoundWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void keepFrame();

    PreferencesStore &m_preferences;
    const ShortcutStore &m_shortcuts;
    Thumbnails &m_thumbnails;
    CapturePreview &m_preview;
    LibraryWindow::Environment m_environment;
    std::unique_ptr<LibraryModel> m_model;
    QPointer<LibraryWindow> m_window;
};
