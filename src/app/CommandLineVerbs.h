#pragma once

namespace tallyrix {

// The command-line verbs that need neither settings nor a window, nor a display:
//   --help              the usage on standard output, exit 0
//   --version           "Tallyrix VERSION" on standard output, exit 0
//   --check FILE...     what an import would reject or misread in each QBO/OFX file, one finding a
//                       line on standard output; exit 0 when every file is clean, 1 when one has
//                       findings, 2 when one cannot be read (the highest of the files)
//   --explain FILE...   checked here (it comes first, names files, no other option), then left to
//                       the program's entry, which reads the settings and the files
// --verbose is no verb: it asks the quiet conversion for detail and is left to main. Any other
// argument beginning with "--" is an error: the usage on standard error, exit 2. Other arguments
// (file names, the profile, "setup") are left alone.
//
// Returns the exit code when the command line was one of these, else -1: the program goes on with
// the conversion or the window. Call first thing in main.
int RunCommandLineVerb(int argc, char* argv[]);

// The option that makes the quiet conversion also report what its check proved.
inline constexpr char kVerboseOption[] = "--verbose";

} // namespace tallyrix
