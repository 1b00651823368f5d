#pragma once

#include "Platform/Audio/PcmClip.h"

#include <QtGlobal>

#include <memory>

// Plays short interface sounds through PulseAudio with low latency. Each sound has a voice (any
// integer the caller chooses); playing a voice again cuts off what that voice still plays and starts
// from the beginning, while other voices play on. The connection to the server is made in the
// background when the player is created; a sound asked for before it is up plays as soon as it
// is, and without a server every play is silent.
//
// play() is called on one thread (the GUI thread); the PulseAudio work runs on the player's own
// main-loop thread.
class PulseSoundPlayer
{
public:
    PulseSoundPlayer();
    ~PulseSoundPlayer();
    PulseSoundPlayer(const PulseSoundPlayer &) = delete;
    PulseSoundPlayer &operator=(const PulseSoundPlayer &) = delete;

    void play(int voice, const PcmClip &clip);

    // Whether the connection to the server is up (it may still be connecting).
    bool isConnected() const;

    // How many times a voice has started playing on the server (tests).
    int startedCount(int voice) const;

private:
    struct State;
    std::unique_ptr<State> d;
};
