#pragma once

class LocalScreenshotRecognizer;
class SearchModelStore;

// The program's one model store and recogniser, each made when it is first asked for.
class SearchEngineSource
{
public:
    virtual ~SearchEngineSource() = default;

    virtual SearchModelStore &modelStore() = 0;
    virtual LocalScreenshotRecognizer &recognizer() = 0;
};
