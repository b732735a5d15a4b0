// The shared corpus of real bank exports, each converted by the program in one quiet run, put
// through `tallyrix --check` (which must find nothing) and read back by python3-ofxparse: every
// (date, amount) of a file's truth must be among the written transactions. Extra transactions are
// reported, not failed (the truth leaves out rows that the converter keeps, such as zero-amount
// notices).

#include "../CorpusSupport.h"
#include "QuietTestSupport.h"

#include <QMap>
#include <cstdio>

namespace tallyrix {
namespace {

using namespace quiettest;

// The workbooks of the corpus are all read right; the text exports share the detection test's list.
const char* ExpectedMissReason(const QString& id) {
    return corpus::MissReason(corpus::kDetectionMisses, id);
}

// "yyyyMMdd amount" with the amount at two decimals, the form both sides are compared in.
QString Key(const QString& day, const QString& amount) {
    return day + u' ' + QString::number(amount.toDouble(), 'f', 2);
}

TEST(QuietCorpus, EveryTruthIsInTheWrittenFile) {
    const QString folder = corpus::Folder();
    if (folder.isEmpty()) GTEST_SKIP() << "no statement corpus on this machine";
    const QFileInfoList files =
        QDir(folder + QStringLiteral("/files")).entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());

    int converted = 0, matched = 0, failed = 0, expectedMisses = 0, missesNowMatching = 0, withoutTruth = 0;
    for (const QFileInfo& file : files) {
        const QString id = file.completeBaseName();
        QFile truthFile(folder + QStringLiteral("/truth/") + id + QStringLiteral(".json"));
        if (!truthFile.open(QIODevice::ReadOnly)) {
            ++withoutTruth;
            continue;
        }
        const QJsonArray truth = QJsonDocument::fromJson(truthFile.readAll()).array();
        SCOPED_TRACE(Std(file.fileName()));

        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString output = box.WorkPath(QStringLiteral("out.qbo"));
        const ProcessRun run = box.Run({file.absoluteFilePath(), output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_FALSE(run.crashed) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        ++converted;

        EXPECT_TRUE(PassesCheck(output));
        QList<ReadStatement> statements;
        const ::testing::AssertionResult read = ReadWithOfxparse(output, statements);
        EXPECT_TRUE(read);
        QMap<QString, int> found;
        qsizetype written = 0;
        for (const ReadStatement& s : statements)
            for (const ReadTransaction& t : s.transactions) {
                ++found[Key(t.date, t.amount)];
                ++written;
            }
        QStringList missing;
        for (const QJsonValue& row : truth) {
            const QString key = Key(row[QStringLiteral("date")].toString().remove(u'-'),
                                    row[QStringLiteral("amount")].toString());
            if (found.value(key) > 0)
                --found[key];
            else
                missing.append(key);
        }
        QStringList extras;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            for (int k = 0; k < it.value(); ++k)
                extras.append(it.key());

        const char* reason = ExpectedMissReason(id);
        std::printf("%-36s truth %3lld written %4lld missing %3lld extra %3lld%s\n", qPrintable(id),
                    static_cast<long long>(truth.size()), static_cast<long long>(written),
                    static_cast<long long>(missing.size()), static_cast<long long>(extras.size()),
                    reason ? " (expected miss)" : "");
        if (!run.err.isEmpty()) std::printf("    stderr: %s", run.err.constData());
        if (!missing.isEmpty())
            std::printf("    missing: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
        if (!extras.isEmpty()) std::printf("    extra: %s\n", qPrintable(extras.join(QStringLiteral(", "))));

        if (reason) {
            ++expectedMisses;
            if (missing.isEmpty() && read) {
                ++missesNowMatching;
                std::printf("    now matches: take it off the expected misses\n");
            }
            continue;
        }
        const std::string missingText = Std(missing.join(QStringLiteral(", ")));
        EXPECT_EQ(missingText, "") << "stderr: " << run.err.toStdString();
        if (missing.isEmpty() && read)
            ++matched;
        else
            ++failed;
    }
    std::printf("corpus: %d files converted (%d without truth skipped); %d match, %d fail, %d expected "
                "misses (%d of them now match)\n",
                converted, withoutTruth, matched, failed, expectedMisses, missesNowMatching);
    EXPECT_GT(matched, 0);
}

} // namespace
} // namespace tallyrix
