#pragma once

#include "Framewright/Services/AppServices.h"

class StandInJournal;

// Every service that is not built yet as its stand-in, with the capture service given, in the order
// the delegate's own services are made: capture, selection, library (over libraryRoot), desktop,
// settings, update announcer.
AppServices makeStandInServices(
    StandInJournal &journal, std::unique_ptr<CaptureService> capture, const QString &libraryRoot);
