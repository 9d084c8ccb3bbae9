// The output files: whole-or-nothing regular files through symbolic links, FIFOs written straight
// into, outputs that clash, and no temporary file left behind on any ending but SIGKILL or a crash.
#include "apps/study/fifo_reader.h"
#include "apps/study/output_file.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class OutputFolder : public TemporaryFolder {};

std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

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

// A child claims an output, writes to it, then ends without committing.
TEST_F(OutputFolder, NoTemporaryFileOutlivesTheProcess) {
    const struct {
        const char* what;
        int signal; // 0: exit(3)
    } endings[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},
        {"SIGPIPE", SIGPIPE}, {"SIGXFSZ", SIGXFSZ}, {"exit()", 0},
    };
    for (const auto& ending : endings) {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile file;
            std::string error;
            if (!claim(file, path("runs.csv"), error))
                _exit(100);
            std::fputs("never committed\n", file.stream());
            std::fflush(file.stream());
            if (ending.signal == 0)
                std::exit(3);
            raise(ending.signal);
            _exit(101);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (ending.signal == 0)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << ending.what;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal)
                << ending.what << " did not end the process as before: " << status;
        EXPECT_TRUE(entries().empty()) << ending.what << " left " << *entries().begin();
        for (const std::string& name : entries())
            fs::remove(folder / name);
    }
}

} // namespace
