#pragma once

#include "Framewright/Services/LibraryChanges.h"
#include "Framewright/Services/LibraryEditing.h"
#include "Framewright/Services/LibraryFacets.h"
#include "Framewright/Services/LibraryRecords.h"

#include <QPointer>

#include <functional>

class DictationService;
class NoteWriterBackend;

// What every note field of the program shares: the library the notes are stored in, dictation, and
// the road to the local model for AI notes. Held by the hosts for as long as they live; the program
// keeps the pieces as long as the library.
struct NoteServices
{
    // What notes use of the library: its records and their signals, the note's storing, and the
    // newest pixels for an AI note.
    using Library = LibraryFacets<LibraryRecords, LibraryChanges, LibraryEditing>;

    // Whether the library still lives; `changes` and `editing` are parts of the same library.
    QPointer<LibraryRecords> library;
    LibraryChanges *changes = nullptr;
    LibraryEditing *editing = nullptr;
    DictationService *dictation = nullptr;
    NoteWriterBackend *writing = nullptr;
    std::function<bool()> reduceMotion;

    void setLibrary(const Library &parts)
    {
        library = &parts.get<LibraryRecords>();
        changes = &parts.get<LibraryChanges>();
        editing = &parts.get<LibraryEditing>();
    }
};
