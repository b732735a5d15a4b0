#pragma once

// Shared by the end-to-end tests of the quiet conversion: a sealed environment for one run of the
// program (its own settings folder, home, locale and zone), the run itself, and the QBO file read
// back by real OFX readers (libofx's ofxdump and python3-ofxparse) into one plain form that a test
// compares with the rows its fixture holds.

#include "rows/CSVConfig.h"
#include "platform/CodePage.h"
#include "qbo/OFXParser.h"
#include "settings/Storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tallyrix::quiettest {

inline std::string Std(const QString& text) {
    return text.toStdString();
}
inline std::string Std(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

// --- Running programs ---------------------------------------------------------------------------

struct ProcessRun {
    bool finished = false; // started and ended on its own within the time limit
    bool crashed = false;
    int exitCode = -1;
    QByteArray out, err;

    // Standard error as lines, without the empty rest after the last line break.
    QStringList ErrLines() const {
        QStringList lines = QString::fromUtf8(err).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    std::string Describe() const {
        return "exit " + std::to_string(exitCode) + (crashed ? " (crashed)" : "") +
               "\nstdout: " + out.toStdString() + "\nstderr: " + err.toStdString();
    }
};

inline ProcessRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                             const QString& workingFolder = QString(), int timeoutMs = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    ProcessRun r;
    r.finished = p.waitForStarted(30000) && p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The environment of a reader: the zone in which ofxdump prints dates, and UTF-8 on its pipes.
inline QProcessEnvironment ReaderEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    return env;
}

// Debian's python3-* modules are seen by the system interpreter, not necessarily by another
// python3 on PATH.
inline QString SystemPython() {
    return QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
               ? QStringLiteral("/usr/bin/python3")
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

inline QString OfxparseScript() {
    return QDir(QStringLiteral(TALLYRIX_TEST_DATA "/../qbo/readers")).absoluteFilePath("ofxparse_read.py");
}

inline QString Fixture(const QString& name) {
    return QDir(QStringLiteral(TALLYRIX_TEST_DATA "/e2e")).absoluteFilePath(name);
}

// --- One sealed run of the program --------------------------------------------------------------

// A temporary folder holding the settings folder ($XDG_CONFIG_HOME), the home folder and a work
// folder for inputs and outputs, all removed afterwards.
class TQuietSandbox {
public:
    TQuietSandbox() {
        FValid = FRoot.isValid() && QDir(FRoot.path()).mkpath(QStringLiteral("config/Korvane")) &&
                 QDir(FRoot.path()).mkpath(QStringLiteral("home")) &&
                 QDir(FRoot.path()).mkpath(QStringLiteral("work"));
    }

    bool IsValid() const { return FValid; }
    QString ConfigHome() const { return FRoot.filePath(QStringLiteral("config")); }
    QString MakerFolder() const { return ConfigHome() + QStringLiteral("/Korvane"); }
    QString ProfilesFolder() const { return MakerFolder() + QStringLiteral("/CSV Mappings"); }
    QString AppStoreFile() const { return MakerFolder() + QStringLiteral("/Tallyrix.ini"); }
    QString WorkFolder() const { return FRoot.filePath(QStringLiteral("work")); }
    QString WorkPath(const QString& name) const { return WorkFolder() + u'/' + name; }

    // locale is the value of LC_ALL; the program takes its regional settings from it.
    QProcessEnvironment Environment(const QString& locale = QStringLiteral("C.UTF-8")) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"LANG", "LANGUAGE", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "XDG_CONFIG_DIRS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
        env.insert(QStringLiteral("HOME"), FRoot.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return env;
    }

    // Writes a column-mapping profile where the program looks for it.
    ::testing::AssertionResult WriteProfile(const QString& name, const TCSVConfig& config) const {
        if (!QDir().mkpath(ProfilesFolder())) return ::testing::AssertionFailure() << "no profiles folder";
        QStringList lines;
        WriteCSVConfig(config, lines);
        const QString file = ProfilesFolder() + u'/' + name + QStringLiteral(".csvmap");
        if (!WriteProfileFile(file, lines))
            return ::testing::AssertionFailure() << "cannot write " << Std(file);
        return ::testing::AssertionSuccess();
    }

    // Stores one value in the application store, as the window would have left it.
    void WriteSetting(const QString& key, const QString& value) const {
        TStorage store;
        store.AssignFile(AppStoreFile());
        store.WriteString(key, value);
        store.Close();
    }

    ProcessRun Run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) const {
        return RunProgram(QStringLiteral(TALLYRIX_EXE), args, Environment(locale), WorkFolder());
    }

private:
    QTemporaryDir FRoot;
    bool FValid = false;
};

// --- The written document -----------------------------------------------------------------------

inline QByteArray ReadBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a written document: UTF-8 after a UTF-8 byte-order mark, else Windows-1252; split at
// CR LF (every line of the document ends with it).
inline QStringList DocumentLines(const QByteArray& bytes) {
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    QString text = TCodePage::Decode(bytes, utf8 ? TCodePage::Utf8 : TCodePage::Windows1252);
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The values of one element over the whole document ("TRNAMT" -> every amount, in order).
inline QStringList ElementValues(const QStringList& lines, const QString& tag) {
    const QString open = u'<' + tag + u'>';
    QStringList values;
    for (const QString& line : lines)
        if (line.startsWith(open)) values.append(line.mid(open.size()));
    return values;
}

// The ENCODING and CHARSET header lines the writer puts before a document in the named encoding.
inline QStringList HeaderEncodingLines(const QString& encodingName) {
    TOFXParser::ResetSettings();
    TOFXParser::SetEncoding(encodingName);
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, QStringLiteral("3000"));
    TOFXParser::ResetSettings();
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("ENCODING:")) || line.startsWith(QStringLiteral("CHARSET:")))
            out.append(line);
    return out;
}

inline QStringList DocumentEncodingLines(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) {
        if (line.isEmpty()) break; // the blank line ends the header
        if (line.startsWith(QStringLiteral("ENCODING:")) || line.startsWith(QStringLiteral("CHARSET:")))
            out.append(line);
    }
    return out;
}

// `tallyrix --check` on a written file: it must find nothing an import would reject or misread.
inline ::testing::AssertionResult PassesCheck(const QString& file) {
    const ProcessRun run =
        RunProgram(QStringLiteral(TALLYRIX_EXE), {QStringLiteral("--check"), file}, ReaderEnvironment());
    if (!run.finished || run.crashed || run.exitCode != 0)
        return ::testing::AssertionFailure() << "tallyrix --check: " << run.Describe();
    return ::testing::AssertionSuccess();
}

// --- What the readers found ---------------------------------------------------------------------

struct ReadTransaction {
    QString date; // yyyyMMdd
    QString amount, name, memo, checknum;
};

struct ReadStatement {
    QString acctid, accttype; // accttype: CHECKING, SAVINGS, CREDITLINE, CREDITCARD, ...
    QList<ReadTransaction> transactions;
};

// One line per transaction, "ACCTID yyyyMMdd amount name | memo #check" (the check part only when
// there is one), sorted: the form the tests compare, independent of statement and row order.
inline QStringList Summary(const QList<ReadStatement>& statements) {
    QStringList lines;
    for (const ReadStatement& s : statements)
        for (const ReadTransaction& t : s.transactions) {
            QString line =
                s.acctid + u' ' + t.date + u' ' + t.amount + u' ' + t.name + QStringLiteral(" | ") + t.memo;
            if (!t.checknum.isEmpty()) line += QStringLiteral(" #") + t.checknum;
            lines.append(line);
        }
    lines.sort();
    return lines;
}

inline QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// ofxparse through the reader script: every account with its transactions.
inline ::testing::AssertionResult ReadWithOfxparse(const QString& file, QList<ReadStatement>& statements) {
    statements.clear();
    const QString python = SystemPython();
    if (python.isEmpty()) return ::testing::AssertionFailure() << "python3 not found";
    const ProcessRun run = RunProgram(python, {OfxparseScript(), file}, ReaderEnvironment());
    if (!run.finished || run.exitCode != 0)
        return ::testing::AssertionFailure() << "ofxparse could not read the file: " << run.Describe();
    const QJsonArray accounts =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("accounts")).toArray();
    for (const QJsonValue& a : accounts) {
        const QJsonObject acc = a.toObject();
        ReadStatement s;
        s.acctid = acc.value(QStringLiteral("acctid")).toString();
        s.accttype = acc.value(QStringLiteral("kind")).toString() == QStringLiteral("creditcard")
                         ? QStringLiteral("CREDITCARD")
                         : acc.value(QStringLiteral("accttype")).toString();
        for (const QJsonValue& v : acc.value(QStringLiteral("transactions")).toArray()) {
            const QJsonObject o = v.toObject();
            s.transactions.append(
                {o.value(QStringLiteral("date")).toString().left(8),
                 o.value(QStringLiteral("amount")).toString(), o.value(QStringLiteral("name")).toString(),
                 o.value(QStringLiteral("memo")).toString(), o.value(QStringLiteral("checknum")).toString()});
        }
        statements.append(s);
    }
    return ::testing::AssertionSuccess();
}

// "Tue Jan  2 18:00:00 2024 UTC" (ofxdump's date, in the zone of its process) as yyyyMMdd.
inline QString DumpDay(const QString& text) {
    const QStringList parts = text.simplified().split(u' ');
    if (parts.size() < 5) return QString();
    const QDateTime d =
        QDateTime::fromString(QStringList(parts.mid(1, 4)).join(u' '), QStringLiteral("MMM d HH:mm:ss yyyy"));
    return d.date().toString(QStringLiteral("yyyyMMdd"));
}

// libofx through ofxdump: its report groups fields under the callback that printed them; every
// transaction belongs to the account reported last before it. Any error or warning of libofx fails,
// except its notice that it reads a UTF-8 document byte by byte (it passes the text through intact).
inline ::testing::AssertionResult ReadWithOfxdump(const QString& file, QList<ReadStatement>& statements) {
    statements.clear();
    const QString ofxdump = QStandardPaths::findExecutable(QStringLiteral("ofxdump"));
    if (ofxdump.isEmpty()) return ::testing::AssertionFailure() << "ofxdump (package ofx) not found";
    const ProcessRun run = RunProgram(ofxdump, {file}, ReaderEnvironment());
    if (!run.finished || run.exitCode != 0)
        return ::testing::AssertionFailure() << "ofxdump could not read the file: " << run.Describe();
    for (const QString& line : QString::fromUtf8(run.err).split(u'\n')) {
        if (line.startsWith(
                QStringLiteral("LibOFX WARNING: ofx_proc_file(): OpenSP cannot process an UTF-8")))
            continue;
        if (line.startsWith(QStringLiteral("LibOFX ERROR")) ||
            line.startsWith(QStringLiteral("LibOFX WARNING")))
            return ::testing::AssertionFailure() << "libofx complained: " << run.err.toStdString();
    }
    QString callback;
    QHash<QString, QString> fields;
    const auto finish = [&]() -> bool {
        if (callback == QStringLiteral("ofx_proc_account")) {
            statements.append({fields.value(QStringLiteral("Account #")),
                               fields.value(QStringLiteral("Account type")),
                               {}});
        } else if (callback == QStringLiteral("ofx_proc_transaction")) {
            if (statements.isEmpty() ||
                !fields.value(QStringLiteral("Account ID")).contains(statements.last().acctid))
                return false;
            statements.last().transactions.append(
                {DumpDay(fields.value(QStringLiteral("Date posted"))),
                 fields.value(QStringLiteral("Total money amount")),
                 fields.value(QStringLiteral("Name of payee or transaction description")),
                 fields.value(QStringLiteral("Extra transaction information (memo)")),
                 fields.value(QStringLiteral("Check number"))});
        }
        return true;
    };
    for (const QString& line : QString::fromUtf8(run.out).split(u'\n')) {
        if (line.startsWith(QStringLiteral("ofx_proc_"))) {
            if (!finish()) return ::testing::AssertionFailure() << "transaction before its account";
            callback = line.left(line.indexOf(u'('));
            fields.clear();
        } else if (line.startsWith(QStringLiteral("    ")) && line.contains(QStringLiteral(": "))) {
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            fields.insert(line.mid(4, colon - 4).trimmed(), line.mid(colon + 2));
        }
    }
    if (!finish()) return ::testing::AssertionFailure() << "transaction before its account";
    return ::testing::AssertionSuccess();
}

} // namespace tallyrix::quiettest
