#pragma once

// Administrator rights and the programs the updater starts. On Linux "administrator rights"
// means running as root; the elevated start goes through pkexec, and a program started back from
// an elevated setup start runs as the user who asked for it, not as root.

#include <QString>
#include <QStringList>
#include <functional>

namespace tallyrix {

class TElevation {
public:
    // Whether this process runs with administrator rights (effective user root).
    static bool IsElevated();
    // The path of pkexec, empty when the system has none.
    static QString PkexecPath();
    // Whether StartElevated can work here: already root, or pkexec present.
    static bool CanStartElevated();
    // Starts program with args and administrator rights, detached. The display variables are
    // passed on, which pkexec would otherwise drop. False when it could not be started.
    static bool StartElevated(const QString& program, const QStringList& args);
    // Starts program detached; when this process was elevated by pkexec, the program runs as the
    // user who authorised it.
    static bool StartAsUser(const QString& program);

    // Tests: what a start would run (program and arguments) instead of running it, and a fixed
    // answer for IsElevated/PkexecPath. Empty or null restores the real behaviour.
    using TStartHook = std::function<bool(const QString& program, const QStringList& args)>;
    static void SetStartHook(TStartHook hook);
    static void SetElevatedForTests(int elevated); // -1 real, 0 no, 1 yes
    static void SetPkexecForTests(const QString* path);
};

} // namespace tallyrix
