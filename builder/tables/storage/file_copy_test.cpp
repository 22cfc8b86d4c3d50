// SPDX-License-Identifier: MIT
#include "tables/file_copy.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tables/file_io.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// Tests copying, comparing and publishing whole files, each in a temporary folder and through real
// system calls. The cases pin down the exact error texts as well as the bytes, and check that a
// refused or failed copy leaves existing files alone. Write failures come from IoFaults, whose
// counter is shared by the whole process, so a test that arms it must reset it before later file
// work.
class FileCopyTest : public TempFolderTest {
protected:
    // A socket bound at `name` in the folder.
    std::string boundSocket(const std::string& name)
    {
        const std::string at = path(name);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is never copied over, so the path stays
        // NUL-terminated; a longer path would be cut.
        at.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return at;
    }
    void TearDown() override
    {
        if (m_socket >= 0) ::close(m_socket);
        TempFolderTest::TearDown();
    }
    int m_socket = -1;
};

TEST_F(FileCopyTest, CopiesTheWholeFileOrItsTextBeforeTheFirstNul)
{
    // Past one read's worth of bytes, so that the NUL may lie in a later read.
    const std::string text(70 * 1024, 'r');
    struct Case {
        std::string bytes;
        CopyExtent extent;
        std::string copied;
    };
    // The long text has 71680 bytes and a read takes at most 65536, so its NUL is found at index
    // 6144 of the second read. The explicit lengths keep the bytes after "\0", which a plain
    // literal would drop.
    const Case cases[] = {
        {text + std::string("\0tail", 5), CopyExtent::Whole, text + std::string("\0tail", 5)},
        {text + std::string("\0tail", 5), CopyExtent::TextBeforeNul, text},
        {std::string("ab\0cd", 5), CopyExtent::TextBeforeNul, "ab"},
        {"no nul at all", CopyExtent::TextBeforeNul, "no nul at all"},
        {"", CopyExtent::Whole, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string from = path("from" + std::to_string(n));
        const std::string to = path("to" + std::to_string(n++));
        writeFile(from, c.bytes);
        EXPECT_TRUE(copyRegularFile(from, to, c.extent).isOk());
        // n was already raised above, so a failure in the first case prints 1.
        EXPECT_EQ(readFile(to), c.copied) << n;
    }
}

TEST_F(FileCopyTest, FollowsALinkToAFile)
{
    writeFile(path("file"), "linked bytes");
    fs::create_symlink(path("file"), path("link"));
    // stat and open both follow the link, so the file type checked is that of the file behind it.
    EXPECT_TRUE(copyRegularFile(path("link"), path("copy")).isOk());
    EXPECT_EQ(readFile(path("copy")), "linked bytes");
}

// What is no file is refused at once and unread: a pipe without a writer
// would otherwise wait for ever.
TEST_F(FileCopyTest, RefusesWhatIsNoFileSayingWhatItIs)
{
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::string socket = boundSocket("socket");
    fs::create_directories(path("folder"));
    const std::pair<std::string, std::string> cases[] = {
        {path("pipe"), "a named pipe"},
        {socket, "a socket"},
        {"/dev/null", "a device"},
        {path("folder"), "a folder"},
    };
    for (const auto& [from, kind] : cases) {
        const Status copied = copyRegularFile(from, path("copy"));
        EXPECT_TRUE(copied.isUnsupported()) << from;
        EXPECT_EQ(copied.message(), from + ": not a regular file but " + kind + ", not copied");
        // Holds because the source is checked before the target is created; the next case relies
        // on it too, as it uses the same target name.
        EXPECT_FALSE(fs::exists(path("copy")));
    }
}

TEST_F(FileCopyTest, NeverWritesThroughANameAlreadyThere)
{
    writeFile(path("from"), "new bytes");
    writeFile(path("theirs"), "theirs");
    // The link's target does not exist, so an open without O_EXCL would create it through the
    // link. The last check below would then find it.
    fs::create_symlink(path("target"), path("dangling"));
    for (const char* name : {"theirs", "dangling"}) {
        const Status copied = copyRegularFile(path("from"), path(name));
        // rfind from position 0 tests for a prefix, which leaves the system's own error text out
        // of the comparison.
        EXPECT_EQ(copied.message().rfind(path(name) + ": cannot create: ", 0), 0u)
            << copied.message();
    }
    EXPECT_EQ(readFile(path("theirs")), "theirs");
    EXPECT_FALSE(fs::exists(path("target")));
}

TEST_F(FileCopyTest, SaysWhichFileFailedAndWhy)
{
    writeFile(path("from"), "bytes");
    const Status missing = copyRegularFile(path("absent"), path("copy"));
    EXPECT_EQ(missing.message(), path("absent") + ": cannot open: No such file or directory");
    // A write that fails, as on a full disk.
    IoFaults::failAfter(0);
    // With a count of 0 the first counted call fails. Opening and creating files are not counted,
    // so that call is the write, and its errno of EIO gives the text expected below.
    const Status full = copyRegularFile(path("from"), path("copy"));
    IoFaults::reset();
    EXPECT_EQ(full.message(), path("copy") + ": cannot write: Input/output error");
}

TEST_F(FileCopyTest, ASourceComparesWithItsCopy)
{
    writeFile(path("from"), "the source's bytes");
    Result<CopySource> source = CopySource::open(path("from"));
    ASSERT_TRUE(source.ok());
    // The second and third cases differ in length and are caught by the byte counts. The last has
    // the same length, so only memcmp can tell it apart.
    const std::pair<std::string, bool> cases[] = {
        {"the source's bytes", true},
        {"the source's bytes and more", false},
        {"the source's", false},
        {"the SOURCE's bytes", false},
    };
    for (const auto& [bytes, same] : cases) {
        writeFile(path("copy"), bytes);
        // The source is opened once for all cases: it is read by offset, so each comparison starts
        // at byte 0 again.
        const Status compared = source.value().sameBytesAs(path("copy"));
        EXPECT_EQ(compared.isOk(), same) << bytes;
        if (!same) {
            EXPECT_TRUE(compared.isCorruption()) << bytes;
        }
    }
}

TEST_F(FileCopyTest, APublishedCopyAppearsWholeAndNeverReplacesAFile)
{
    writeFile(path("from"), "bytes to publish");
    EXPECT_TRUE(publishCopy(path("from"), path("copy")).isOk());
    EXPECT_EQ(readFile(path("copy")), "bytes to publish");
    writeFile(path("theirs"), "theirs");
    EXPECT_TRUE(publishCopy(path("from"), path("theirs")).isAlreadyExists());
    EXPECT_EQ(readFile(path("theirs")), "theirs");
    IoFaults::failAfter(0);
    // The write inside the temporary fails here. The temporary is then removed by a plain unlink,
    // which spends no fault count and so works while faults are still armed.
    EXPECT_FALSE(publishCopy(path("from"), path("failed")).isOk());
    IoFaults::reset();
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
    EXPECT_EQ(files, 3u);  // from, copy, theirs: no temporary, nothing half made
}

}  // namespace
