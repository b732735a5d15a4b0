#pragma once

// The explanations of the main window's controls: chosen from a control's name through a fixed
// keyword table, shown in the help panel and as the control's tooltip.

#include <QString>

namespace tallyrix {

struct THintPackage {
    QString Hint;      // the explanation, empty when no keyword matches
    QString ButtonURL; // address for the help panel's "Help" button; no table row sets one
};

class THintHelper {
public:
    // The first row of the keyword table whose keywords occur in the control name s (letter case
    // ignored). product is not used. An empty package for an empty name or when nothing matches.
    static THintPackage GetHint(const QString& s, const QString& product);
    // "Hover your mouse over things that are not clear. ..." (shown when nothing matches).
    static QString DefaultHint();
    // Replaces the text of the row with language-file key key (translation); false when no row
    // has that key.
    static bool SetTranslatedText(int key, const QString& text);
    // Back to the designed English texts.
    static void ResetTranslatedTexts();
};

} // namespace tallyrix
