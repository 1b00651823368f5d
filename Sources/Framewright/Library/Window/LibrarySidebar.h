#pragma once

#include <QListWidget>

class LibraryModel;

// The library window's filters with their counts: "Library" (all, screenshots, scrolling, recordings,
// GIFs) and "Find" (with text). Choosing one sets the model's filter; choosing nothing keeps it.
class LibrarySidebar : public QListWidget
{
    Q_OBJECT

public:
    explicit LibrarySidebar(LibraryModel &model, QWidget *parent = nullptr);

private:
    void refresh();

    LibraryModel &m_model;
    bool m_updating = false;
};
