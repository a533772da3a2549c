// The one file writer: what it does with each kind of thing standing at a
// target, how a failed write leaves things, what it takes for one file, and
// two writers of one name at once; and what a name stands for to it
// (util/path_kind.h).
#include "util/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/machine.h"
#include "support/temporaries.h"
#include "util/path_kind.h"

namespace {

namespace fs = std::filesystem;

// Twelve bytes: few enough to wait in a FIFO until the test reads them, and not empty, since an
// empty content in Standing means no check.
const std::string FRESH = "fresh bytes\n";

// Follows links, unlike kindAt. A file that cannot be opened reads as "", so a missing file fails
// a comparison with any text.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns void because gtest's ASSERT macros leave the function they stand in with a bare return.
// A failure ends put alone, and its caller goes on.
void put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// What stands at a path, without following a link.
std::string kindAt(const std::string& path) {
    struct stat st {};
    // Any failure of lstat counts as "none", also when a folder on the way is missing. A dangling
    // link still tells "link", since its own node is what is looked at.
    if (::lstat(path.c_str(), &st) != 0) {
        return "none";
    }
    switch (st.st_mode & S_IFMT) {
    case S_IFREG: return "file";
    case S_IFDIR: return "dir";
    case S_IFLNK: return "link";
    case S_IFIFO: return "fifo";
    case S_IFSOCK: return "socket";
    case S_IFCHR: return "char";
    case S_IFBLK: return "block";
    default: return "other";
    }
}

bool isRoot() { return ::geteuid() == 0; }

// --- what stands at the target -------------------------------------------------

struct Prepared {
    std::string target;  // relative to the folder
    int reader = -1;     // a FIFO's reading end, open before the write
};

struct Standing {
    std::string path;     // relative to the folder
    std::string kind;     // as kindAt tells it
    std::string content;  // for a file: what it holds ("" for no check)
};

// One kind of target for the parameterized test: prepare builds it in an empty scratch folder, and
// the other fields say how writeWholeFile must fare and what must stand there afterwards.
struct KindCase {
    const char* name;
    bool needsRoot;  // mknod
    Prepared (*prepare)(const std::string& dir);
    bool written;
    const char* complaint;  // part of the error line when not written
    // Checked whether the write succeeded or not, so a refusal must also leave the node as it was.
    // An empty list checks nothing.
    std::vector<Standing> after;
};

// gtest finds this by argument lookup and prints the case's name, where it would otherwise dump
// the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

Prepared nothing(const std::string&) { return {"out"}; }

Prepared aFile(const std::string& dir) {
    put(dir + "/out", "old");
    return {"out"};
}

Prepared aLinkToAFile(const std::string& dir) {
    put(dir + "/real", "old");
    fs::create_symlink("real", dir + "/out");
    return {"out"};
}

// A link's text is read from the folder the link is in: out leads to sub/hop, whose "../real"
// starts from sub and so ends at dir/real. Reading it from dir instead would end outside the
// scratch folder.
Prepared aChainOfRelativeLinks(const std::string& dir) {
    fs::create_directory(dir + "/sub");
    put(dir + "/real", "old");
    fs::create_symlink("sub/hop", dir + "/out");
    fs::create_symlink("../real", dir + "/sub/hop");
    return {"out"};
}

// The name has a link but no file behind it. The write must make "made" and keep the link, not put
// a file in the link's place.
Prepared aDanglingLink(const std::string& dir) {
    fs::create_symlink("made", dir + "/out");
    return {"out"};
}

// The names an older writer used for its temporary file, planted as links
// to a file that must not change.
Prepared plantedTemporaryNames(const std::string& dir) {
    put(dir + "/out.png", "old");
    put(dir + "/victim", "precious");
    fs::create_symlink("victim", dir + "/out.png.part");
    fs::create_symlink(dir + "/victim", dir + "/out.png.tmp");
    return {"out.png"};
}

// 251 + 4 = 255 bytes, the longest name common Linux filesystems take. A temporary name made by
// adding a suffix to the target's would be too long here, though the target itself is fine.
Prepared aNameOf255Bytes(const std::string&) { return {std::string(251, 'n') + ".png"}; }

Prepared aDirectory(const std::string& dir) {
    fs::create_directory(dir + "/out");
    return {"out"};
}

// Opening a FIFO's reading end with O_NONBLOCK returns at once without a writer. The descriptor
// stays open so that the writer finds a reader, and the test closes it after reading.
Prepared aFifo(const std::string& dir) {
    const std::string path = dir + "/out";
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0) << std::strerror(errno);
    return {"out", ::open(path.c_str(), O_RDONLY | O_NONBLOCK)};
}

Prepared aFifoNoOneReads(const std::string& dir) {
    EXPECT_EQ(::mkfifo((dir + "/out").c_str(), 0666), 0) << std::strerror(errno);
    return {"out"};
}

Prepared aNameTooLong(const std::string&) { return {std::string(300, 'n')}; }

// bind makes the node in the folder, and closing the descriptor does not remove it, so the socket
// still stands there when the write is tried.
Prepared aSocket(const std::string& dir) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir + "/out";
    // sun_path is a small fixed array, so a long scratch path would be cut short and bind would
    // make the node somewhere else.
    EXPECT_LT(path.size(), sizeof address.sun_path);
    // One byte less than the array is copied. The address was zeroed at its start, so the text
    // always ends in a null byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(s);
    return {"out"};
}

// Each link names the other, so following them never reaches a node: a leads to b, and b back to
// a.
Prepared aLoopOfLinks(const std::string& dir) {
    fs::create_symlink("b", dir + "/a");
    fs::create_symlink("a", dir + "/b");
    return {"a"};
}

// Makes a device node named "out". type gives character or block, and major and minor choose the
// driver that answers when the node is opened.
Prepared node(const std::string& dir, mode_t type, unsigned major, unsigned minor) {
    const std::string path = dir + "/out";
    EXPECT_EQ(::mknod(path.c_str(), type | 0666, makedev(major, minor)), 0) << std::strerror(errno);
    return {"out"};
}

// On Linux, major 1 holds the memory devices, and minor 3 is the one behind /dev/null, which takes
// any write and keeps nothing.
Prepared aNullDevice(const std::string& dir) { return node(dir, S_IFCHR, 1, 3); }
// Minor 7 is the device behind /dev/full: it opens like any other, but writing to it fails for
// want of space. The fault therefore comes after a good open.
Prepared aFullDevice(const std::string& dir) { return node(dir, S_IFCHR, 1, 7); }
// Major 240 is set aside for local use: no driver stands behind it.
Prepared aBlockDevice(const std::string& dir) { return node(dir, S_IFBLK, 240, 0); }

// The writer is not to make missing folders: the case's check afterwards wants "no" still absent.
Prepared aMissingFolder(const std::string&) { return {"no/such/out"}; }

class WhatStandsAtTheTarget : public ::testing::TestWithParam<KindCase> {};

// Runs one KindCase: prepare, write FRESH through the prepared name, then compare the result, the
// message, what a FIFO's reader got and the nodes left behind.
TEST_P(WhatStandsAtTheTarget, DecidesHowItIsWritten) {
    const KindCase& c = GetParam();
    if (c.needsRoot && !isRoot()) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const std::string dir = scratchDir();
    const Prepared p = c.prepare(dir);
    std::string error;
    const bool written = writeWholeFile(dir + "/" + p.target, FRESH, error);
    EXPECT_EQ(written, c.written) << error;
    if (!c.written) {
        // The message must carry the path just as the caller gave it, then the cause, all in a
        // single line.
        EXPECT_NE(error.find(dir + "/" + p.target), std::string::npos) << error;
        EXPECT_NE(error.find(c.complaint), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    if (p.reader >= 0) {
        char got[64] = {};
        // The write is over by now, so its bytes wait in the FIFO and one read takes all twelve.
        // The 64-byte buffer starts zeroed, which ends the text for the comparison below.
        EXPECT_EQ(::read(p.reader, got, sizeof got), static_cast<ssize_t>(FRESH.size()));
        EXPECT_EQ(std::string(got), FRESH);
        ::close(p.reader);
    }
    for (const Standing& s : c.after) {
        EXPECT_EQ(kindAt(dir + "/" + s.path), s.kind) << s.path;
        // Links, folders and devices give no content, so for them the kind alone is compared.
        if (!s.content.empty()) {
            EXPECT_EQ(slurp(dir + "/" + s.path), s.content) << s.path;
        }
    }
    // Holds for refused writes as for good ones: neither may leave a temporary file in the folder.
    EXPECT_EQ(temporariesIn(dir), 0);
}

// The lambda makes each case's name part of the test's name, so names must be unique and of
// letters and digits only, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Targets, WhatStandsAtTheTarget,
    ::testing::Values(
        KindCase{"Nothing", false, nothing, true, "", {{"out", "file", FRESH}}},
        KindCase{"AFile", false, aFile, true, "", {{"out", "file", FRESH}}},
        KindCase{"ALinkToAFile", false, aLinkToAFile, true, "", {{"out", "link", ""}, {"real", "file", FRESH}}},
        KindCase{"AChainOfRelativeLinks",
                 false,
                 aChainOfRelativeLinks,
                 true,
                 "",
                 {{"out", "link", ""}, {"sub/hop", "link", ""}, {"real", "file", FRESH}}},
        KindCase{"ADanglingLink", false, aDanglingLink, true, "", {{"out", "link", ""}, {"made", "file", FRESH}}},
        KindCase{"PlantedTemporaryNames",
                 false,
                 plantedTemporaryNames,
                 true,
                 "",
                 {{"out.png", "file", FRESH},
                  {"out.png.part", "link", ""},
                  {"out.png.tmp", "link", ""},
                  {"victim", "file", "precious"}}},
        KindCase{"ANameOf255Bytes", false, aNameOf255Bytes, true, "", {{std::string(251, 'n') + ".png", "file", FRESH}}},
        KindCase{"ADirectory", false, aDirectory, false, "is a directory", {{"out", "dir", ""}}},
        KindCase{"AFifo", false, aFifo, true, "", {{"out", "fifo", ""}}},
        KindCase{"ASocket", false, aSocket, false, "socket", {{"out", "socket", ""}}},
        KindCase{"ALoopOfLinks", false, aLoopOfLinks, false, "too many levels", {{"a", "link", ""}, {"b", "link", ""}}},
        KindCase{"ANullDevice", true, aNullDevice, true, "", {{"out", "char", ""}}},
        KindCase{"AFullDevice", true, aFullDevice, false, "No space left on device", {{"out", "char", ""}}},
        KindCase{"ABlockDevice", true, aBlockDevice, false, "block device", {{"out", "block", ""}}},
        KindCase{"AMissingFolder", false, aMissingFolder, false, "No such file or directory", {{"no", "none", ""}}},
        // Refused at once, never waited for: the open does not block.
        KindCase{"AFifoNoOneReads", false, aFifoNoOneReads, false, "cannot open: a FIFO that no one reads",
                 {{"out", "fifo", ""}}},
        KindCase{"ANameTooLong", false, aNameTooLong, false, "cannot create: File name too long", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- what a name stands for ------------------------------------------------------

struct NameCase {
    const char* name;
    // Makes the folder's contents; returns the name looked at (relative to
    // the folder unless absolute) and, in *end, the node it must reach
    // (relative likewise; "" for no node to compare).
    std::string (*prepare)(const std::string& dir, std::string* end);
    TargetKind kind;
    // Compared whole, not searched for as KindCase's complaint is. The other kinds give "" here,
    // so their reason must be empty.
    const char* reason;  // for Refused
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// A descriptor this process holds open on a file, kept open for the test.
int heldOpen = -1;

// The lambdas capture nothing, which lets them turn into the plain function pointer in NameCase.
// That is why the one that opens a file hands its descriptor over in heldOpen.
const NameCase NAME_CASES[] = {
    {"NothingThere",
     [](const std::string&, std::string* end) {
         *end = "out";
         // Nothing is made, so the expected end is the place itself: dir/out, where a new file
         // would go.
         return std::string("out");
     },
     TargetKind::NewFile, ""},
    {"ARelativeLinkChain",
     [](const std::string& dir, std::string* end) {
         fs::create_directory(dir + "/sub");
         put(dir + "/real", "x");
         fs::create_symlink("sub/hop", dir + "/out");
         fs::create_symlink("../real", dir + "/sub/hop");
         *end = "real";
         return std::string("out");
     },
     TargetKind::RegularFile, ""},
    {"AFifo",
     [](const std::string& dir, std::string* end) {
         // No one reads this FIFO, so opening it for writing in the usual blocking way would hang
         // the test. The name has to be told from the node alone.
         EXPECT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0) << std::strerror(errno);
         *end = "fifo";
         return std::string("fifo");
     },
     TargetKind::Stream, ""},
    {"DevNull", [](const std::string&, std::string*) { return std::string("/dev/null"); }, TargetKind::Stream, ""},
    {"DevStdout", [](const std::string&, std::string*) { return std::string("/dev/stdout"); },
     TargetKind::StandardOutput, ""},
    {"DevFdTwo", [](const std::string&, std::string*) { return std::string("/dev/fd/2"); },
     TargetKind::StandardError, ""},
    {"AnotherOpenFile",
     [](const std::string& dir, std::string*) {
         put(dir + "/held", "x");
         // The entry under /proc/self/fd exists only while the descriptor is open. With descriptor
         // 5, say, the name is /proc/self/fd/5, and it must be told as an open file, not as the
         // regular file "held".
         heldOpen = ::open((dir + "/held").c_str(), O_RDONLY);
         return "/proc/self/fd/" + std::to_string(heldOpen);
     },
     TargetKind::OpenFile, ""},
    {"NoName", [](const std::string&, std::string*) { return std::string(); }, TargetKind::Refused,
     "no file name"},
    {"ADirectory",
     [](const std::string& dir, std::string*) {
         fs::create_directory(dir + "/sub");
         return std::string("sub");
     },
     TargetKind::Refused, "is a directory"},
    {"AMissingFolderName", [](const std::string&, std::string*) { return std::string("gone/"); },
     TargetKind::Refused, "names a directory"},
    {"ALoopOfLinks",
     [](const std::string& dir, std::string*) {
         fs::create_symlink("b", dir + "/a");
         fs::create_symlink("a", dir + "/b");
         return std::string("a");
     },
     TargetKind::Refused, "has too many levels of symbolic links"},
};

class WhatANameStandsFor : public ::testing::TestWithParam<NameCase> {};

// Looks at one name with inspectTarget and checks the kind, the reason and the path it gives, and
// that the folder has as many entries as before.
TEST_P(WhatANameStandsFor, IsToldWithoutTouchingIt) {
    const NameCase& c = GetParam();
    const std::string dir = scratchDir();
    std::string end;
    const std::string name = c.prepare(dir, &end);
    // An empty name is passed on empty: put behind dir + "/" it would name the scratch folder, and
    // the NoName case would test a directory instead.
    auto at = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : dir + "/" + p; };
    // Each count takes a new iterator, because walking a directory_iterator uses it up.
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    const WriteTarget t = inspectTarget(at(name));
    // A scoped enum has no printed form of its own, so both sides become int and a failure shows
    // readable numbers.
    EXPECT_EQ(static_cast<int>(t.kind), static_cast<int>(c.kind)) << t.reason;
    EXPECT_EQ(t.reason, c.reason);
    if (c.kind != TargetKind::Refused) {
        // Where a write may go ahead, the path is absolute, so it does not hang on the working
        // folder.
        EXPECT_TRUE(fs::path(t.path).is_absolute()) << t.path;
    }
    if (!end.empty()) {
        // The name's end, links followed: the same node, or for a name not
        // yet made, the same place.
        EXPECT_EQ(fs::weakly_canonical(t.path), fs::weakly_canonical(at(end))) << t.path;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
    if (heldOpen >= 0) {
        ::close(heldOpen);
        // Without the reset, each later case would close the same number again, which might by
        // then belong to another file.
        heldOpen = -1;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, WhatANameStandsFor, ::testing::ValuesIn(NAME_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that must not replace anything: made where nothing stands, and
// told that the name was taken where a file, a link or any node is.
TEST(SafeFile, ANewWholeFileNeverTakesTheNameOfWhatStandsThere) {
    const std::string dir = scratchDir();
    put(dir + "/old", "old");
    fs::create_symlink("old", dir + "/link");
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0);
    for (const char* taken : {"old", "link", "fifo"}) {
        // Starts as false here and as true before the good write below, so that in both places the
        // call itself must set it.
        bool existed = false;
        std::string error;
        EXPECT_FALSE(writeNewWholeFile(dir + "/" + taken, FRESH, existed, error)) << taken;
        EXPECT_TRUE(existed) << taken << ": " << error;
        EXPECT_NE(error.find(dir + "/" + taken), std::string::npos) << error;
    }
    // Covers two of the names at once: "link" leads to "old", so a write through the link would
    // show here too.
    EXPECT_EQ(slurp(dir + "/old"), "old");
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    bool existed = true;
    std::string error;
    EXPECT_TRUE(writeNewWholeFile(dir + "/new", FRESH, existed, error)) << error;
    EXPECT_FALSE(existed);
    EXPECT_EQ(slurp(dir + "/new"), FRESH);
    // A failure for another cause must not claim that the name was taken: existed stays false when
    // it is the folder that is missing.
    EXPECT_FALSE(writeNewWholeFile(dir + "/missing/new", FRESH, existed, error));
    EXPECT_FALSE(existed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(temporariesIn(dir), 0);
}

// The kernel's protected_symlinks rule, kept by the writer: in a sticky
// folder everyone writes into, a link is followed only when its owner is
// the writer or the folder's owner.  As root, links of another user's can
// be made to try it.
TEST(SafeFile, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    // Giving a file or link to another user takes root's rights.
    if (!isRoot()) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    const std::string dir = scratchDir();
    const std::string shared = dir + "/shared";
    fs::create_directory(shared);
    // Mode 01777, as on /tmp. Both the sticky bit and the right of others to write are needed for
    // the rule to apply, and the steps below take away one at a time.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    put(dir + "/target", "old");
    fs::create_symlink(dir + "/target", shared + "/theirs");
    // lchown changes the link's own owner, where chown would follow it to the target. Root is both
    // the writer and the folder's owner, so user 65534 is neither.
    ASSERT_EQ(::lchown((shared + "/theirs").c_str(), 65534, 65534), 0);
    const WriteTarget t = inspectTarget(shared + "/theirs");
    EXPECT_EQ(static_cast<int>(t.kind), static_cast<int>(TargetKind::Refused));
    EXPECT_EQ(t.reason, "is another user's link in a shared folder (" + shared + "), not followed");
    std::string error;
    EXPECT_FALSE(writeWholeFile(shared + "/theirs", FRESH, error));
    // A refusal alone is not enough: the file behind the link must not have been written.
    EXPECT_EQ(slurp(dir + "/target"), "old");
    // The folder's owner's link, and any link in a folder that is not
    // sticky or not everyone's, are followed.
    ASSERT_EQ(::lchown((shared + "/theirs").c_str(), 0, 0), 0);
    // The link now belongs to root, and the same name in the same folder, still 01777, is followed
    // to the file.
    EXPECT_EQ(static_cast<int>(inspectTarget(shared + "/theirs").kind), static_cast<int>(TargetKind::RegularFile));
    ASSERT_EQ(::lchown((shared + "/theirs").c_str(), 65534, 65534), 0);
    // The link is the other user's again, but the folder is 0777: without the sticky bit the link
    // is followed.
    fs::permissions(shared, fs::perms::sticky_bit, fs::perm_options::remove);
    EXPECT_EQ(static_cast<int>(inspectTarget(shared + "/theirs").kind), static_cast<int>(TargetKind::RegularFile));
    fs::permissions(shared, fs::perms::sticky_bit, fs::perm_options::add);
    // With the sticky bit back and others' write right gone the folder is 01775, no longer
    // everyone's, and the same link is followed.
    fs::permissions(shared, fs::perms::others_write, fs::perm_options::remove);
    EXPECT_EQ(static_cast<int>(inspectTarget(shared + "/theirs").kind), static_cast<int>(TargetKind::RegularFile));
}

TEST(SafeFile, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    const std::string dir = scratchDir();
    put(dir + "/kept", "old");
    fs::permissions(dir + "/kept", fs::perms::owner_read | fs::perms::owner_write);
    // The umask belongs to the whole process, so it is put back before the first ASSERT that could
    // leave the test early.
    const mode_t mask = ::umask(027);
    std::string error;
    EXPECT_TRUE(writeWholeFile(dir + "/kept", FRESH, error)) << error;
    EXPECT_TRUE(writeWholeFile(dir + "/new", FRESH, error)) << error;
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/kept").c_str(), &st), 0);
    // The mask drops the file type and keeps the twelve mode bits. The old file's 0600 must
    // outlive the replacement, whatever the umask is.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((dir + "/new").c_str(), &st), 0);
    // A new file asks for 0666, and the umask 027 takes away the group's write and all of others'
    // rights: 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// --- failed writes, each in a child process -------------------------------------

struct FailCase {
    // One way for a write to fail. The limit and the user are set in a child process, because the
    // test's own process could not take them back.
    const char* name;
    bool needsRoot;
    bool asNobody;     // as root, the child writes as the user nobody
    long sizeLimit;    // RLIMIT_FSIZE for the child, 0 for none
    // Makes the folder's contents; returns the target, relative to it.
    std::string (*prepare)(const std::string& dir);
    const char* complaint;
    const char* oldContent;  // what the target holds before and must hold after; nullptr: nothing there
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

std::string freshTarget(const std::string&) { return "out"; }

std::string oldTarget(const std::string& dir) {
    put(dir + "/out", "old");
    return "out";
}

// A folder only its owner may write, holding the target.
std::string closedFolder(const std::string& dir) {
    fs::create_directory(dir + "/closed");
    put(dir + "/closed/out", "old");
    // 0555 lets anyone enter and read but no one but root add a name, so the temporary file cannot
    // be made. Run as an ordinary user the child stays that user, and the mode stops the owner as
    // well.
    fs::permissions(dir + "/closed", fs::perms(0555));
    return "closed/out";
}

// A folder everyone may write, holding a target no one may.
std::string readOnlyFile(const std::string& dir) {
    put(dir + "/out", "old");
    // In a 0777 folder anyone may rename a new file over this one, whatever its own mode. The
    // refusal must therefore come from the writer heeding the 0444 of the file.
    fs::permissions(dir, fs::perms(0777));
    fs::permissions(dir + "/out", fs::perms(0444));
    return "out";
}

// A shared folder (sticky, like /tmp) holding root's file, writable by all:
// nobody may write into it, but not rename over it.
std::string stickyFolder(const std::string& dir) {
    put(dir + "/out", "old");
    // The sticky bit lets only the file's owner, the folder's owner or root rename over a name.
    // The write thus gets as far as its last step and fails there, with a temporary file to clear
    // away.
    fs::permissions(dir, fs::perms(01777));
    fs::permissions(dir + "/out", fs::perms(0666));
    return "out";
}

class AFailedWrite : public ::testing::TestWithParam<FailCase> {};

TEST_P(AFailedWrite, IsReportedAndLeavesTheOldFileAndNoTemporary) {
    const FailCase& c = GetParam();
    if (c.needsRoot && !isRoot()) {
        GTEST_SKIP() << "needs root";
    }
    // A folder of its own under the system's temporary folder, which every
    // user can reach.
    std::string templ = (fs::temp_directory_path() / "safe_file_test.XXXXXX").string();
    // mkdtemp writes the chosen letters over the X's, so it needs the string's own buffer. It
    // makes the folder with mode 0700.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    const std::string dir = templ;
    // Opens the folder to the user nobody. It has to come before prepare, since some of the
    // prepare functions set this folder's mode themselves.
    fs::permissions(dir, fs::perms(0755));
    const std::string target = dir + "/" + c.prepare(dir);
    // Far above the 4096-byte limit, so in those cases the write breaks off partway, after some
    // bytes could have gone out.
    const std::string bytes(200000, 'x');

    // The exit status has room only for how the write ended, so the child sends its error text
    // through this pipe.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (c.sizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Going past the limit raises SIGXFSZ, which by default kills the process. With the
            // signal ignored, write fails with "File too large" instead, and the writer has to
            // report it.
            const rlimit limit{static_cast<rlim_t>(c.sizeLimit), static_cast<rlim_t>(c.sizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The group goes first: once the user is no longer root, setgid would be refused. Status 3
        // keeps a failure here apart from a failed write, which exits with 1.
        if (c.asNobody && isRoot() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        std::string error;
        const bool ok = writeWholeFile(target, bytes, error);
        (void)!::write(report[1], error.data(), error.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(report[1]);
    std::string error;
    char chunk[256];
    // Reads until the pipe ends, which happens once the child has exited. The parent closed its
    // own writing end above, or this loop would wait for ever.
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) {
        error.append(chunk, static_cast<size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    // Comes after the pipe is drained, so a child with a long message is never left waiting for a
    // reader that is itself waiting for the child.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << error;
    // rfind with position 0 can match only at the very start, so the message must begin with the
    // target's path and a colon.
    EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.complaint), std::string::npos) << error;
    if (c.oldContent != nullptr) {
        EXPECT_EQ(slurp(target), c.oldContent);
    } else {
        // With no file there before, a failed write must not leave a partial one under the
        // target's name.
        EXPECT_EQ(kindAt(target), "none");
    }
    EXPECT_EQ(temporariesIn(fs::path(target).parent_path().string()), 0);
    fs::permissions(dir, fs::perms(0755));
    std::error_code ec;
    // Only one case makes "closed", so the error for the others goes into ec and is dropped. The
    // folder must be writable again before an ordinary user can remove what is in it.
    fs::permissions(dir + "/closed", fs::perms(0755), ec);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AFailedWrite,
    ::testing::Values(FailCase{"PastTheSizeLimit", false, false, 4096, freshTarget, "File too large", nullptr},
                      FailCase{"PastTheSizeLimitOverAFile", false, false, 4096, oldTarget, "File too large", "old"},
                      FailCase{"FolderNotWritable", false, true, 0, closedFolder, "Permission denied", "old"},
                      FailCase{"FileNotWritable", false, true, 0, readOnlyFile, "Permission denied", "old"},
                      FailCase{"NotRenamedOverAnotherUsersFile", true, true, 0, stickyFolder,
                               "cannot replace: Operation not permitted", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- one target, two writers ---------------------------------------------------

TEST(SafeFile, TwoWritersOfOneNameNeverMixTheirBytes) {
    // Two processes write the same name over and over, one only A's and the other only B's. The
    // file at the end must be the whole work of one of them.
    const std::string dir = scratchDir();
    const std::string target = dir + "/shared.bin";
    constexpr size_t CHUNK = 4096;
    // 256 chunks of 4096 bytes are 1,048,576 bytes, written in many calls so that the two writers
    // have ample time to overlap.
    constexpr size_t CHUNKS = 256;  // a megabyte a file
    constexpr int ROUNDS = 20;
    // A starting gate: the children wait in read, and no byte is ever sent. The read returns once
    // every copy of the writing end is closed, so each child closes its own copy before waiting.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            ::close(start[1]);
            char go = 0;
            (void)!::read(start[0], &go, 1);  // both begin when the pipe closes
            const std::string chunk(CHUNK, k == 0 ? 'A' : 'B');
            bool ok = true;
            for (int round = 0; round < ROUNDS; ++round) {
                FileWrite w;
                // The call stands left of &&, here and at the finish, so it still runs after an
                // earlier round has failed.
                ok = beginFileWrite(w, target) && ok;
                for (size_t i = 0; i < CHUNKS; ++i) {
                    writeBytes(w, chunk.data(), chunk.size());
                }
                ok = finishFileWrite(w) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string bytes = slurp(target);
    // Bytes of one writer added after the other's would give two megabytes, and a cut file less
    // than one, so the size is checked before the content.
    ASSERT_EQ(bytes.size(), CHUNK * CHUNKS);
    EXPECT_TRUE(bytes == std::string(bytes.size(), 'A') || bytes == std::string(bytes.size(), 'B'))
        << "the file mixes both writers' bytes";
    EXPECT_EQ(temporariesIn(dir), 0);
}

// --- what a signal handler finds ------------------------------------------------

TEST(SafeFile, AWriteUnderWayIsListedForSignalHandlersUntilItEnds) {
    const std::string dir = scratchDir();
    // Collects the names in use from all slots. A free slot gives a null pointer and is passed
    // over, so the slots in use need not be next to each other.
    auto listed = [] {
        std::vector<std::string> names;
        for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
            if (const char* p = temporaryFileAt(i)) {
                names.emplace_back(p);
            }
        }
        return names;
    };
    // Starts from an empty list, so that the count of two below comes from this test's writes
    // alone.
    ASSERT_TRUE(listed().empty());
    FileWrite kept;
    FileWrite dropped;
    ASSERT_TRUE(beginFileWrite(kept, dir + "/kept"));
    ASSERT_TRUE(beginFileWrite(dropped, dir + "/dropped"));
    const auto during = listed();
    // An ASSERT, because the lines below index both names.
    ASSERT_EQ(during.size(), 2u);
    for (const std::string& p : during) {
        // The temporary file is in the target's own folder, since a rename can replace the target
        // in one step only within one filesystem.
        EXPECT_EQ(fs::path(p).parent_path(), fs::path(dir));
        EXPECT_EQ(kindAt(p), "file");
        // A short name whatever the target's length, which is what lets a target of 255 bytes be
        // written at all.
        EXPECT_LE(fs::path(p).filename().string().size(), 32u);
    }
    EXPECT_NE(during[0], during[1]);
    // One write is finished and one abandoned, and either way its slot must be free again. Only
    // the finished one leaves a file at its target.
    EXPECT_TRUE(finishFileWrite(kept));
    abandonFileWrite(dropped);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(kindAt(dir + "/kept"), "file");
    EXPECT_EQ(kindAt(dir + "/dropped"), "none");
    EXPECT_EQ(temporariesIn(dir), 0);
}

// --- which outputs are one file ------------------------------------------------

struct SameCase {
    const char* name;
    void (*prepare)(const std::string& dir);
    std::string a;  // relative to the folder unless absolute
    std::string b;
    bool same;  // outputsCollide(a, b) and outputReplacesInput(a, b)
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

void noFiles(const std::string&) {}
// The system can follow "sub/../x.png" only if sub exists, though the name ends up beside it.
void aSubfolder(const std::string& dir) { fs::create_directory(dir + "/sub"); }
void aFileAndALink(const std::string& dir) {
    put(dir + "/file", "x");
    fs::create_symlink("file", dir + "/link");
}
// Neither name is a link that could be followed to the other: both are equal names of one file, so
// comparing resolved paths would not show it.
void aHardLink(const std::string& dir) {
    put(dir + "/file", "x");
    fs::create_hard_link(dir + "/file", dir + "/other");
}
// new.png is not there under either name, so there are no files to compare. The answer has to come
// from the folders, which are one, and the last part of the name.
void aLinkedFolder(const std::string& dir) {
    fs::create_directory(dir + "/real");
    fs::create_symlink("real", dir + "/alias");
}
void aFifoOnly(const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0666), 0); }

class WhichOutputsAreOneFile : public ::testing::TestWithParam<SameCase> {};

TEST_P(WhichOutputsAreOneFile, IsToldByWhatTheNamesLeadTo) {
    const SameCase& c = GetParam();
    const std::string dir = scratchDir();
    c.prepare(dir);
    auto at = [&](const std::string& p) { return p[0] == '/' ? p : dir + "/" + p; };
    // Two outputs, and an output with an input, are judged alike: each pair must get the same
    // answer from both functions.
    EXPECT_EQ(outputsCollide(at(c.a), at(c.b)), c.same);
    EXPECT_EQ(outputReplacesInput(at(c.a), at(c.b)), c.same);
}

// The last rows show that equal names are not always a clash: /dev/null and /dev/stdout may be
// given twice, as nothing there is replaced, while the same FIFO twice counts as one file.
INSTANTIATE_TEST_SUITE_P(
    Pairs, WhichOutputsAreOneFile,
    ::testing::Values(SameCase{"OneNameNotYetMade", noFiles, "x.png", "x.png", true},
                      SameCase{"SpelledApart", aSubfolder, "x.png", "sub/../x.png", true},
                      SameCase{"ALinkAndItsFile", aFileAndALink, "link", "file", true},
                      SameCase{"HardLinks", aHardLink, "file", "other", true},
                      SameCase{"ThroughALinkedFolder", aLinkedFolder, "alias/new.png", "real/new.png", true},
                      SameCase{"TwoNames", noFiles, "x.png", "y.png", false},
                      SameCase{"AFifoTwice", aFifoOnly, "fifo", "fifo", true},
                      SameCase{"DevNullTwice", noFiles, "/dev/null", "/dev/null", false},
                      SameCase{"StandardOutputTwice", noFiles, "/dev/stdout", "/dev/stdout", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
