#include "platform/EmbeddedModule.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tallyrix {

namespace {

#if defined(__linux__)
// The flag of Linux 6.3 that asks for an executable memory file (older headers lack its name).
#if defined(MFD_EXEC)
constexpr unsigned kMemfdExec = MFD_EXEC;
#else
constexpr unsigned kMemfdExec = 0x0010U;
#endif

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

QString LoaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
}

// Through an anonymous memory file: nullptr when the system has none or refuses to run from one.
void* LoadFromMemory(const unsigned char* data, std::size_t size, const char* name, QString* error) {
#if defined(MFD_CLOEXEC)
    int fd = -1;
    // Newer kernels may make memory files non-executable unless asked; older ones refuse the flag.
    fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec);
    if (fd < 0) fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* handle = nullptr;
    if (WriteAll(fd, data, size)) {
        // Sealed: nothing can change the bytes between writing and loading them.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle && error) *error = LoaderError();
    } else if (error) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    return handle;
#else
    (void)data, (void)size, (void)name, (void)error;
    return nullptr;
#endif
}

void* LoadFromTemporaryFile(const unsigned char* data, std::size_t size, const char* name, QString* error) {
    // A new folder of the user's own (mode 0700), so the file cannot be replaced by another user
    // between writing and loading.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tallyrix-XXXXXX"));
    if (!folder.isValid()) {
        if (error) *error = folder.errorString();
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(name)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0500);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    const bool written = WriteAll(fd, data, size);
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(savedErrno));
        return nullptr;
    }
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) *error = LoaderError();
    return handle; // the folder goes with its file; the loaded module stays mapped
}
#endif

} // namespace

void* TEmbeddedModule::Load(const unsigned char* data, std::size_t size, const char* name, const char* entry,
                            QString* error) {
#if defined(__linux__)
    QString reason;
    void* handle = LoadFromMemory(data, size, name, &reason);
    if (!handle) handle = LoadFromTemporaryFile(data, size, name, reason.isEmpty() ? &reason : nullptr);
    if (!handle) {
        if (error) *error = reason;
        return nullptr;
    }
    void* function = dlsym(handle, entry);
    if (!function && error) *error = LoaderError();
    return function;
#else
    (void)data, (void)size, (void)name, (void)entry;
    if (error) *error = QStringLiteral("modules are not supported on this system");
    return nullptr;
#endif
}

} // namespace tallyrix
