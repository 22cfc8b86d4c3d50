// SPDX-License-Identifier: MIT
// A new rate table or index appears only complete: a preparation that fails at
// any step says why, leaves the folder as it was, and the next run works; a
// damaged template is refused before anything is made from it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/messages.h"
#include "tables/file_io.h"
#include "testing/rate_table_fixture.h"
#include "testing/table_internals.h"

namespace vessa {
namespace {

namespace fs = std::filesystem;
using testing::RateTableFixture;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Where a run starts: no rate table at all, or one with records but neither
// index nor index flag, as another program may have made it.
struct Start {
    const char* name;
    bool withTable;
};

class NewFileFailureTest : public RateTableFixture, public ::testing::WithParamInterface<Start> {
protected:
    void SetUp() override
    {
        RateTableFixture::SetUp();
        if (GetParam().withTable) {
            ASSERT_TRUE(prepare());
            convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,10.5,3\n1,2,,,11,4\n");
            fs::remove(indexPath());
            m_dbfBefore = readBytes(tablePath());
            m_dbfBefore[28] = 0;
            writeBytes(tablePath(), m_dbfBefore);
        }
        m_namesBefore = namesIn(work.path());
    }

    std::string indexPath() const { return work.path() + "vessa.cdx"; }

    void restart()
    {
        fs::remove(indexPath());
        if (GetParam().withTable)
            writeBytes(tablePath(), m_dbfBefore);
        else
            fs::remove(tablePath());
    }

    // After a failed run, given its message: the folder is as it was (once a
    // journal the failure left is taken back, as the next writer to open
    // the table does), but for complete files: a new table that is the template's copy,
    // as the index step that failed found it, and an index only when nothing
    // but the folder's sync failed after it had its name.
    void expectNothingHalfMade(const std::string& message)
    {
        if (tables::JournalRecovery::isHot(tablePath() + "-journal")) {
            xbase::DATA4* writer = xbase::mOpen(code, work.path() + "vessa", "");
            EXPECT_NE(writer, nullptr) << xbase::lastError(code);
            EXPECT_EQ(xbase::d4close(writer), xbase::r4success) << xbase::lastError(code);
        }
        const std::set<std::string> names = namesIn(work.path());
        for (const std::string& name : names)
            EXPECT_TRUE(m_namesBefore.count(name) != 0 || name == "vessa.dbf" ||
                        name == "vessa.cdx")
                << "left behind: " << name;
        const bool tableMade = !GetParam().withTable && names.count("vessa.dbf") != 0;
        const bool indexMade = names.count("vessa.cdx") != 0;
        if (indexMade) {
            EXPECT_NE(message.find("folder could not be synced"), std::string::npos) << message;
            ++m_indexesLeft;
        }
        if (indexMade) {
            expectTableAndIndexValid();
        } else if (tableMade) {
            EXPECT_TRUE(readBytes(tablePath()) == readBytes(testing::templateTablePath()));
        } else if (GetParam().withTable) {
            EXPECT_TRUE(readBytes(tablePath()) == m_dbfBefore);
        }
    }

    std::string m_dbfBefore;
    std::set<std::string> m_namesBefore;
    int m_indexesLeft = 0;
};

TEST_P(NewFileFailureTest, AFailureAtAnyStepLeavesNothingHalfMadeAndTheNextRunWorks)
{
    bool prepared = false;
    long calls = 0;
    for (; calls < 200 && !prepared; ++calls) {
        SCOPED_TRACE("writes, syncs, closes and links fail after " + std::to_string(calls));
        frontEnd.messages.clear();
        tables::IoFaults::failAfter(calls);
        prepared = prepare();
        tables::IoFaults::reset();
        if (prepared) break;

        ASSERT_EQ(frontEnd.messages.size(), 1u);
        const std::string message = frontEnd.messages[0];
        EXPECT_TRUE(message.find(tablePath()) != std::string::npos ||
                    message.find(indexPath()) != std::string::npos)
            << message;
        EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
        expectNothingHalfMade(message);

        frontEnd.messages.clear();
        ASSERT_TRUE(prepare()) << ::testing::PrintToString(frontEnd.messages);
        expectTableAndIndexValid();
        restart();
        if (HasFailure()) break;
    }
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(frontEnd.messages.empty());
    expectTableAndIndexValid();
    // The faults met every step, and nearly all of them left no index.
    EXPECT_GT(calls, 10);
    EXPECT_LT(m_indexesLeft, 3);
}

TEST_P(NewFileFailureTest, AFileSizeLimitFailsTheRunWithTheSystemsReason)
{
    // Half the template stops its copy; an index needs more than 1 KiB.
    const rlim_t limit =
        GetParam().withTable ? 1024 : fs::file_size(testing::templateTablePath()) / 2;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit cap{limit, limit};
        const bool prepared = ::setrlimit(RLIMIT_FSIZE, &cap) == 0 && prepare();
        const std::string said = frontEnd.messages.empty() ? "" : frontEnd.messages[0];
        const bool told = ::write(channel[1], said.data(), said.size()) == ssize_t(said.size());
        ::_exit(prepared ? 0 : told ? 1 : 2);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, size_t(got));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    expectNothingHalfMade(message);
    EXPECT_EQ(m_indexesLeft, 0);

    ASSERT_TRUE(prepare()) << ::testing::PrintToString(frontEnd.messages);
    expectTableAndIndexValid();
}

INSTANTIATE_TEST_SUITE_P(Preparation, NewFileFailureTest,
                         ::testing::Values(Start{"NewTable", false}, Start{"NewIndex", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A template whose bytes do not make a table, and a word of what is wrong with it.
struct Damage {
    const char* name;
    void (*apply)(std::string& bytes);
    const char* what;
};

class DamagedTemplateTest : public RateTableFixture,
                            public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTemplateTest, IsRefusedNothingIsMadeAndTheMendedTemplateWorks)
{
    const std::string templatePath = app.path() + "corvels.dbf";
    std::string bytes = readBytes(templatePath);
    GetParam().apply(bytes);
    writeBytes(templatePath, bytes);

    EXPECT_FALSE(prepare());
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    const std::string& message = frontEnd.messages[0];
    const std::string named = messages::damagedTemplate(templatePath, "");
    EXPECT_EQ(message.substr(0, named.size()), named) << message;
    EXPECT_NE(message.find(GetParam().what, named.size()), std::string::npos) << message;
    EXPECT_TRUE(namesIn(work.path()).empty());
    EXPECT_TRUE(namesIn(app.path()) == std::set<std::string>{"corvels.dbf"});

    testing::copyWritable(testing::templateTablePath(), templatePath);
    frontEnd.messages.clear();
    ASSERT_TRUE(prepare()) << ::testing::PrintToString(frontEnd.messages);
    expectTableAndIndexValid();
}

INSTANTIATE_TEST_SUITE_P(
    Preparation, DamagedTemplateTest,
    ::testing::Values(
        Damage{"Truncated", [](std::string& b) { b.resize(b.size() / 2); }, "runs past the end"},
        Damage{"RecordCountBeyondTheFile", [](std::string& b) { b[4] = 3; }, "record count 3"},
        Damage{"RecordShorterThanItsFields", [](std::string& b) { b[10] = 10, b[11] = 0; },
               "outside the record length 10"},
        Damage{"NotATable", [](std::string& b) { b = "id,name\n1,x\n"; }, "too short"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vessa
