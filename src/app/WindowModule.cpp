#include "app/WindowModule.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include <dlfcn.h>

namespace tallyrix {

namespace {

// The loader's reason for the last failure, led by the path when the loader's words lack it (a
// library the module needs that is missing names only that library).
QString LoaderError(const QString& path) {
    const char* text = dlerror();
    const QString reason = text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
    return reason.startsWith(path) ? reason : path + QStringLiteral(": ") + reason;
}

// The module of the first place that holds one, opened, with its path in *path; nullptr with the
// reasons when none loads: the one module present that does not load, else why each place failed.
void* OpenModule(const QStringList& places, QString* path, QStringList* reasons) {
    for (const QString& place : places) {
        if (void* handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL)) {
            *path = place;
            return handle;
        }
        const QString reason = LoaderError(place);
        if (QFileInfo::exists(place)) {
            *reasons = {reason};
            return nullptr;
        }
        reasons->append(reason);
    }
    return nullptr;
}

} // namespace

TWindowStartFunction* LoadWindowModule(const QString& programFolder, QString* error) {
    const QDir folder(programFolder);
    const QStringList places = {
        QDir::cleanPath(
            folder.filePath(QStringLiteral(TALLYRIX_WINDOW_MODULE_DIR "/" TALLYRIX_WINDOW_MODULE_FILE))),
        QDir::cleanPath(folder.filePath(QStringLiteral("../modules/" TALLYRIX_WINDOW_MODULE_FILE))),
    };
    QString path;
    QStringList reasons;
    void* handle = OpenModule(places, &path, &reasons);
    QString reason = reasons.join(QStringLiteral("; "));
    if (handle) {
        const auto* version = static_cast<const char*>(dlsym(handle, TALLYRIX_WINDOW_VERSION_NAME));
        if (!version) {
            reason = LoaderError(path) + QStringLiteral(" (no window module of Tallyrix)");
        } else if (std::strcmp(version, TALLYRIX_VERSION) != 0) {
            reason = path + QStringLiteral(" is the window module of Tallyrix ") +
                     QString::fromUtf8(version) +
                     QStringLiteral(", the program is Tallyrix " TALLYRIX_VERSION
                                    ": install both from the same package");
        } else if (void* entry = dlsym(handle, TALLYRIX_WINDOW_START_NAME)) {
            return reinterpret_cast<TWindowStartFunction*>(entry);
        } else {
            reason = LoaderError(path);
        }
    }
    if (error) *error = reason;
    return nullptr;
}

} // namespace tallyrix
