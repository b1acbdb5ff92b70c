#pragma once

struct PlaqueFigures {
    double medianMs = 0;
    double maxMs = 0;
    double stenosis = 0; // of the narrowest plaque, per cent
    int lines = 0;       // diameter lines kept
};

// Runs its own (offscreen) application object for the items; call before any other one exists.
PlaqueFigures measurePlaqueComputation(int rounds);
