#pragma once

// The window lives in a module of its own, a shared object installed beside the program and loaded
// only for an interactive start: a quiet conversion then never loads Qt Widgets and Qt Gui (nor the
// network and crypto libraries only the window's update check and uploads use), which is most of
// what a start used to cost. Being an ordinary file, the module is seen by the packaging tools,
// which derive the package's dependencies from what it links.
//
// Where the program looks for it, relative to the folder of the running program file:
//   TALLYRIX_WINDOW_MODULE_DIR/tallyrix_window.so   installed (bin/../lib/<triplet>/tallyrix/)
//   ../modules/tallyrix_window.so                  the build tree (build/bin/ and build/modules/)
// The module and the program belong together (an update replaces only the program file): the
// module exports its version, and the program starts no window from a module of another version.

#include <QString>

// The module's entry: runs the window for the command line (argc, argv as main got them) and
// returns the exit code. setupAttempted: a setup start was tried and failed before.
extern "C" {
using TWindowStartFunction = int(int* argc, char** argv, int setupAttempted);
}
#define TALLYRIX_WINDOW_START_NAME "tallyrix_window_start"
// The module's version: a NUL-terminated text, the project version it was built as.
#define TALLYRIX_WINDOW_VERSION_NAME "tallyrix_window_version"
#define TALLYRIX_WINDOW_MODULE_FILE "tallyrix_window.so"

namespace tallyrix {

// The window module of the program in programFolder, loaded, with its entry; nullptr with the reason
// in *error (the path and the loader's own words, or the two versions) when no module there loads or
// the one found is of another version than the program. The module stays loaded for the life of the
// process. A module that is present but does not load ends the search: it is not passed over for
// one in a place looked at later.
TWindowStartFunction* LoadWindowModule(const QString& programFolder, QString* error);

} // namespace tallyrix
