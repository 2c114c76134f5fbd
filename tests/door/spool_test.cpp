// The working directories in process: a locked one is left alone, a free one
// is filed (as its recorded end says, or as orphaned), an inbox that cannot
// take a file leaves it for the next collection, an empty file is never
// filed, and live directories are counted by their source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/limits.h"
#include "door/spool.h"
#include "tests/support/directory_names.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr const char* trailer = "\n---> code plimb zorv productions <---\r\n";

class Spool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(root_, "");
        mkdir((root_ + "/work").c_str(), 0700);
        mkdir((root_ + "/inbox").c_str(), 0750);
        work_ = open((root_ + "/work").c_str(), O_RDONLY | O_DIRECTORY);
        inbox_ = open((root_ + "/inbox").c_str(), O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override {
        close(work_);
        close(inbox_);
    }

    // A working directory holding one application with `content`.
    door::WorkingDirectory withApplication(const std::string& content,
                                           const std::string& source = "192.0.2.7") {
        door::WorkingDirectory d;
        EXPECT_TRUE(door::makeWorkingDirectory(work_, source, d));
        std::ofstream(root_ + "/work/" + d.name + "/qz-ZORV.APP", std::ios::binary) << content;
        return d;
    }
    static void release(door::WorkingDirectory& d) {
        d.lock.reset();
        d.dir.reset();
    }
    // Hidden names too: a copy left half made counts.
    std::vector<std::string> inbox() const { return namesIn(root_ + "/inbox", true); }
    std::vector<std::string> work() const { return namesIn(root_ + "/work", true); }
    std::string read(const std::string& path) const {
        std::ifstream in(root_ + "/" + path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TemporaryDirectory temporary_{"zorvspool"};
    const std::string root_ = temporary_.path();
    int work_ = -1;
    int inbox_ = -1;
};

TEST_F(Spool, ADirectoryIsCollectedOnlyOnceItsLockIsFree) {
    door::WorkingDirectory d = withApplication("zorv application: kryo (courier)\r\n");
    door::Collected c = door::collectOrphans(work_, inbox_, "gate");
    EXPECT_EQ(c.moved, 0);
    EXPECT_EQ(work(), std::vector<std::string>{d.name});

    release(d); // the door and its program are gone
    c = door::collectOrphans(work_, inbox_, "gate");
    EXPECT_EQ(c.moved, 1);
    EXPECT_EQ(c.directories, 1);
    EXPECT_TRUE(work().empty());
    ASSERT_EQ(inbox().size(), 1u);
    EXPECT_NE(inbox()[0].find("_gate_" + d.name + "_broken-orphaned_qz-ZORV.APP"),
              std::string::npos)
        << inbox()[0];
    EXPECT_EQ(read("inbox/" + inbox()[0]), "zorv application: kryo (courier)\r\n");
}

// A door that recorded its run's end and then could not file: the later
// collection marks the application as the door would have.
TEST_F(Spool, ARecordedEndKeepsItsMark) {
    struct Case {
        door::RunEnd run;
        const char* content;
        const char* mark;
    };
    const Case cases[] = {
        {{0, false, false}, trailer, "_finished_"},
        {{129, true, false}, "answers", "_broken-hangup_"},
        {{143, false, true}, "answers", "_broken-timeout_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        door::WorkingDirectory d = withApplication(c.content);
        door::recordRunEnd(d, c.run);
        release(d);
        EXPECT_EQ(door::collectOrphans(work_, inbox_, "gate").moved, 1);
        ASSERT_EQ(inbox().size(), 1u);
        EXPECT_NE(inbox()[0].find(c.mark), std::string::npos) << inbox()[0];
        unlinkat(inbox_, inbox()[0].c_str(), 0);
    }
}

// The inbox gone from under the door (the same as one that cannot take a
// file): the application stays where it is, the directory and its lock with
// it, and the next collection files it into a working inbox.
TEST_F(Spool, AnInboxThatCannotTakeTheFileLeavesItForTheNextCollection) {
    const std::string content = std::string("zorv application: vex (courier)") + trailer;
    door::WorkingDirectory d = withApplication(content);
    const std::string name = d.name;
    door::RunEnd run;
    door::recordRunEnd(d, run);
    rmdir((root_ + "/inbox").c_str());
    const door::Collected c = door::collectOwn(work_, d, inbox_, run, "gate");
    EXPECT_EQ(c.left, 1);
    EXPECT_FALSE(c.complete());
    EXPECT_EQ(read("work/" + name + "/qz-ZORV.APP"), content);

    mkdir((root_ + "/inbox").c_str(), 0750);
    close(inbox_);
    inbox_ = open((root_ + "/inbox").c_str(), O_RDONLY | O_DIRECTORY);
    const door::Collected later = door::collectOrphans(work_, inbox_, "gate");
    EXPECT_TRUE(later.complete());
    EXPECT_EQ(later.moved, 1);
    ASSERT_EQ(inbox().size(), 1u);
    EXPECT_NE(inbox()[0].find("_" + name + "_finished_qz-ZORV.APP"), std::string::npos);
    EXPECT_EQ(read("inbox/" + inbox()[0]), content);
    EXPECT_TRUE(work().empty());
}

// A door killed after filing an application and before removing its working
// copy: linked (one inode, two names) or copied across file systems (a
// second file). The next collection files it once. An application of
// another connection with the same letters is no reason to skip one.
TEST_F(Spool, AnApplicationItsDoorFiledBeforeDyingIsFiledOnce) {
    struct Case {
        const char* what;
        bool copied;
        bool otherConnection;
        std::size_t inboxAfter;
    };
    const Case cases[] = {
        {"linked", false, false, 1},
        {"copied", true, false, 1},
        {"another connection's", true, true, 2},
    };
    const std::string content = std::string("zorv application: vex (courier)") + trailer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door::WorkingDirectory d = withApplication(content);
        door::recordRunEnd(d, door::RunEnd{});
        const std::string filed = "20270104T120000Z_gate_" +
                                  (c.otherConnection ? std::string("x") + d.name : d.name) +
                                  "_finished_qz-ZORV.APP";
        const std::string working = "work/" + d.name + "/qz-ZORV.APP";
        if (c.copied) {
            std::ofstream(root_ + "/inbox/" + filed, std::ios::binary) << content;
        } else {
            ASSERT_EQ(link((root_ + "/" + working).c_str(), (root_ + "/inbox/" + filed).c_str()),
                      0);
        }
        release(d);
        const door::Collected collected = door::collectOrphans(work_, inbox_, "gate");
        EXPECT_EQ(collected.moved, 1);
        EXPECT_TRUE(collected.complete());
        EXPECT_TRUE(work().empty());
        EXPECT_EQ(inbox().size(), c.inboxAfter);
        for (const std::string& name : inbox()) {
            EXPECT_EQ(read("inbox/" + name), content);
            unlinkat(inbox_, name.c_str(), 0);
        }
    }
}

// The hidden copy of a move across file systems, left by a door killed
// while writing it: gone with the next collection unless a live lock (its
// door, or a collector, still copying) covers it.
TEST_F(Spool, UnfinishedCopiesGoOnceNoLiveLockCoversThem) {
    door::WorkingDirectory live = withApplication("x");
    door::WorkingDirectory dead = withApplication("zorv application: kryo (courier)\r\n");
    const auto part = [](const std::string& connection) {
        return ".20270104T120000Z_gate_" + connection + "_broken-orphaned_qz-ZORV.APP.part";
    };
    const std::string kept[] = {part(live.name), ".notes.part",
                                ".20270104T120000Z_gate_..%2F_x_qz-ZORV.APP.part"};
    const std::string removed[] = {part(dead.name), part("gone00000000000a")};
    for (const std::string& name : kept) {
        std::ofstream(root_ + "/inbox/" + name) << "partial";
    }
    for (const std::string& name : removed) {
        std::ofstream(root_ + "/inbox/" + name) << "partial";
    }
    release(dead);
    const door::Collected c = door::collectOrphans(work_, inbox_, "gate");
    EXPECT_EQ(c.moved, 1);
    EXPECT_EQ(c.stale, 2);
    std::vector<std::string> left = inbox();
    for (const std::string& name : kept) {
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    }
    for (const std::string& name : removed) {
        EXPECT_EQ(std::find(left.begin(), left.end(), name), left.end()) << name;
    }
    release(live);
    EXPECT_EQ(door::removeStaleCopies(work_, inbox_), 1);
}

TEST_F(Spool, AnEmptyApplicationIsNeverFiled) {
    door::WorkingDirectory d = withApplication("");
    const door::Collected c = door::collectOwn(work_, d, inbox_, door::RunEnd{}, "gate");
    EXPECT_EQ(c.empty, 1);
    EXPECT_EQ(c.moved, 0);
    EXPECT_FALSE(c.complete());
    EXPECT_TRUE(inbox().empty());
    EXPECT_TRUE(work().empty());
}

// Only directories whose door lives count, and only those from the address.
TEST_F(Spool, LiveDirectoriesAreCountedBySource) {
    std::vector<door::WorkingDirectory> held;
    for (const char* source : {"192.0.2.7", "192.0.2.7", "2001:db8::1", "192.0.2.7"}) {
        held.push_back(withApplication("x", source));
    }
    release(held.back()); // gone, not yet collected
    EXPECT_EQ(door::liveFrom(work_, "192.0.2.7"), 2);
    EXPECT_EQ(door::liveFrom(work_, "2001:db8::1"), 1);
    EXPECT_EQ(door::liveFrom(work_, "192.0.2.70"), 0);
    for (std::size_t i = 0; i + 1 < held.size(); ++i) {
        release(held[i]);
    }
}

TEST(Settings, SizesCountsAndSources) {
    struct Size {
        const char* text;
        bool ok;
        std::uint64_t bytes;
    };
    const Size sizes[] = {
        {nullptr, true, 7},       {"", true, 7},
        {"4096", true, 4096},     {"8M", true, 8u << 20},
        {"2G", true, 2ull << 30}, {"1K", true, 1024},
        {"-1", false, 7},         {"8MB", false, 7},
        {" 8M", false, 7},        {"99999999999G", false, 7},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.text == nullptr ? "(unset)" : s.text);
        std::uint64_t bytes = 7;
        EXPECT_EQ(door::readSize(s.text, bytes), s.ok);
        EXPECT_EQ(bytes, s.bytes);
    }
    long count = 3;
    EXPECT_TRUE(door::readCount("0", count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(door::readCount("three", count));
    EXPECT_FALSE(door::readCount("-3", count));

    setenv("SSH_CONNECTION", "2001:db8::1 50122 2001:db8::2 22", 1);
    setenv("SSH_CLIENT", "192.0.2.9 50122 22", 1);
    EXPECT_EQ(door::sourceAddress(), "2001:db8::1");
    unsetenv("SSH_CONNECTION");
    EXPECT_EQ(door::sourceAddress(), "192.0.2.9");
    unsetenv("SSH_CLIENT");
    EXPECT_EQ(door::sourceAddress(), "");
}

} // namespace
