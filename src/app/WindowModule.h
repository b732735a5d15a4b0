#pragma once

// The window lives in a module of its own, carried inside the program file and loaded only for an
// interactive start: a quiet conversion then never loads Qt Widgets and Qt Gui (nor the network
// and crypto libraries only the window's update check and uploads use), which is most of what a
// start used to cost. Being carried inside, it is replaced together with the program by an update.

// The module's entry: runs the window for the command line (argc, argv as main got them) and
// returns the exit code. setupAttempted: a setup start was tried and failed before.
extern "C" {
using TWindowStartFunction = int(int* argc, char** argv, int setupAttempted);
}
#define TALLYRIX_WINDOW_START_NAME "tallyrix_window_start"
