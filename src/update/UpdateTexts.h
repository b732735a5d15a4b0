#pragma once

// The translatable texts of the update window (section "TfmSelfUpdate") and of the update check's
// messages (section "TfmUpdateCheck"): language-file keys with their English texts. The English
// texts stand while no language is chosen; a translation replaces them by key.

#include <QString>

namespace tallyrix {

struct TUpdateText {
    const char* Section; // the section of the language file
    int Key;             // number in that section
    const char* Name;    // the control or message it belongs to
    const char* Default; // the designed English text
};

class TUpdateTexts {
public:
    static constexpr const char* WindowSection = "TfmSelfUpdate";
    static constexpr const char* CheckSection = "TfmUpdateCheck";
    enum : int {
        // The "Auto Update" window
        Caption = 12001,    // "Auto Update"
        NewVersion = 12002, // "New version %s is available!"
        Details = 12003,    // "Additional details:"
        UpdateNow = 12004,  // "Update Now"
        Later = 12005,      // "Later"
        LinkOnly = 12006,   // shown when the update cannot be installed from here
        // The messages of "Check For Updates..."
        UpToDate = 64001,     // "The application is up to date"
        NotAvailable = 64002, // "Updates are not available at this moment"
    };
    // The whole table in key order.
    static const TUpdateText* Table(int* count);
    // The English text of a key, empty when the key is unknown.
    static QString Text(int key);
    // The text of a key in the current language, the English text when there is no translation.
    static QString Translated(int key);
};

} // namespace tallyrix
