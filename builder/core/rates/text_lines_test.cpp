// SPDX-License-Identifier: MIT
#include "rates/text_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/run_error.h"
#include "testing/temp_folder.h"

namespace vessa {
namespace {

// Checks line splitting on texts held in memory, through a table of cases, and file loading on
// real files, a directory and a named pipe in a temporary folder. Two of the loading tests hand
// the same list and text buffer to successive calls, so the loader must cope with what an earlier
// call left there. The pipe test needs a second thread, because opening either end of a FIFO
// blocks until the other end is opened.
struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

class SplitTextLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SplitTextLinesTest, BreaksLinesAsARateFileIsRead)
{
    StringList list;
    splitTextLines(GetParam().text, list);
    std::vector<std::string> got;
    for (int i = 0; i < list.count(); ++i) got.push_back(list.at(i));
    EXPECT_EQ(got, GetParam().lines);
}

using namespace std::string_literals;
// In "a\r\r\nb" the first CR ends "a" and the CR LF after it ends an empty line, while LF CR
// counts as two breaks. Texts with a NUL need the s suffix: a plain literal would be cut at the
// NUL before the splitter saw it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTextLinesTest,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}}, LinesCase{"a\r\nb\r\n", {"a", "b"}},
                      LinesCase{"a\nb", {"a", "b"}}, LinesCase{"a\rb\r", {"a", "b"}},
                      LinesCase{"a\r\r\nb", {"a", "", "b"}}, LinesCase{"a\n\n", {"a", ""}},
                      LinesCase{"\n", {""}}, LinesCase{"a\n\rb", {"a", "", "b"}},
                      LinesCase{"a\nb\0c\nd"s, {"a", "b"}}, LinesCase{"\0a"s, {}}));

TEST(LoadTextLinesTest, AFileThatCannotBeOpenedRaisesCannotOpenFile)
{
    testing::TempFolder folder;
    StringList lines;
    std::string text;
    // The folder itself can be opened read-only but not read, so it reaches the error raised after
    // the open.
    for (const std::string& path : {folder.path() + "gone.csv", folder.path()}) {
        try {
            loadTextLines(path, lines, text);
            FAIL() << "no error for " << path;
        } catch (const RunError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
        }
    }
}

// The text of one file read into the buffers of the one before holds nothing of it.
TEST(LoadTextLinesTest, ReadsTheWholeFile)
{
    testing::TempFolder folder;
    // Longer than the loader's 65536-byte buffer, so the line has to be joined from several reads.
    const std::string big(200000, 'x');
    StringList lines;
    std::string text;
    loadTextLines(folder.write("f.csv", "h\r\n" + big + "\rlast"), lines, text);
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.at(1), big);
    EXPECT_EQ(lines.at(2), "last");
    loadTextLines(folder.write("g.csv", "h2\nrow"), lines, text);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.at(0), "h2");
    EXPECT_EQ(lines.at(1), "row");
    EXPECT_EQ(text, "h2\nrow");
}

// A pipe whose writer keeps it open after the NUL: a reader that went on to
// the end of the file would wait until the writer gives up.
TEST(LoadTextLinesTest, StopsReadingAtTheFirstNul)
{
    testing::TempFolder folder;
    const std::string pipe = folder.path() + "endless.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> loaded{false};
    bool writerGaveUp = false;
    std::thread writer([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        const std::string text = std::string("h\r\nrow\n") + '\0' + "never read\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        // Waits at most about ten seconds, 1000 sleeps of 10 ms, so a reader stuck on the pipe
        // fails the test instead of hanging it.
        for (int i = 0; i < 1000 && !loaded; ++i) ::usleep(10000);
        writerGaveUp = !loaded;
        ::close(fd);
    });
    StringList lines;
    std::string text;
    loadTextLines(pipe, lines, text);
    loaded = true;
    writer.join();
    EXPECT_FALSE(writerGaveUp);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.at(1), "row");
}

}  // namespace
}  // namespace vessa
