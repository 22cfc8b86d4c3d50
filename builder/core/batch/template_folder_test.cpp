// SPDX-License-Identifier: MIT
#include "batch/template_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa {
namespace {

namespace fs = std::filesystem;

// An installed tree: PREFIX/bin/ with the programs, PREFIX/share/vessa/ with
// the template; a build tree or a copied folder has it beside the programs.
TEST(TemplateFolderTest, BesideTheProgramFirstThenTheSharedFolder)
{
    struct Case {
        const char* what;
        bool beside;
        bool shared;
        const char* expected;  // below the prefix
    };
    const Case cases[] = {
        {"beside the program", true, false, "bin/"},
        {"both: the one beside wins", true, true, "bin/"},
        {"installed tree", false, true, "share/vessa/"},
        {"nowhere: reported beside the program", false, false, "bin/"},
    };
    for (const Case& c : cases) {
        testing::TempFolder prefix;
        const fs::path bin = prefix.dir() / "bin";
        const fs::path shared = prefix.dir() / "share" / "vessa";
        fs::create_directories(bin);
        fs::create_directories(shared);
        if (c.beside) testing::writeFile(bin / "corvels.dbf", "table");
        if (c.shared) testing::writeFile(shared / "corvels.dbf", "table");
        EXPECT_EQ(templateFolder(bin.string() + "/"), prefix.path() + c.expected) << c.what;
    }
}

}  // namespace
}  // namespace vessa
