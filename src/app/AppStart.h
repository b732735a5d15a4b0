#pragma once

#include <QString>

namespace tallyrix {

// What every start of the program does, in the quiet conversion and in the window alike.

// "ca" for a Canadian user, else the user's two-letter country code in lower case.
QString UserCountry();
// The program's identity, the memo limit of the QBO writer and the date tables; after the
// application object exists.
void InitializeModules();

} // namespace tallyrix
