// SPDX-License-Identifier: MIT
// A named pipe, a socket or a device under a table's or an index's name: every
// command refuses it at once, naming it and saying what it is, and never waits
// on it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::VessaProgramTest;

// Puts a named pipe, a socket or a link to a device where a folder's table or index belongs, runs
// the commands of each case on it, and checks for exit code 2 and a message giving the path and
// the kind. The fixture keeps the socket descriptors open until TearDown. make() and said() both
// switch on the kind, so a new one needs its own answer in each.
enum class Kind { Pipe, Socket, Device };

// Puts a thing of this kind at `path`; the socket's descriptor stays open for the test's length.
void make(Kind kind, const fs::path& path, std::vector<int>& sockets)
{
    // ASSERT macros need a function that returns void, so the descriptor leaves through `sockets`.
    // A failure ends make() alone; the test body goes on.
    switch (kind) {
        case Kind::Pipe:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            return;
        case Kind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, because strcpy also writes the closing null: with the 108 bytes Linux
            // has here, 107 characters are the most that fit.
            ASSERT_LT(path.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            sockets.push_back(fd);
            return;
        }
        case Kind::Device:
            // Creating a device node takes privileges, a link to one does not; the program meets
            // the device by following the link.
            fs::create_symlink("/dev/null", path);
            return;
    }
}

const char* said(Kind kind)
{
    switch (kind) {
        case Kind::Pipe:
            return "not a regular file but a named pipe";
        case Kind::Socket:
            return "not a regular file but a socket";
        case Kind::Device:
            break;
    }
    return "not a regular file but a device";
}

struct KindCase {
    const char* name;
    Kind kind;
    const char* file;                   // what the thing is named: vessa.dbf or vessa.cdx
    std::vector<const char*> commands;  // "{rates}" for the folder, "{other}" for a sound table
};

class TableKindTest : public VessaProgramTest, public testing::WithParamInterface<KindCase> {
protected:
    void TearDown() override
    {
        for (const int fd : m_sockets) ::close(fd);
    }
    std::vector<int> m_sockets;
};

std::string filled(std::string text, const std::string& mark, const std::string& with)
{
    // Each search starts again at the beginning, so `with` must not contain the mark, or the loop
    // would not end. In "check {rates}vessa.dbf" the quoted folder touches the file name, and the
    // shell reads both as one word.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), quoted(with));
    return text;
}

TEST_P(TableKindTest, EveryCommandRefusesItAtOnce)
{
    const KindCase& one = GetParam();
    const fs::path other = copyFolder(VESSA_EXAMPLES_DIR, "other");
    ASSERT_EQ(run("build -q " + quoted(other.string())).exitCode, 0);
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    // An index case needs a real table beside the thing, so the folder is built and its index then
    // removed: mkfifo and bind fail on a name already taken.
    if (std::string(one.file) == "vessa.cdx") {
        ASSERT_EQ(run("build -q " + quoted(rates.string())).exitCode, 0);
        fs::remove(rates / one.file);
    }
    make(one.kind, rates / one.file, m_sockets);
    const fs::path temporary = m_dir / "tmp";
    fs::create_directories(temporary);

    for (const char* command : one.commands) {
        const std::string arguments = filled(filled(command, "{rates}", rates.string() + "/"),
                                             "{other}", (other / "vessa.dbf").string());
        // A command that waited on the thing would be stopped here and fail.
        const Outcome outcome = run("20 " + quoted(VESSA_PROGRAM) + " " + arguments, "timeout",
                                    "export TMPDIR=" + quoted(temporary.string()) + "; ");
        // Both streams are searched, because the commands differ in where they report: lint names
        // a damaged index on stdout, build on stderr.
        const std::string text = outcome.out + outcome.err;
        EXPECT_EQ(outcome.exitCode, 2) << command << "\n" << text;
        EXPECT_NE(text.find((rates / one.file).string() + ": " + said(one.kind)), std::string::npos)
            << command << "\n"
            << text;
    }
    // The commands had this folder as TMPDIR, so a scratch folder left behind by a refused dry run
    // would show here.
    EXPECT_TRUE(fs::is_empty(temporary));
}

const std::vector<const char*> kEveryCommand{"build {rates}",
                                             "build --dry-run {rates}",
                                             "lint {rates}",
                                             "check {rates}vessa.dbf",
                                             "dump {rates}vessa.dbf",
                                             "reindex {rates}vessa.dbf",
                                             "diff {rates}vessa.dbf {other}",
                                             "diff {other} {rates}vessa.dbf"};
const std::vector<const char*> kIndexCommands{"build {rates}", "build --dry-run {rates}",
                                              "lint {rates}", "check {rates}vessa.dbf",
                                              "reindex {rates}vessa.dbf"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, TableKindTest,
    testing::Values(KindCase{"PipeAsTable", Kind::Pipe, "vessa.dbf", kEveryCommand},
                    KindCase{"SocketAsTable", Kind::Socket, "vessa.dbf", kEveryCommand},
                    KindCase{"DeviceAsTable", Kind::Device, "vessa.dbf", kEveryCommand},
                    KindCase{"PipeAsIndex", Kind::Pipe, "vessa.cdx", kIndexCommands},
                    KindCase{"SocketAsIndex", Kind::Socket, "vessa.cdx", kIndexCommands},
                    KindCase{"DeviceAsIndex", Kind::Device, "vessa.cdx", kIndexCommands}),
    [](const auto& one) { return std::string(one.param.name); });

}  // namespace
