#pragma once

#include <QString>
#include <vector>

namespace tallyrix {

// A security named by investment rows. The registry hands out the ID; every security created
// here is of type "INTERNAL".
class TSecurity {
public:
    QString ID;     // the registry's number for the security: "1", "2", ...
    QString TypeID; // "INTERNAL"
    QString Name;   // the security name as first seen, not upper-cased
    QString Ticker;
};

// The process-wide securities of the run, in the order they were registered, looked up by a
// key that is compared without regard to case. The registry owns its records; they live until
// Release (program end, or a test resetting the state).
class SecurityRegistry {
public:
    // The record filed under key (compared case-insensitively), or null.
    static TSecurity* Find(const QString& key);
    // Files a new record under key and gives it the ID of its 1-based position. The caller checks
    // with Find first; an existing key is not filed twice but returns the existing record.
    static TSecurity* Add(const QString& key);
    static int Count();
    // The record at the 0-based registration position, or null when out of range.
    static TSecurity* At(int index);
    // Destroys every record; the next registration starts again at ID "1".
    static void Release();
};

} // namespace tallyrix
