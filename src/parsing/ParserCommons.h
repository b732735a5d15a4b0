#pragma once

#include <QString>

namespace tallyrix {

// Replaces the typographic symbols that online banks put into exported texts by plain ones:
// every middle dot (U+00B7) and every bullet (U+2022) becomes "-", every left single quotation
// mark (U+2018) becomes an apostrophe. A text without any of them is returned as it is, without
// a new allocation: the transaction setters call this for every cell they store.
QString NormalizeSymbols(const QString& s);

} // namespace tallyrix
