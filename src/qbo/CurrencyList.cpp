/*
 * Keeps two currency lists. One is a lazily built "CODE=Description" list with a case-insensitive
 * lookup of descriptions. The other is a fixed list of codes for the currency box. The store holds
 * the lines, their descriptions at the same positions, and a map from case-folded code to
 * position. GetList, AddCurrency and GetDescription each build the store first through
 * InitCurrencyList. The common codes are added first, so they keep the top positions.
 * FillCurrencies does not use the store, so codes added with AddCurrency never reach the box.
 */
#include "qbo/CurrencyList.h"

#include <QHash>
#include <QStringView>
#include <iterator>
#include <string_view>

namespace tallyrix {

namespace {

// Both views point into string literals, so they stay valid for the life of the program.
struct CurrencyRow {
    std::u16string_view code;
    // Empty for a code that is offered in the currency box but has no description.
    std::u16string_view description;
};

// Every code of the currency box's alphabetical run, in that order. The described ones make up the
// name-value list; JAD is offered without a description.
constexpr CurrencyRow kAlphabetical[] = {
    {u"AED", u"United Arab Emirates Dirham"},
    {u"AFN", u"Afghanistan Afghani"},
    {u"ALL", u"Albania Lek"},
    {u"AMD", u"Armenia Dram"},
    {u"ANG", u"Netherlands Antilles Guilder"},
    {u"AOA", u"Angola Kwanza"},
    {u"ARS", u"Argentina Peso"},
    {u"AUD", u"Australia Dollar"},
    {u"AWG", u"Aruba Florin"},
    {u"AZN", u"Azerbaijan Manat"},
    {u"BAM", u"Bosnia and Herzegovina Convertible Mark"},
    {u"BBD", u"Barbados Dollar"},
    {u"BDT", u"Bangladesh Taka"},
    {u"BGN", u"Bulgaria Lev"},
    {u"BHD", u"Bahrain Dinar"},
    {u"BIF", u"Burundi Franc"},
    {u"BMD", u"Bermuda Dollar"},
    {u"BND", u"Brunei Dollar"},
    {u"BOB", u"Bolivia Boliviano"},
    {u"BRL", u"Brazil Real"},
    {u"BSD", u"Bahamas Dollar"},
    {u"BTN", u"Bhutan Ngultrum"},
    {u"BWP", u"Botswana Pula"},
    {u"BYR", u"Belarus Ruble"},
    {u"BZD", u"Belize Dollar"},
    {u"CAD", u"Canada Dollar"},
    {u"CDF", u"Democratic Republic of the Congo Franc"},
    {u"CHF", u"Switzerland Franc"},
    {u"CLP", u"Chile Peso"},
    {u"CNY", u"China Yuan Renminbi"},
    {u"COP", u"Colombia Peso"},
    {u"CRC", u"Costa Rica Colon"},
    {u"CUC", u"Cuba Convertible Peso"},
    {u"CUP", u"Cuba Peso"},
    {u"CVE", u"Cape Verde Escudo"},
    {u"CZK", u"Czech Republic Koruna"},
    {u"DJF", u"Djibouti Franc"},
    {u"DKK", u"Denmark Krone"},
    {u"DOP", u"Dominican Republic Peso"},
    {u"DZD", u"Algeria Dinar"},
    {u"EGP", u"Egypt Pound"},
    {u"ERN", u"Eritrea Nakfa"},
    {u"ETB", u"Ethiopia Birr"},
    {u"EUR", u"Euro Member Countries"},
    {u"FJD", u"Fiji Dollar"},
    {u"FKP", u"Falkland Islands Pound"},
    {u"GBP", u"United Kingdom Pound"},
    {u"GEL", u"Georgia Lari"},
    {u"GGP", u"Guernsey Pound"},
    {u"GHS", u"Ghana Cedi"},
    {u"GIP", u"Gibraltar Pound"},
    {u"GMD", u"Gambia Dalasi"},
    {u"GNF", u"Guinea Franc"},
    {u"GTQ", u"Guatemala Quetzal"},
    {u"GYD", u"Guyana Dollar"},
    {u"HKD", u"Hong Kong Dollar"},
    {u"HNL", u"Honduras Lempira"},
    {u"HRK", u"Croatia Kuna"},
    {u"HTG", u"Haiti Gourde"},
    {u"HUF", u"Hungary Forint"},
    {u"IDR", u"Indonesia Rupiah"},
    {u"ILS", u"Israel New Shekel"},
    {u"IMP", u"Isle of Man Pound"},
    {u"INR", u"India Rupee"},
    {u"IQD", u"Iraq Dinar"},
    {u"IRR", u"Iran Rial"},
    {u"ISK", u"Iceland Krona"},
    {u"JAD", {}},
    {u"JEP", u"Jersey Pound"},
    {u"JMD", u"Jamaica Dollar"},
    {u"JOD", u"Jordan Dinar"},
    {u"JPY", u"Japan Yen"},
    {u"KES", u"Kenya Shilling"},
    {u"KGS", u"Kyrgyzstan Som"},
    {u"KHR", u"Cambodia Riel"},
    {u"KMF", u"Comoros Franc"},
    {u"KPW", u"North Korea Won"},
    {u"KRW", u"South Korea Won"},
    {u"KWD", u"Kuwait Dinar"},
    {u"KYD", u"Cayman Islands Dollar"},
    {u"KZT", u"Kazakhstan Tenge"},
    {u"LAK", u"Laos Kip"},
    {u"LBP", u"Lebanon Pound"},
    {u"LKR", u"Sri Lanka Rupee"},
    {u"LRD", u"Liberia Dollar"},
    {u"LSL", u"Lesotho Loti"},
    {u"LTL", u"Lithuania Litas"},
    {u"LVL", u"Latvia Lats"},
    {u"LYD", u"Libya Dinar"},
    {u"MAD", u"Morocco Dirham"},
    {u"MDL", u"Moldova Leu"},
    {u"MGA", u"Madagascar Ariary"},
    {u"MKD", u"North Macedonia Denar"},
    {u"MMK", u"Myanmar Kyat"},
    {u"MNT", u"Mongolia Tugrik"},
    {u"MOP", u"Macao Pataca"},
    {u"MRO", u"Mauritania Ouguiya"},
    {u"MUR", u"Mauritius Rupee"},
    {u"MVR", u"Maldives Rufiyaa"},
    {u"MWK", u"Malawi Kwacha"},
    {u"MXN", u"Mexico Peso"},
    {u"MXP", u"Mexico Peso (old)"},
    {u"MYR", u"Malaysia Ringgit"},
    {u"MZN", u"Mozambique Metical"},
    {u"NAD", u"Namibia Dollar"},
    {u"NGN", u"Nigeria Naira"},
    {u"NIO", u"Nicaragua Cordoba"},
    {u"NOK", u"Norway Krone"},
    {u"NPR", u"Nepal Rupee"},
    {u"NZD", u"New Zealand Dollar"},
    {u"OMR", u"Oman Rial"},
    {u"PAB", u"Panama Balboa"},
    {u"PEN", u"Peru Sol"},
    {u"PGK", u"Papua New Guinea Kina"},
    {u"PHP", u"Philippines Peso"},
    {u"PKR", u"Pakistan Rupee"},
    {u"PLN", u"Poland Zloty"},
    {u"PLZ", u"Poland Zloty (old)"},
    {u"PYG", u"Paraguay Guarani"},
    {u"QAR", u"Qatar Riyal"},
    {u"RON", u"Romania Leu"},
    {u"RSD", u"Serbia Dinar"},
    {u"RUB", u"Russia Ruble"},
    {u"RWF", u"Rwanda Franc"},
    {u"SAR", u"Saudi Arabia Riyal"},
    {u"SBD", u"Solomon Islands Dollar"},
    {u"SCR", u"Seychelles Rupee"},
    {u"SDG", u"Sudan Pound"},
    {u"SEK", u"Sweden Krona"},
    {u"SGD", u"Singapore Dollar"},
    {u"SHP", u"Saint Helena Pound"},
    {u"SLL", u"Sierra Leone Leone"},
    {u"SOS", u"Somalia Shilling"},
    {u"SPL", u"Seborga Luigino"},
    {u"SRD", u"Suriname Dollar"},
    {u"STD", u"S\u00e3o Principe and Tome Dobra"},
    {u"SVC", u"El Salvador Colon"},
    {u"SYP", u"Syria Pound"},
    {u"SZL", u"Eswatini Lilangeni"},
    {u"THB", u"Thailand Baht"},
    {u"TJS", u"Tajikistan Somoni"},
    {u"TMT", u"Turkmenistan Manat"},
    {u"TND", u"Tunisia Dinar"},
    {u"TOP", u"Tonga Pa'anga"},
    {u"TRY", u"Turkey Lira"},
    {u"TTD", u"Trinidad and Tobago Dollar"},
    {u"TVD", u"Tuvalu Dollar"},
    {u"TWD", u"Taiwan New Dollar"},
    {u"TZS", u"Tanzania Shilling"},
    {u"UAH", u"Ukraine Hryvnia"},
    {u"UGX", u"Uganda Shilling"},
    {u"USD", u"United States Dollar"},
    {u"UYU", u"Uruguay Peso"},
    {u"UZS", u"Uzbekistan Som"},
    {u"VEF", u"Venezuela Bolivar Fuerte"},
    {u"VND", u"Viet Nam Dong"},
    {u"VUV", u"Vanuatu Vatu"},
    {u"WST", u"Samoa Tala"},
    {u"XAF", u"Communaut\u00e9 Financi\u00e8re Africaine (BEAC) CFA Franc BEAC"},
    {u"XCD", u"Eastern Caribbean States Dollar"},
    {u"XDR", u"International Monetary Fund (IMF) Special Drawing Rights"},
    {u"XOF", u"West African States (BCEAO) CFA Franc"},
    {u"XPF", u"Comptoirs Fran\u00e7ais du Pacifique (CFP) Franc"},
    {u"YER", u"Yemen Rial"},
    {u"ZAR", u"South Africa Rand"},
    {u"ZMK", u"Zambia Kwacha"},
    {u"ZWD", u"Zimbabwe Dollar"},
};

// The codes most users pick, at the top of the list and of the currency box.
constexpr std::u16string_view kCommon[] = {u"USD", u"GBP", u"EUR", u"AUD", u"CAD", u"NZD", u"BRL"};

// Offered at the end of the currency box, without a description.
constexpr std::u16string_view kTrailing[] = {u"BTC", u"ETH"};

// Copies the UTF-16 text into a new QString. The view itself is not null-terminated.
QString toQString(std::u16string_view text) {
    return QStringView(text.data(), qsizetype(text.size())).toString();
}

// A linear search of the alphabetical table. An unknown code and JAD both give an empty view.
std::u16string_view describe(std::u16string_view code) {
    for (const CurrencyRow& row : kAlphabetical)
        if (row.code == code) return row.description;
    return {};
}

// lines and descriptions always grow together, so one position from indexOf addresses both.
struct CurrencyStore {
    bool built = false;
    QStringList lines;                 // "CODE=Description", in the order of adding
    QStringList descriptions;          // the value part of each line
    QHash<QString, qsizetype> indexOf; // case-folded code -> position
};

CurrencyStore& store() {
    static CurrencyStore s;
    return s;
}

// An empty code, or one containing '=', is dropped without notice, since it would break the
// name=value split. A code already present, compared case-folded so "usd" matches "USD", keeps its
// position and its first spelling and gets only the new description. For example, "USD=United
// States Dollar" updated with "US Dollar" loses its 20 description characters and becomes "USD=US
// Dollar".
void addEntry(CurrencyStore& s, const QString& code, const QString& description) {
    if (code.isEmpty() || code.contains(u'=')) return;
    const QString key = code.toCaseFolded();
    const auto found = s.indexOf.constFind(key);
    if (found != s.indexOf.cend()) {
        const qsizetype i = found.value();
        QString& line = s.lines[i];
        line.truncate(line.size() - s.descriptions[i].size());
        line += description;
        s.descriptions[i] = description;
        return;
    }
    s.indexOf.insert(key, s.lines.size());
    s.lines.append(code + u'=' + description);
    s.descriptions.append(description);
}

} // namespace

// The reference points at the shared store, so a later AddCurrency also changes what an earlier
// caller holds.
const QStringList& TCurrencyList::GetList() {
    CurrencyStore& s = store();
    if (!s.built) InitCurrencyList();
    return s.lines;
}

// built is set before adding; the add calls do not check it. Calling this again re-adds every
// built-in entry, which puts the built-in descriptions back over ones changed through AddCurrency.
void TCurrencyList::InitCurrencyList() {
    CurrencyStore& s = store();
    s.built = true;
    // The seven common codes take positions 0 to 6. When the alphabetical pass meets them again,
    // addEntry finds them indexed and only rewrites the same description, so they stay at the top.
    for (std::u16string_view code : kCommon)
        addEntry(s, toQString(code), toQString(describe(code)));
    // Rows without a description, such as JAD, stay out of the name-value list.
    for (const CurrencyRow& row : kAlphabetical)
        if (!row.description.empty()) addEntry(s, toQString(row.code), toQString(row.description));
}

// Building first means an added code that matches a built-in one updates that entry. A later build
// therefore cannot overwrite the new description.
void TCurrencyList::AddCurrency(const QString& Currency, const QString& Description) {
    GetList();
    addEntry(store(), Currency, Description);
}

// The lookup is case-insensitive, so "eur" finds EUR. An unknown code gives an empty string.
QString TCurrencyList::GetDescription(const QString& Currency) {
    GetList();
    const CurrencyStore& s = store();
    const auto found = s.indexOf.constFind(Currency.toCaseFolded());
    return found == s.indexOf.cend() ? QString() : s.descriptions[found.value()];
}

void TCurrencyList::FillCurrencies(QStringList& list) {
    // Built once; every later fill shares the same data.
    static const QStringList codes = [] {
        QStringList all;
        all.reserve(std::size(kCommon) + std::size(kAlphabetical) + std::size(kTrailing));
        for (std::u16string_view code : kCommon)
            all.append(toQString(code));
        for (const CurrencyRow& row : kAlphabetical)
            all.append(toQString(row.code));
        for (std::u16string_view code : kTrailing)
            all.append(toQString(code));
        return all;
    }();
    // QStringList is implicitly shared, so this assignment shares the static's data rather than
    // copying every string.
    list = codes;
}

// Forwards to TCurrencyList::FillCurrencies and gives the same fixed list of codes.
void FillCurrencyCodes(QStringList& list) {
    TCurrencyList::FillCurrencies(list);
}

} // namespace tallyrix
