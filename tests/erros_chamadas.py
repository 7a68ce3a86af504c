# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Which errors each system call can return, as its Linux manual page lists them.

Each call the program makes is failed, at each of its occurrences, with each error of its row.
A row keeps the errors of the page that a sound program may meet on a working system (not EBADF,
EFAULT or EINVAL, which only a wrong argument gives), and EIO on every call that works on a path
or a file, since network and FUSE file systems answer it whatever the page lists. ENOTSUP is
EOPNOTSUPP on Linux; strace takes the latter name. An empty row is a call that cannot fail
(geteuid, umask): only the signals are delivered there.

A call the program makes that has no row stops the sweep: its page must be read and its row added.
Python standard library only.
"""

ERROS = {
    # Files and paths.
    "openat": ["EIO", "EACCES", "EPERM", "ENOMEM", "EINTR", "EAGAIN", "ENOSPC", "EDQUOT", "ELOOP",
               "EMFILE", "ENFILE", "ENAMETOOLONG", "EROFS", "EFBIG"],
    "open": ["EIO", "EACCES", "EPERM", "ENOMEM", "EINTR", "EAGAIN", "ENOSPC", "EDQUOT", "ELOOP",
             "EMFILE", "ENFILE", "ENAMETOOLONG", "EROFS", "EFBIG"],
    "newfstatat": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG", "EOVERFLOW"],
    "fstat": ["EIO", "EACCES", "ENOMEM", "EOVERFLOW"],
    "statx": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG"],
    "access": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG", "EROFS"],
    "faccessat": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG", "EROFS"],
    "readlink": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG"],
    "readlinkat": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENAMETOOLONG"],
    "read": ["EIO", "EINTR", "EAGAIN"],
    "pread64": ["EIO", "EINTR", "EAGAIN"],
    "write": ["EIO", "EPERM", "EINTR", "EAGAIN", "ENOSPC", "EDQUOT", "EFBIG", "EPIPE"],
    "pwrite64": ["EIO", "EPERM", "EINTR", "EAGAIN", "ENOSPC", "EDQUOT", "EFBIG"],
    "close": ["EIO", "EINTR", "ENOSPC", "EDQUOT"],
    "fsync": ["EIO", "ENOSPC", "EDQUOT", "EROFS"],
    "fdatasync": ["EIO", "ENOSPC", "EDQUOT", "EROFS"],
    "syncfs": ["EIO", "ENOSPC", "EDQUOT"],
    "sync_file_range": ["EIO", "ENOMEM", "ENOSPC"],
    "ftruncate": ["EIO", "EPERM", "EINTR", "EFBIG", "EROFS"],
    "rename": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ELOOP", "EROFS", "EXDEV"],
    "renameat": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ELOOP", "EROFS",
                 "EXDEV"],
    "renameat2": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ELOOP", "EROFS",
                  "EXDEV"],
    "unlink": ["EIO", "EACCES", "EPERM", "ENOMEM", "ELOOP", "EROFS"],
    "unlinkat": ["EIO", "EACCES", "EPERM", "ENOMEM", "ELOOP", "EROFS"],
    "mkdir": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ELOOP", "EROFS"],
    "fchown": ["EIO", "EPERM", "ENOMEM", "EROFS"],
    "fchmod": ["EIO", "EPERM", "ENOMEM", "EROFS"],
    "flock": ["EINTR", "EAGAIN", "ENOLCK"],
    "fcntl": ["EACCES", "EPERM", "EINTR", "EAGAIN", "ENOLCK"],
    # Extended attributes: E2BIG is a list or value past what the kernel's call may return,
    # ERANGE one past the buffer given.
    "listxattr": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENOTSUP", "E2BIG", "ERANGE"],
    "llistxattr": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENOTSUP", "E2BIG", "ERANGE"],
    "flistxattr": ["EIO", "ENOMEM", "ENOTSUP", "E2BIG", "ERANGE"],
    "getxattr": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENOTSUP", "E2BIG", "ERANGE"],
    "lgetxattr": ["EIO", "EACCES", "ENOMEM", "ELOOP", "ENOTSUP", "E2BIG", "ERANGE"],
    "fgetxattr": ["EIO", "ENOMEM", "ENOTSUP", "E2BIG", "ERANGE"],
    "fsetxattr": ["EIO", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ENOTSUP", "E2BIG", "ERANGE"],
    "setxattr": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOSPC", "EDQUOT", "ENOTSUP", "E2BIG",
                 "ERANGE"],
    "fremovexattr": ["EIO", "EPERM", "ENOMEM", "ENOTSUP"],
    "removexattr": ["EIO", "EACCES", "EPERM", "ENOMEM", "ENOTSUP"],
    # Waiting and the terminal.
    "poll": ["EINTR", "ENOMEM"],
    "ppoll": ["EINTR", "ENOMEM"],
    "pselect6": ["EINTR", "ENOMEM"],
    "ioctl": ["EIO", "EINTR", "ENOMEM"],
    # Memory, and what the C library asks at start.
    "brk": ["ENOMEM"],
    "mmap": ["EACCES", "EAGAIN", "ENOMEM", "EPERM"],
    "munmap": ["ENOMEM"],
    "mprotect": ["EACCES", "ENOMEM"],
    "madvise": ["EAGAIN", "ENOMEM", "EPERM"],
    "getrandom": ["EINTR", "EAGAIN"],
    "arch_prctl": ["EPERM"],
    "rseq": ["EPERM"],
    "prlimit64": ["EPERM"],
    "set_robust_list": [],
    "set_tid_address": [],
    # Signals, and calls that cannot fail.
    "rt_sigaction": [],
    "rt_sigprocmask": [],
    "rt_sigreturn": [],
    "sigaltstack": ["ENOMEM", "EPERM"],
    "kill": ["EPERM"],
    "tgkill": ["EPERM", "EAGAIN"],
    "clock_gettime": [],
    "gettimeofday": [],
    "time": [],
    "getpid": [],
    "gettid": [],
    "getuid": [],
    "geteuid": [],
    "getgid": [],
    "getegid": [],
    "umask": [],
}

# Not swept: the exec of the program itself (strace's, before the program runs) and the calls
# that end it, which never return.
FORA = {"execve", "exit_group", "exit"}

SINAIS = ["SIGHUP", "SIGINT", "SIGTERM"]

# The errors that the issue names, which every row is checked to hold where its page lists them.
PEDIDOS = ["EIO", "EACCES", "EPERM", "ENOMEM", "EINTR", "EAGAIN", "ENOSPC", "EDQUOT", "ELOOP",
           "ENOTSUP", "E2BIG"]


def nome_strace(erro):
    """The name under which strace's inject takes the error."""
    return "EOPNOTSUPP" if erro == "ENOTSUP" else erro
