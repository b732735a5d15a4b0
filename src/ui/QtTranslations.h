#pragma once

#include <QString>

namespace tallyrix {

// Qt's own texts (dialog buttons, file dialogs) in the language of code ("de", "en-ca"); "default"
// or a language Qt has no translation for leaves them in English.
void ApplyQtTranslations(const QString& code);

} // namespace tallyrix
