#pragma once

#include "Framewright/Search/SearchEngineSource.h"

#include <QPointer>

#include <memory>

class LocalScreenshotSearchController;
class PreferencesStore;

// The program's one model store and one recogniser, each made when it is first asked for: their
// engines cost start-up time and memory that nobody needs before the first search, the Screenshots
// pane or the first AI note. Shared by the search, the settings and the note writer. GUI thread only.
class SearchEngines : public SearchEngineSource
{
public:
    SearchEngines();
    ~SearchEngines() override;

    SearchModelStore &modelStore() override;
    LocalScreenshotRecognizer &recognizer() override;

private:
    struct Recognition;
    std::unique_ptr<SearchModelStore> m_store;
    std::unique_ptr<Recognition> m_recognition;
};

// The web search of captures over the shared engines. The controller goes to the services; the
// others reach it through `controller`, which is empty once the services let it go at the end.
struct ProgramSearch
{
    std::unique_ptr<LocalScreenshotSearchController> owned;
    QPointer<LocalScreenshotSearchController> controller;
    std::shared_ptr<SearchEngines> engines;
};

ProgramSearch makeProgramSearch(PreferencesStore &preferences);
