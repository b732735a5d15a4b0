#include "qbo/OFXParser.h"

#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"

namespace tallyrix {

using namespace ofxwriter;

namespace ofxwriter {

WriterSettings& Settings() {
    static WriterSettings s;
    return s;
}

DocumentState& Document() {
    static DocumentState d;
    return d;
}

std::uint32_t& ReferenceCounter() {
    static std::uint32_t counter = 0;
    return counter;
}

} // namespace ofxwriter

// --- Settings -----------------------------------------------------------------------------------

void TOFXParser::SetEncoding(const QString& encoding) {
    Settings().encoding = encoding;
}
QString TOFXParser::Encoding() {
    return Settings().encoding;
}
void TOFXParser::SetDefaultCurrency(const QString& s) {
    Settings().defaultCurrency = s;
}
QString TOFXParser::GetDefaultCurrency() {
    return Settings().defaultCurrency;
}
void TOFXParser::SetForceCurrency(bool Force, const QString& Currency) {
    Settings().forceCurrency = Force;
    Settings().defaultCurrency = Currency;
}
bool TOFXParser::ForceCurrency() {
    return Settings().forceCurrency;
}
void TOFXParser::SetDefaultBankID(const QString& s) {
    const QString id = ofxtext::TrimControls(s);
    Settings().defaultBankID = id.isEmpty() ? kInitialBankID : id;
}
QString TOFXParser::GetDefaultBankID() {
    return Settings().defaultBankID;
}
void TOFXParser::SetBranchID(const QString& value) {
    Settings().branchID = ofxtext::TrimControls(value);
}
QString TOFXParser::BranchID() {
    return Settings().branchID;
}
QString TOFXParser::GetDefaultAccountID() {
    return Settings().defaultAccountID;
}
QString TOFXParser::GetDefaultAccountType() {
    return Settings().defaultAccountType;
}
void TOFXParser::SetBalance(double value) {
    Settings().balance = value;
    Settings().balanceGiven = true;
}
double TOFXParser::Balance() {
    return Settings().balance;
}
bool TOFXParser::BalanceGiven() {
    return Settings().balanceGiven;
}
void TOFXParser::SetLimitMemo(bool value, int limit) {
    // The flag is carried by the callers' signature only; the limit alone decides.
    Q_UNUSED(value);
    Settings().memoLimit = limit;
}
int TOFXParser::LimitMemo() {
    return Settings().memoLimit;
}
void TOFXParser::SetDeterministicReference(bool value) {
    Settings().deterministicReference = value;
}
bool TOFXParser::DeterministicReference() {
    return Settings().deterministicReference;
}
void TOFXParser::SetNonNumericChecks(bool value) {
    Settings().nonNumericChecks = value;
}
bool TOFXParser::NonNumericChecks() {
    return Settings().nonNumericChecks;
}
void TOFXParser::MakeSplitTransactionsSeparate(bool value) {
    Settings().splitSeparate = value;
}
bool TOFXParser::SplitTransactionsSeparate() {
    return Settings().splitSeparate;
}
void TOFXParser::SetDecimalSeparator(QChar separator) {
    Settings().decimalSeparator = separator;
}
QChar TOFXParser::DecimalSeparator() {
    return Settings().decimalSeparator;
}
std::uint32_t TOFXParser::ReferenceCounter() {
    return ofxwriter::ReferenceCounter();
}

void TOFXParser::ResetSettings() {
    Settings() = WriterSettings{};
    Document() = DocumentState{};
}

} // namespace tallyrix
