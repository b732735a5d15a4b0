#!/usr/bin/env python3
"""Runs one command and prints its wall time, peak resident memory and exit code.

    run_timed.py STDOUT STDERR COMMAND [ARG...]

prints "SECONDS KILOBYTES EXIT" on one line. The clock runs from just before the child is spawned
until it has been waited for, and the memory is the child's own (wait4), so the figures hold the
command and the cost of starting a process, not that of a shell, of /usr/bin/time or of env in
between: through those the same command took some 15 ms longer on the machine this was written on.
The child inherits this process's environment; its output goes to the two files named.
"""
import os
import sys
import time


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    stdout, stderr, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    actions = [(os.POSIX_SPAWN_OPEN, 1, stdout, flags, 0o644), (os.POSIX_SPAWN_OPEN, 2, stderr, flags, 0o644)]
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    print(f"{wall:.6f} {usage.ru_maxrss} {os.waitstatus_to_exitcode(status)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
