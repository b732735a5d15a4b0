#pragma once

// The translatable texts of the update window and of the update check's messages: one table of
// language-file keys (section "TfmSelfUpdate") with their English texts. The window shows the
// English texts; a translation replaces them by key.

#include <QString>

namespace tallyrix {

struct TUpdateText {
    int Key;             // number in the "TfmSelfUpdate" section of a language file
    const char* Name;    // the control or message it belongs to
    const char* Default; // the designed English text
};

class TUpdateTexts {
public:
    static constexpr const char* Section = "TfmSelfUpdate";
    enum : int {
        Caption = 12001,      // "Auto Update"
        NewVersion = 12002,   // "New version %s is available!"
        Details = 12003,      // "Additional details:"
        UpdateNow = 12004,    // "Update Now"
        Later = 12005,        // "Later"
        UpToDate = 12006,     // "The application is up to date"
        NotAvailable = 12007, // "Updates are not available at this moment"
        LinkOnly = 12008,     // shown when the update cannot be installed from here
    };
    // The whole table in key order.
    static const TUpdateText* Table(int* count);
    // The English text of a key, empty when the key is unknown.
    static QString Text(int key);
};

} // namespace tallyrix
