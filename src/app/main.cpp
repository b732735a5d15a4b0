#include <QCoreApplication>
#include <QTextStream>

namespace {

void printUsage(QTextStream& out) {
    out << "Tallyrix " << QStringLiteral(TALLYRIX_VERSION) << " - bank statement to QBO converter\n"
        << "\n"
        << "Usage:\n"
        << "  tallyrix [PROFILE] INPUT... OUTPUT.qbo   convert quietly and exit\n"
        << "  tallyrix [PROFILE] [INPUT...]            open the window\n"
        << "  tallyrix setup TARGET                    finish an update\n";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    printUsage(out);
    return 0;
}
