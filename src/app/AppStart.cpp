/*
 * Reads the country code of the system locale and sets up the application record, the QBO memo
 * limit and the date helper in one call.
 */
#include "app/AppStart.h"

#include "app/MyApp.h"
#include "parsing/DateHelper.h"
#include "qbo/OFXParser.h"

#include <QCoreApplication>
#include <QLocale>

namespace tallyrix {

QString UserCountry() {
    const QLocale locale = QLocale::system();
    // An unknown territory gives an empty code rather than a code for "any".
    if (locale.territory() == QLocale::AnyTerritory) return QString();
    return QLocale::territoryToCode(locale.territory()).toLower();
}

void InitializeModules() {
    TMyApp::Instance().Initialize(QCoreApplication::applicationDirPath(), QStringLiteral(TALLYRIX_VERSION));
    TOFXParser::SetLimitMemo(true, 155);
    TDateHelper::Initialize();
}

} // namespace tallyrix
