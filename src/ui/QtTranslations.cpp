/*
 * Installs Qt's own qtbase translation for a language code, keeping at most one such translator
 * installed across calls through a function-static pointer, and installs none for an empty or
 * default code.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace tallyrix {

void ApplyQtTranslations(const QString& code) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (code.isEmpty() || code == u"default") return;
    QString name = code;
    name.replace(u'-', u'_');
    auto translator = std::make_unique<QTranslator>();
    // "qtbase_de" for "de" and "de-at"; the locale picks the most specific file there is.
    if (translator->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // If no file loads, nothing is installed and the previous translator stays removed.
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
}

} // namespace tallyrix
