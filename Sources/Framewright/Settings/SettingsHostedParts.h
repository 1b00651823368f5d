#pragma once

class QWidget;
class ScreenshotSearchController;
class SearchModelStore;

// The pieces of other features that the settings panes host.
class SettingsHostedParts
{
public:
    virtual ~SettingsHostedParts() = default;

    // The recording settings form, hosted by the Recording pane; none while that form is not built.
    virtual QWidget *makeRecordingForm(QWidget *parent) = 0;
    // The program's one store of the image-recognition model; none where screenshot search is not
    // available.
    virtual SearchModelStore *searchModels() = 0;
    // The program's one screenshot search, whose running search holds the model; none while there is
    // none.
    virtual ScreenshotSearchController *search() = 0;
};
