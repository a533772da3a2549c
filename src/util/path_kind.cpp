#include "util/path_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

bool insideProc(const fs::path& folder) {
    std::error_code ec;
    const std::string c = fs::canonical(folder, ec).string();
    return !ec && c.rfind("/proc/", 0) == 0;
}

WriteTarget refused(const std::string& reason, int error = 0) {
    WriteTarget t;
    t.kind = TargetKind::Refused;
    t.reason = reason;
    t.error = error;
    return t;
}

// The nodes no file can take the place of, and why.
struct Refusal {
    fs::file_type type;
    const char* reason;
};

constexpr Refusal REFUSALS[] = {
    {fs::file_type::directory, "is a directory"},
    {fs::file_type::block, "is a block device, not a file to write into"},
    {fs::file_type::socket, "is a socket, which cannot be opened as a file"},
};

// Why a node of this type is refused, or null for a type that can be
// written.
const char* refusalOf(fs::file_type type) {
    for (const Refusal& r : REFUSALS) {
        if (r.type == type) {
            return r.reason;
        }
    }
    return nullptr;
}

// A link in /proc (/proc/PID/fd/N, /dev/stdout's end): the kernel's own
// door to an open file, whose text is no path to follow.  This process's
// descriptors 1 and 2 are its standard streams.
WriteTarget openFileTarget(const fs::path& link) {
    std::error_code ec;
    const fs::path own = fs::canonical("/proc/self/fd", ec);
    if (!ec && fs::canonical(link.parent_path(), ec) == own && !ec) {
        if (link.filename() == "1" || link.filename() == "2") {
            WriteTarget t;
            t.kind = link.filename() == "1" ? TargetKind::StandardOutput : TargetKind::StandardError;
            t.path = link.string();
            return t;
        }
    }
    if (const char* why = refusalOf(fs::status(link, ec).type())) {
        return refused(why);
    }
    WriteTarget t;
    t.kind = TargetKind::OpenFile;
    t.path = link.string();
    return t;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks,
// on in Debian): a link in a sticky folder that everyone may write into
// (/tmp) is followed only when its owner is the one following it or the
// folder's owner.  Another user's link there could lead a write anywhere
// that user chose; the writer renames onto what the link leads to, so the
// kernel never sees the link, and the same rule is kept here.
bool protectedLink(const fs::path& link) {
#if defined(__wasi__)
    (void)link;
    return false;
#else
    struct stat l {};
    struct stat folder {};
    if (::lstat(link.c_str(), &l) != 0 || ::stat(link.parent_path().c_str(), &folder) != 0) {
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && l.st_uid != ::geteuid() && l.st_uid != folder.st_uid;
#endif
}

// The file a write would end in, compared by what exists there.
fs::path endOf(const std::string& path) {
    const WriteTarget t = inspectTarget(path);
    if (!t.path.empty()) {
        return t.path;
    }
    std::error_code ec;
    const fs::path whole = fs::absolute(fs::path(path), ec);
    return ec ? fs::path(path) : whole;
}

// A target several writers may take in turn without spoiling each other.
bool takesTurns(const std::string& path) {
    const WriteTarget t = inspectTarget(path);
    if (t.kind == TargetKind::StandardOutput || t.kind == TargetKind::StandardError) {
        return true;
    }
    std::error_code ec;
    return t.kind == TargetKind::Stream && fs::is_character_file(t.path, ec);
}

}  // namespace

WriteTarget inspectTarget(const std::string& target) {
    if (target.empty()) {
        return refused("no file name");
    }
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(target), ec);
    if (ec) {
        return refused("cannot tell where it is", ec.value());
    }
    for (int links = 0; links <= MAX_LINKS; ++links) {
        const fs::file_status st = fs::symlink_status(p, ec);
        WriteTarget t;
        t.path = p.string();
        switch (st.type()) {
        case fs::file_type::symlink: {
            if (insideProc(p.parent_path())) {
                return openFileTarget(p);
            }
            if (protectedLink(p)) {
                return refused("is another user's link in a shared folder (" + p.parent_path().string() +
                               "), not followed");
            }
            const fs::path to = fs::read_symlink(p, ec);
            if (ec) {
                return refused("cannot read the link", ec.value());
            }
            // A relative link is taken from the folder it stands in.
            p = to.is_absolute() ? to : p.parent_path() / to;
            continue;
        }
        case fs::file_type::regular:
            t.kind = TargetKind::RegularFile;
            return t;
        case fs::file_type::character:
        case fs::file_type::fifo:
            t.kind = TargetKind::Stream;
            return t;
        case fs::file_type::directory:
        case fs::file_type::block:
        case fs::file_type::socket:
            return refused(refusalOf(st.type()));
        case fs::file_type::not_found:
        case fs::file_type::none:
            // Nothing there, or nothing that can be looked at (a folder
            // without search permission): making the file tells which.
            if (!p.has_filename()) {
                return refused("names a directory");
            }
            t.kind = TargetKind::NewFile;
            return t;
        default:
            return refused("is not a file");
        }
    }
    return refused("has too many levels of symbolic links");
}

bool sameFile(const std::string& a, const std::string& b) {
    const fs::path ea = endOf(a);
    const fs::path eb = endOf(b);
    std::error_code ec;
    if (fs::exists(ea, ec) && fs::exists(eb, ec)) {
        const bool same = fs::equivalent(ea, eb, ec);
        if (!ec) {
            return same;
        }
        // The library need not compare nodes that are not files or folders
        // (FIFOs, devices): their canonical names are compared instead.
    }
    const fs::path ca = fs::weakly_canonical(ea, ec);
    const fs::path cb = fs::weakly_canonical(eb, ec);
    return (ca.empty() ? ea : ca) == (cb.empty() ? eb : cb);
}

bool outputsCollide(const std::string& a, const std::string& b) {
    return !takesTurns(a) && !takesTurns(b) && sameFile(a, b);
}

bool outputReplacesInput(const std::string& output, const std::string& input) {
    return !takesTurns(output) && sameFile(output, input);
}
