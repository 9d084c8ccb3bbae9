// The output files: whole-or-nothing regular files through symbolic links, FIFOs and the
// process's own descriptors written straight into, outputs that clash, files that the kernel will
// not let be replaced, and no temporary file left behind on any ending but SIGKILL or a crash.
#include "apps/study/fifo_reader.h"
#include "apps/study/output_file.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class OutputFolder : public TemporaryFolder {};

void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, static_cast<fs::perms>(mode));
}

struct stat statusOf(const std::string& path) {
    struct stat status = {};
    lstat(path.c_str(), &status);
    return status;
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Claims one output alone.
bool claim(OutputFile& file, const std::string& path, std::string& error) {
    return claimOutputs({{path, &file}}, error);
}

bool isTemporaryName(const std::string& name) {
    return name.starts_with(".") && name.find(".tmp-") != std::string::npos;
}

// Runs body in a child process, which may change what the test process must keep (its user, its
// standard streams, its mounts), and gives back the text that body returned.
std::string inChild(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // Out of the way of the descriptors that body sets up.
        const int result = fcntl(channel[1], F_DUPFD, 100);
        close(channel[1]);
        const std::string text = body();
        if (write(result, text.data(), text.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return result;
}

// Claims path, writes "new\n" into it and commits: "committed", or why the claim was refused, or
// why the commit failed (after "at commit: ").
std::string writeNew(const std::string& path) {
    OutputFile file;
    std::string error;
    if (!claim(file, path, error))
        return error;
    std::fputs("new\n", file.stream());
    return file.commit(error) ? "committed" : "at commit: " + error;
}

TEST_F(OutputFolder, ANewFileAppearsWholeOnlyOnCommit) {
    OutputFile claimed;
    std::string error;
    ASSERT_TRUE(claim(claimed, path("runs.csv"), error)) << error;
    EXPECT_FALSE(claimed.isStandardOutput());
    std::fputs("run,roi\n1,30.5\n", claimed.stream());
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_TRUE(isTemporaryName(*entries().begin())) << *entries().begin();

    OutputFile moved = std::move(claimed); // the claim travels with the object
    EXPECT_EQ(claimed.stream(), nullptr);
    ASSERT_TRUE(moved.commit(error)) << error;
    EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"});
    EXPECT_EQ(contentOf(path("runs.csv")), "run,roi\n1,30.5\n");
    EXPECT_EQ(statusOf(path("runs.csv")).st_mode & 07777, 0666 & ~currentUmask());
}

TEST_F(OutputFolder, AnExistingFileKeepsItsModeAndOwner) {
    writeFile(path("runs.csv"), "old\n", 0640);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path("runs.csv").c_str(), 1234, 5678), 0);
    }
    const struct stat before = statusOf(path("runs.csv"));

    OutputFile file;
    std::string error;
    ASSERT_TRUE(claim(file, path("runs.csv"), error)) << error;
    std::fputs("new\n", file.stream());
    ASSERT_TRUE(file.commit(error)) << error;

    const struct stat after = statusOf(path("runs.csv"));
    EXPECT_EQ(contentOf(path("runs.csv")), "new\n");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"});
}

// Links in out/ lead to data/runs.csv: the file is written beside its target, the links stay.
TEST_F(OutputFolder, SymbolicLinksAreWrittenThroughAndKept) {
    struct LinkCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // out/NAME -> TARGET
        bool targetExists;
    };
    const std::string data = path("data");
    const LinkCase cases[] = {
        {"a relative link", {{"link", "../data/runs.csv"}}, true},
        {"an absolute link", {{"link", data + "/runs.csv"}}, true},
        {"a chain of links", {{"link", "middle"}, {"middle", "../data/runs.csv"}}, true},
        {"a link to a file not made yet",
         {{"link", "middle"}, {"middle", data + "/runs.csv"}},
         false},
    };
    for (const LinkCase& c : cases) {
        fs::remove_all(folder / "out");
        fs::remove_all(folder / "data");
        fs::create_directory(folder / "out");
        fs::create_directory(folder / "data");
        if (c.targetExists)
            writeFile(path("data/runs.csv"), "old\n", 0600);
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target, folder / "out" / name);

        OutputFile file;
        std::string error;
        ASSERT_TRUE(claim(file, path("out/link"), error)) << c.what << ": " << error;
        std::fputs("new\n", file.stream());
        EXPECT_EQ(entries("out").size(), c.links.size()) << c.what;
        EXPECT_EQ(entries("data").size(), c.targetExists ? 2u : 1u) << c.what << ": not beside";
        ASSERT_TRUE(file.commit(error)) << c.what << ": " << error;

        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder / "out" / name)) << c.what;
            EXPECT_EQ(fs::read_symlink(folder / "out" / name), target) << c.what;
        }
        EXPECT_EQ(entries("data"), std::set<std::string>{"runs.csv"}) << c.what;
        EXPECT_EQ(contentOf(path("data/runs.csv")), "new\n") << c.what;
        EXPECT_EQ(statusOf(path("data/runs.csv")).st_mode & 07777,
                  c.targetExists ? 0600 : 0666 & ~currentUmask())
            << c.what;
    }
}

TEST_F(OutputFolder, AFifoIsWrittenStraightInto) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    FifoReader reader(path("fifo"));
    ASSERT_TRUE(reader.opened());

    OutputFile file;
    std::string error;
    ASSERT_TRUE(claim(file, path("fifo"), error)) << error;
    std::fputs("straight in\n", file.stream());
    EXPECT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(reader.finish(), "straight in\n");
    EXPECT_TRUE(S_ISFIFO(statusOf(path("fifo")).st_mode));
    EXPECT_EQ(entries(), std::set<std::string>{"fifo"});
}

TEST_F(OutputFolder, AnOutputNeverCommittedLeavesTheOldFileWhole) {
    writeFile(path("runs.csv"), "old\n");
    {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(claim(file, path("runs.csv"), error)) << error;
        for (int row = 0; row < 10000; ++row)
            std::fputs("a row that is never committed\n", file.stream());
    }
    EXPECT_EQ(contentOf(path("runs.csv")), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"});
}

TEST_F(OutputFolder, AFailedWriteLeavesTheOldFileWhole) {
    writeFile(path("runs.csv"), "old\n");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(claim(file, path("runs.csv"), error)) << error;

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousAction = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small = {4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int row = 0; row < 10000; ++row)
        std::fputs("a row past the file-size limit\n", file.stream());
    const bool committed = file.commit(error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousAction);

    EXPECT_FALSE(committed);
    EXPECT_EQ(error, "cannot write " + path("runs.csv") + ": File too large");
    EXPECT_EQ(contentOf(path("runs.csv")), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"});
}

TEST_F(OutputFolder, PathsThatCannotBeWrittenAreRefused) {
    writeFile(path("file"), "old\n");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    fs::create_symlink("missing/runs.csv", folder / "to-missing-folder");
    const std::set<std::string> before = entries();
    const struct {
        std::string path, reason;
    } cases[] = {
        {path("missing/runs.csv"), "No such file or directory"},
        {folder.string(), "Is a directory"},
        {path("new/"), "Is a directory"},
        {path("file/runs.csv"), "Not a directory"},
        {path("loop-a"), "Too many levels of symbolic links"},
        {path("to-missing-folder"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        OutputFile file;
        std::string error;
        EXPECT_FALSE(claim(file, c.path, error)) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path + ": " + c.reason);
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_EQ(entries(), before) << c.path;
    }
}

TEST_F(OutputFolder, OutputsThatNameOneFileAreRefusedTogether) {
    fs::create_directory(folder / "sub");
    writeFile(path("old.csv"), "old\n");
    fs::create_hard_link(folder / "old.csv", folder / "hard.csv");
    fs::create_symlink("old.csv", folder / "link.csv");
    fs::create_symlink("new.csv", folder / "dangling.csv");
    const std::set<std::string> before = entries();
    const std::string sameFile = " name the same file";
    const struct {
        std::string first, second, refusal; // refusal: empty when both are claimed
    } cases[] = {
        {path("a.csv"), path("a.csv"), sameFile},
        {path("a.csv"), folder.string() + "/./a.csv", sameFile},
        {path("a.csv"), path("sub/../a.csv"), sameFile},
        {path("old.csv"), path("hard.csv"), sameFile},
        {path("link.csv"), path("old.csv"), sameFile},
        {path("dangling.csv"), path("new.csv"), sameFile},
        {"-", "-", "only one output can be standard output, not both - and -"},
        {path("a.csv"), path("b.csv"), ""},
        {"-", path("a.csv"), ""},
        {path("a.csv"), "", ""}, // an output not asked for
    };
    for (const auto& c : cases) {
        OutputFile first, second;
        std::string error;
        const bool claimed = claimOutputs({{c.first, &first}, {c.second, &second}}, error);
        EXPECT_EQ(claimed, c.refusal.empty()) << c.first << " and " << c.second << ": " << error;
        if (!claimed) {
            EXPECT_EQ(error,
                      c.refusal == sameFile ? c.first + " and " + c.second + sameFile : c.refusal);
        }
        EXPECT_EQ(first.stream() != nullptr, claimed);
        EXPECT_EQ(first.isStandardOutput(), claimed && c.first == "-");
        first.discard();
        second.discard();
        EXPECT_EQ(entries(), before) << c.first << " and " << c.second;
    }
}

// A child claims an output, writes to it, then ends without committing: by exit, or by a signal
// at its default action, which still ends it as it would have (with a core dump for some, which
// is turned off here). The old file stays whole.
TEST_F(OutputFolder, NoTemporaryFileOutlivesTheProcess) {
    const struct {
        const char* what;
        int signal; // 0: exit(3)
    } endings[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},           {"SIGHUP", SIGHUP},
        {"SIGQUIT", SIGQUIT}, {"SIGPIPE", SIGPIPE},         {"SIGXFSZ", SIGXFSZ},
        {"SIGUSR1", SIGUSR1}, {"SIGALRM", SIGALRM},         {"SIGXCPU", SIGXCPU},
        {"SIGABRT", SIGABRT}, {"SIGRTMIN+1", SIGRTMIN + 1}, {"exit()", 0},
    };
    for (const auto& ending : endings) {
        const int signal = ending.signal;
        writeFile(path("runs.csv"), "old\n");
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            OutputFile file;
            std::string error;
            if (!claim(file, path("runs.csv"), error))
                _exit(100);
            std::fputs("never committed\n", file.stream());
            std::fflush(file.stream());
            if (signal == 0)
                std::exit(3);
            raise(signal);
            _exit(101);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (signal == 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << ending.what;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
                << ending.what << " did not end the process as before: " << status;
        EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"}) << ending.what;
        EXPECT_EQ(contentOf(path("runs.csv")), "old\n") << ending.what;
        for (const std::string& name : entries())
            fs::remove(folder / name);
    }
}

// A name that leads to one of the process's open descriptors (/dev/stderr, /dev/fd/N, or the
// file that stderr writes to) is written through that descriptor, as the shell opened it: the
// log keeps its earlier lines and stays the same file. A descriptor that is not open for writing
// is refused.
TEST_F(OutputFolder, TheProcesssOwnDescriptorsAreWrittenThrough) {
    const std::string log = path("log.txt");
    const std::string badDescriptor = ": Bad file descriptor";
    const struct {
        const char* what;
        int fd; // the log opened with flags, as this descriptor
        int flags;
        std::string path;
        std::string result;
    } cases[] = {
        {"/dev/stderr, appending to the log", 2, O_WRONLY | O_APPEND, "/dev/stderr", "committed"},
        {"the log by its name, which stderr is", 2, O_WRONLY | O_APPEND, log, "committed"},
        {"/dev/fd/5, inherited", 5, O_WRONLY | O_APPEND, "/dev/fd/5", "committed"},
        {"/proc/self/fd/5", 5, O_WRONLY | O_APPEND, "/proc/self/fd/5", "committed"},
        {"/dev/fd/6, not open", 5, O_WRONLY | O_APPEND, "/dev/fd/6",
         "cannot write /dev/fd/6" + badDescriptor},
        {"/dev/stdin, open for reading", 0, O_RDONLY, "/dev/stdin",
         "cannot write /dev/stdin" + badDescriptor},
    };
    for (const auto& c : cases) {
        writeFile(log, "earlier\n");
        const ino_t inode = statusOf(log).st_ino;
        const std::string result = inChild([&] {
            const int fd = open(log.c_str(), c.flags);
            if (fd != c.fd && (dup2(fd, c.fd) != c.fd || close(fd) != 0))
                return std::string("no descriptor ") + std::to_string(c.fd);
            return writeNew(c.path);
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(contentOf(log), c.result == "committed" ? "earlier\nnew\n" : "earlier\n")
            << c.what;
        EXPECT_EQ(statusOf(log).st_ino, inode) << c.what;
        EXPECT_EQ(entries(), std::set<std::string>{"log.txt"}) << c.what;
    }

    // Two outputs on the log, one of them by way of stderr, name one file as any two do.
    const std::string clash = inChild([&] {
        dup2(open(log.c_str(), O_WRONLY | O_APPEND), STDERR_FILENO);
        OutputFile first, second;
        std::string error;
        return claimOutputs({{"/dev/stderr", &first}, {log, &second}}, error) ? "claimed" : error;
    });
    EXPECT_EQ(clash, "/dev/stderr and " + log + " name the same file");
}

// Whether a user may rename over a file in a sticky folder (such as /tmp) depends on who owns the
// file and the folder; the claim finds out as the kernel would, so that a refused replacement
// fails the claim and not the commit. Each claim that succeeds is committed, as that user.
TEST_F(OutputFolder, SomeoneElsesFileInAStickyFolderIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of other users and to become one";
    constexpr uid_t nobody = 65534;
    const std::string file = path("shared/runs.csv");
    const struct {
        const char* what;
        fs::perms folderMode;
        uid_t folderOwner, fileOwner;
        std::string result;
    } cases[] = {
        {"root's file in root's sticky folder", fs::perms(01777), 0, 0,
         "cannot write " + file + ": Operation not permitted"},
        {"the user's own file there", fs::perms(01777), 0, nobody, "committed"},
        {"root's file in the user's own sticky folder", fs::perms(01777), nobody, 0, "committed"},
        {"root's file in a folder without the sticky bit", fs::perms(0777), 0, 0, "committed"},
    };
    fs::permissions(folder, fs::perms(0755));
    for (const auto& c : cases) {
        fs::remove_all(folder / "shared");
        fs::create_directory(folder / "shared");
        fs::permissions(folder / "shared", c.folderMode);
        ASSERT_EQ(chown((folder / "shared").c_str(), c.folderOwner, c.folderOwner), 0);
        writeFile(file, "old\n", 0666);
        ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileOwner), 0);

        const std::string result = inChild([&] {
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                return std::string("cannot become nobody: ") + std::strerror(errno);
            return writeNew(file);
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(contentOf(file), c.result == "committed" ? "new\n" : "old\n") << c.what;
        EXPECT_EQ(entries("shared"), std::set<std::string>{"runs.csv"}) << c.what;
    }
}

// Nobody, root included, may rename over an immutable or append-only file.
TEST_F(OutputFolder, AnImmutableOrAppendOnlyFileIsRefused) {
    const std::string file = path("runs.csv");
    for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
        writeFile(file, "old\n");
        const int fd = open(file.c_str(), O_RDONLY);
        int flags = flag;
        if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
            const int failure = errno;
            close(fd);
            GTEST_SKIP() << "cannot mark a file immutable or append-only here: "
                         << std::strerror(failure);
        }
        const std::string result = writeNew(file);
        flags = 0;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        close(fd);
        EXPECT_EQ(result, "cannot write " + file + ": Operation not permitted") << flag;
        EXPECT_EQ(contentOf(file), "old\n");
        EXPECT_EQ(entries(), std::set<std::string>{"runs.csv"});
    }
}

// A file with another bind-mounted over it is a mount point, which rename cannot replace
// (EBUSY). The mount is made in a mount namespace of a child's own.
TEST_F(OutputFolder, ABindMountedFileIsRefused) {
    writeFile(path("mounted.csv"), "mounted\n");
    writeFile(path("runs.csv"), "old\n");
    const std::string result = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(path("mounted.csv").c_str(), path("runs.csv").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            return std::string("skip: ") + std::strerror(errno);
        return writeNew(path("runs.csv"));
    });
    if (result.starts_with("skip: "))
        GTEST_SKIP() << "cannot bind-mount a file in a mount namespace of its own (needs root): "
                     << result.substr(6);
    EXPECT_EQ(result, "cannot write " + path("runs.csv") + ": Device or resource busy");
    EXPECT_EQ(contentOf(path("mounted.csv")), "mounted\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"mounted.csv", "runs.csv"}));
}

} // namespace
