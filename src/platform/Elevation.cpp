/*
 * Decides whether the process runs as root and starts programs detached, either raised to root
 * through pkexec or lowered back to the user whose PKEXEC_UID pkexec recorded. Both start paths go
 * through StartDetached, so a test hook sees the exact program and arguments. Test overrides live
 * in function-local statics that persist until reset.
 */
#include "platform/Elevation.h"

#include <QProcess>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>

namespace tallyrix {

namespace {

TElevation::TStartHook& StartHook() {
    static TElevation::TStartHook hook;
    return hook;
}
// -1 means ask geteuid; 0 or 1 is a fixed answer set by tests.
int& ElevatedOverride() {
    static int value = -1;
    return value;
}
std::optional<QString>& PkexecOverride() {
    static std::optional<QString> value;
    return value;
}

// With a hook set, nothing is started and the hook's answer is returned.
bool StartDetached(const QString& program, const QStringList& args) {
    if (StartHook()) return StartHook()(program, args);
    return QProcess::startDetached(program, args);
}

} // namespace

bool TElevation::IsElevated() {
    if (ElevatedOverride() >= 0) return ElevatedOverride() == 1;
    return geteuid() == 0;
}

QString TElevation::PkexecPath() {
    if (PkexecOverride()) return *PkexecOverride();
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

bool TElevation::CanStartElevated() {
    return IsElevated() || !PkexecPath().isEmpty();
}

bool TElevation::StartElevated(const QString& program, const QStringList& args) {
    if (IsElevated()) return StartDetached(program, args);
    const QString pkexec = PkexecPath();
    if (pkexec.isEmpty()) return false;
    // pkexec starts with a clean environment: hand the display on through env so that the
    // updated program can open its window again.
    QStringList wrapped{QStringLiteral("/usr/bin/env")};
    // With only DISPLAY set, pkexec receives /usr/bin/env, DISPLAY=value, the program, then its
    // arguments.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) wrapped << QString::fromLatin1(name) + u'=' + value;
    }
    wrapped << program << args;
    return StartDetached(pkexec, wrapped);
}

bool TElevation::StartAsUser(const QString& program) {
    // The hook sees the program with no arguments.
    if (StartHook()) return StartHook()(program, {});
    bool ok = false;
    const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
    // Not root, or PKEXEC_UID missing, unparsable or 0: the program starts under this process's
    // own ids.
    if (geteuid() != 0 || !ok || uid == 0) return QProcess::startDetached(program, {});
    const passwd* user = getpwuid(uid_t(uid));
    if (!user) return false;
    const gid_t gid = user->pw_gid;
    QProcess process;
    process.setProgram(program);
    // Groups and gid are dropped before the uid, since afterwards they could no longer be changed;
    // any failure exits with 127 rather than running as root.
    process.setChildProcessModifier([uid, gid] {
        // Give up root before the program runs: the user's own ids, no extra groups.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(127);
    });
    return process.startDetached();
}

void TElevation::SetStartHook(TStartHook hook) {
    StartHook() = std::move(hook);
}
void TElevation::SetElevatedForTests(int elevated) {
    ElevatedOverride() = elevated;
}
void TElevation::SetPkexecForTests(const QString* path) {
    if (path)
        PkexecOverride() = *path;
    else
        PkexecOverride().reset();
}

} // namespace tallyrix
