#pragma once

#include <QListWidget>

class LibraryModel;

// The library window's filters with their counts: "Library" (all, screenshots, scrolling, recordings,
// GIFs) and "Find" (with text), and, while the library's "Recovered" folder holds captures, "Kept
// Aside" with the Recovered collection. Choosing a filter sets the model's filter; choosing nothing
// keeps it.
class LibrarySidebar : public QListWidget
{
    Q_OBJECT

public:
    explicit LibrarySidebar(LibraryModel &model, QWidget *parent = nullptr);

    // How many captures the Recovered collection holds; its rows show only above 0.
    void setRecoveredCount(int count);
    bool recoveredChosen() const { return m_recoveredChosen; }
    // Chooses the Recovered collection (true) or the model's filter again (false).
    void chooseRecovered(bool chosen);

Q_SIGNALS:
    // The Recovered collection was chosen, or left for a filter.
    void recoveredChosenChanged(bool chosen);

private:
    void refresh();

    LibraryModel &m_model;
    QListWidgetItem *m_recoveredHeader = nullptr;
    QListWidgetItem *m_recovered = nullptr;
    bool m_updating = false;
    bool m_recoveredChosen = false;
};
