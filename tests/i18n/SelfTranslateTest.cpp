// The translation editor's logic (grid rows, edited flag, saving with its fallback dialog) and the
// upload of a language file to an HTTP server on 127.0.0.1.

#include "i18n/SelfTranslate.h"
#include "i18n/NorvexTranslator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <deque>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

// Stands in for the dialogs. Every call is appended to Events as one prefixed text in call order,
// so a test can compare the whole run of messages, questions and save dialogs at once.
class TAnsweringView : public ISelfTranslateView {
public:
    void ShowError(const QString& text) override { Events.append("error: " + text); }
    void ShowInformation(const QString& text) override { Events.append("info: " + text); }
    // The answer is the Yes field, which is false unless a test sets it. After a save, the
    // question to send the file is then declined and nothing is uploaded.
    bool AskYesNo(const QString& text) override {
        Events.append("ask: " + text);
        return Yes;
    }
    // Proposed file names are answered front-first from SaveAnswers. Once the queue is empty the
    // answer is an empty string, which the unwritable-folder test treats as a cancelled dialog.
    QString ChooseSaveFile(const QString& title, const QString& proposal) override {
        Events.append("save dialog: " + title + " | " + proposal);
        if (SaveAnswers.empty()) return QString();
        const QString answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    QStringList Events;
    std::deque<QString> SaveAnswers;
    bool Yes = false;
};

// Gives an empty array when the file cannot be opened. A missing file then shows up as a failed
// comparison, and in TUploadServer as port 0.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are built in declaration order, so the temporary folder, the translator and the view all
// exist before FEditor is given the translator and the view.
class SelfTranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The test folder joins the translator's search path with a trailing slash. With nothing
        // in front of it, the editor saves new language files here, as nl.lng in the first test
        // shows.
        FTranslator.PathList().append(FDir.path() + u'/');
    }
    QString Path(const QString& name) const { return FDir.path() + u'/' + name; }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir FDir;
    TNorvexTranslator FTranslator{QStringLiteral("Tallyrix")};
    TAnsweringView FView;
    TSelfTranslate FEditor{FTranslator, FView, "Tallyrix", "1.2.3", "https://tallyrix.example/"};
};

// A new language based on English gives one row per English line, with the English text as both
// original and translation until edited. Section rows cannot be edited, and a refused edit leaves
// the edited flag clear.
TEST_F(SelfTranslateTest, NewLanguageBasedOnEnglishShowsAndSavesEveryLine) {
    QStringList english;
    FTranslator.GetLanguageFile("en", english);
    ASSERT_GT(english.size(), 100);
    FEditor.SetExistingLanguage("en");
    FEditor.SetNewLanguage("nl");
    ASSERT_EQ(FEditor.Rows().size(), static_cast<size_t>(english.size()));
    EXPECT_EQ(FEditor.Rows()[0].Line, "[TfmMain]");
    EXPECT_FALSE(FEditor.Rows()[0].Editable);
    EXPECT_EQ(FEditor.Rows()[1].Original, "Browse");
    EXPECT_EQ(FEditor.Rows()[1].Translation, "Browse");
    EXPECT_FALSE(FEditor.SetTranslation(0, "changed section")); // section lines are not edited
    EXPECT_FALSE(FEditor.Dirty());
    ASSERT_TRUE(FEditor.SetTranslation(1, "Bladeren"));
    EXPECT_TRUE(FEditor.Dirty());
    EXPECT_EQ(FEditor.Rows()[1].Original, "Browse");

    QString saved;
    ASSERT_TRUE(FEditor.Save(&saved));
    EXPECT_EQ(saved, Path("nl.lng"));
    QStringList expected = english;
    // Only the edited row changes on disk, written back as number=text with no spaces around the
    // sign.
    expected[1] = "10003=Bladeren";
    // The saved file is UTF-8 with a byte order mark, and every line ends in CR LF, the last one
    // included. For the lines "a" and "b" the bytes would be EF BB BF, a, CR LF, b, CR LF.
    EXPECT_EQ(ReadAll(saved), "\xEF\xBB\xBF" + expected.join("\r\n").toUtf8() + "\r\n");
    EXPECT_EQ(FView.Events, QStringList{"ask: " + FEditor.Texts().SendQuestion});
    // The translator finds it at once.
    EXPECT_EQ(FTranslator.GetTranslationType("nl"), TTranlationLanguageFileType::tlftFile);
}

// Without "create new", the rows show the chosen language's own texts. Once a row is edited,
// choosing another language keeps the edits; only LoadTexts replaces them, and the edited flag
// stays set.
TEST_F(SelfTranslateTest, EditedTextsAreNotReloadedUntilLoad) {
    FEditor.SetCreateNew(false);
    FEditor.SetExistingLanguage("de");
    ASSERT_EQ(FEditor.Rows()[1].Translation, "Durchsuchen");
    FEditor.SetTranslation(1, "Suchen");
    FEditor.SetExistingLanguage("fr"); // no reload once edited
    EXPECT_EQ(FEditor.Rows()[1].Translation, "Suchen");
    FEditor.LoadTexts();
    EXPECT_EQ(FEditor.Rows()[1].Translation, "Parcourir");
    EXPECT_TRUE(FEditor.Dirty()); // loading does not reset the flag
}

// When the target file exists, its lines become the rows, and each row's original is looked up by
// number in the reference language, with spaces around the number not counting. Lines() keeps each
// key part as written and puts the trimmed text after the sign, so "10003 = Bladeren" comes back
// as "10003 =Bladeren".
TEST_F(SelfTranslateTest, OriginalComesFromTheReferenceOrTheRowItself) {
    Write("nl.lng", "[TfmMain]\r\n10003 = Bladeren\r\n99999=\r\n10015=\r\n");
    FEditor.SetExistingLanguage("de");
    FEditor.SetNewLanguage("nl");
    ASSERT_EQ(FEditor.Rows().size(), 4u);
    EXPECT_EQ(FEditor.Rows()[1].Original, "Durchsuchen"); // same number, blanks ignored
    EXPECT_EQ(FEditor.Rows()[1].Translation, "Bladeren");
    EXPECT_EQ(FEditor.Rows()[3].Original, "Buchungen");
    EXPECT_EQ(FEditor.Rows()[2].Original, ""); // no reference entry: the row's own (empty) text
    EXPECT_EQ(FEditor.Lines(), (QStringList{"[TfmMain]", "10003 =Bladeren", "99999=", "10015="}));
}

// A zero-length target file counts as no file, so the rows and their texts come from the reference
// language, here Italian.
TEST_F(SelfTranslateTest, EmptyTargetFileShowsTheReferenceLines) {
    Write("nl.lng", "");
    FEditor.SetExistingLanguage("it");
    FEditor.SetNewLanguage("nl");
    ASSERT_FALSE(FEditor.Rows().empty());
    EXPECT_EQ(FEditor.Rows()[1].Translation, "Sfoglia");
}

TEST_F(SelfTranslateTest, UnwritableFolderAsksForAnotherFileAndCancelLeavesNothing) {
    // The folder to write is below a plain file: nothing can be created there.
    Write("blocker", "x");
    // Putting this folder in front makes it the folder to write, so the first attempt fails with
    // the error. The dialog then proposes the same file name there, and the empty answer ends the
    // save with false and without the send question, even though Yes is set.
    FTranslator.PathList().prepend(Path("blocker") + u'/');
    FEditor.SetExistingLanguage("en");
    FEditor.SetNewLanguage("nl");
    FView.Yes = true;
    EXPECT_FALSE(FEditor.Save());
    EXPECT_EQ(FView.Events, (QStringList{"error: " + FEditor.Texts().CannotSave,
                                         "save dialog: Save the language file | " + Path("blocker/nl.lng")}));
    EXPECT_FALSE(QFile::exists(Path("nl.lng")));

    // Another try with a file chosen in the dialog: written there, then the question.
    FView.Events.clear();
    FView.Yes = false;
    // The first chosen file is again below the plain file. The events are therefore error, dialog,
    // error, dialog and then the question: five in all, with the save succeeding at the second
    // answer.
    FView.SaveAnswers = {Path("blocker/again.lng"), Path("chosen.lng")};
    QString saved;
    EXPECT_TRUE(FEditor.Save(&saved));
    EXPECT_EQ(saved, Path("chosen.lng"));
    EXPECT_EQ(FView.Events.size(), 5);
    EXPECT_EQ(FView.Events.last(), "ask: " + FEditor.Texts().SendQuestion);
    // Nothing was edited, so the file holds the English lines unchanged.
    EXPECT_TRUE(ReadAll(saved).startsWith("\xEF\xBB\xBF[TfmMain]\r\n10003=Browse\r\n"));
}

// --- Upload --------------------------------------------------------------------------------------------

// The recording server of upload_server.py, answering one request with status.
class TUploadServer {
public:
    // Starts the script with the port file, the record file and the status to answer, then polls
    // for the port file up to 200 times at 25 ms, about five seconds. If the file never appears,
    // Port stays 0 and the tests' ASSERT_GT stops them.
    explicit TUploadServer(int status) {
        FProcess.start("/usr/bin/python3", {QStringLiteral(TALLYRIX_TEST_DATA "/../i18n/upload_server.py"),
                                            FDir.path() + "/port", FDir.path() + "/record.json",
                                            QString::number(status)});
        for (int i = 0; i < 200 && !QFile::exists(FDir.path() + "/port"); ++i)
            QThread::msleep(25);
        Port = ReadAll(FDir.path() + "/port").toInt();
    }
    // Killing and waiting here means the port is no longer served once the object is gone, which
    // the closed-port case relies on.
    ~TUploadServer() {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    // Waits up to five seconds for the script to end after its one request, so that the record
    // file is complete. A missing or unreadable record gives an empty object.
    QJsonObject Record() {
        FProcess.waitForFinished(5000);
        return QJsonDocument::fromJson(ReadAll(FDir.path() + "/record.json")).object();
    }
    int Port = 0;

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};

// The endpoint is a static setting shared by every test. It is cleared after each upload test so
// the next one gets the address derived from the home address.
class UploadTest : public SelfTranslateTest {
protected:
    void TearDown() override { TTranslationUpload::SetEndpoint(QString()); }
};

// Without a setting, the endpoint is the home address with "lib/translate.php" appended after
// exactly one slash, whether or not the address ends in one. A set endpoint replaces it whatever
// the home address is.
TEST_F(UploadTest, EndpointIsTheSettingOrTheHomeAddressPath) {
    EXPECT_EQ(TTranslationUpload::Endpoint("https://tallyrix.example/"), "https://tallyrix.example/lib/translate.php");
    EXPECT_EQ(TTranslationUpload::Endpoint("https://tallyrix.example"), "https://tallyrix.example/lib/translate.php");
    TTranslationUpload::SetEndpoint("https://uploads.tallyrix.example/t");
    EXPECT_EQ(TTranslationUpload::Endpoint("https://tallyrix.example/"), "https://uploads.tallyrix.example/t");
}

// The server records the request. The file's bytes, byte order mark and UTF-8 "ą" included, must
// arrive unchanged as the fourth multipart part, after the three plain fields type, version and
// language.
TEST_F(UploadTest, PostsEveryFieldInOrderAndShowsTheAnswer) {
    TUploadServer server(200);
    ASSERT_GT(server.Port, 0);
    TTranslationUpload::SetEndpoint(QStringLiteral("http://127.0.0.1:%1/lib/translate.php").arg(server.Port));
    const QByteArray content = "\xEF\xBB\xBF[TfmMain]\r\n10003=Przeglądaj\r\n";
    Write("pl.lng", content);
    TSelfTranslateTexts texts;
    EXPECT_TRUE(TTranslationUpload::SendLanguageFile("pl", Path("pl.lng"), "Tallyrix", "1.2.3",
                                                     "https://tallyrix.example/", FView, texts));
    // A successful post shows the server's answer text as information and asks nothing.
    EXPECT_EQ(FView.Events, QStringList{"info: Received response:\nthanks"});

    const QJsonObject record = server.Record();
    EXPECT_EQ(record["path"].toString(), "/lib/translate.php");
    EXPECT_TRUE(record["content_type"].toString().startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(record["content_length"].toInt(), record["body_length"].toInt());
    const QJsonArray parts = record["parts"].toArray();
    ASSERT_EQ(parts.size(), 4);
    const char* names[] = {"type", "version", "language", "file"};
    const char* values[] = {"Tallyrix", "1.2.3", "pl"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parts[i].toObject()["name"].toString(), names[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].toObject()["value"].toString(), values[i]);
        EXPECT_TRUE(parts[i].toObject()["filename"].isNull());
    }
    const QJsonObject file = parts[3].toObject();
    EXPECT_EQ(file["filename"].toString(), "pl.lng");
    EXPECT_FALSE(file["content_type"].toString().isEmpty());
    // The server writes the file bytes as hex, so they are decoded before the comparison.
    EXPECT_EQ(QByteArray::fromHex(file["bytes"].toString().toLatin1()), content);
}

// A 500 answer, a port nobody listens on and a missing file each return false and show the same
// information message naming the support address, once per attempt.
TEST_F(UploadTest, ServerErrorAndNoServerReportTheFailure) {
    Write("pl.lng", "[TfmMain]\n");
    TSelfTranslateTexts texts;
    const QString failure = "info: Unable to send the file.\nPlease send us the file by email (" +
                            TTranslationUpload::SupportEmail() + ")";
    {
        TUploadServer server(500);
        ASSERT_GT(server.Port, 0);
        TTranslationUpload::SetEndpoint(QStringLiteral("http://127.0.0.1:%1/lib/translate.php").arg(server.Port));
        EXPECT_FALSE(TTranslationUpload::SendLanguageFile("pl", Path("pl.lng"), "Tallyrix", "1", "", FView, texts));
        // The 500 case still delivered all four parts, so the failure is reported even though the
        // whole request arrived.
        EXPECT_EQ(server.Record()["parts"].toArray().size(), 4);
    }
    int closedPort = 0;
    {
        TUploadServer finished(200); // started and stopped: nobody listens on its port any more
        closedPort = finished.Port;
    }
    TTranslationUpload::SetEndpoint(QStringLiteral("http://127.0.0.1:%1/lib/translate.php").arg(closedPort));
    EXPECT_FALSE(TTranslationUpload::SendLanguageFile("pl", Path("pl.lng"), "Tallyrix", "1", "", FView, texts));
    EXPECT_FALSE(TTranslationUpload::SendLanguageFile("pl", Path("missing.lng"), "Tallyrix", "1", "", FView, texts));
    EXPECT_EQ(FView.Events, (QStringList{failure, failure, failure}));
}

// With Yes set, saving goes on to upload the file just written. The language part is the new
// language, and the sent bytes equal the file on disk.
TEST_F(UploadTest, SavedFileIsSentWhenTheUserSaysYes) {
    TUploadServer server(200);
    ASSERT_GT(server.Port, 0);
    TTranslationUpload::SetEndpoint(QStringLiteral("http://127.0.0.1:%1/lib/translate.php").arg(server.Port));
    FEditor.SetExistingLanguage("en");
    FEditor.SetNewLanguage("nl");
    FView.Yes = true;
    ASSERT_TRUE(FEditor.Save());
    EXPECT_EQ(FView.Events.last(), "info: Received response:\nthanks");
    const QJsonArray parts = server.Record()["parts"].toArray();
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[2].toObject()["value"].toString(), "nl");
    EXPECT_EQ(QByteArray::fromHex(parts[3].toObject()["bytes"].toString().toLatin1()), ReadAll(Path("nl.lng")));
}

} // namespace
} // namespace tallyrix
