// SPDX-License-Identifier: MIT
// Drives the library through its C entry point, as the launcher does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "contract_fixture.h"
#include "last_profiles_folder.h"
#include "profile_reader_fixture.h"
#include "tables/file_io.h"
#include "vessa_utility.h"

namespace profiles {
namespace {

using testing::ContractRow;
using testing::folderContents;
using testing::listFolder;
using testing::makeContractTable;
using testing::ProfileFields;
using testing::readFile;
using testing::readProfileFields;
using testing::setStoredFieldName;
using testing::TempFolder;
using testing::writeFile;

// Runs complete profile creations against real temporary folders. Each test puts a table, or
// deliberately none, into the contract folder, calls the C entry point and compares the result,
// the folder listing and often the exact file text. A zero result means failure and a nonzero one
// success. The two folders belong to the fixture object, which gtest builds anew for each test, so
// tables and profiles do not carry over, while the folder remembered by the library and the
// injected faults are process-wide.
class CreateProfilesTest : public ::testing::Test {
protected:
    // The strings stay alive for the whole call, so their c_str() pointers are valid throughout. A
    // std::string cannot stand for null, so the null cases bypass this helper.
    unsigned char create(const std::string& contract, const std::string& profiles)
    {
        return CreateProfileFromTContractDbf(contract.c_str(), profiles.c_str());
    }

    TempFolder m_contracts;
    TempFolder m_profiles;
};

TEST_F(CreateProfilesTest, WritesOneProfilePerLiveRecord)
{
    // The deleted row sits in the middle to tell skipping from renumbering: BETA has to come out
    // as record 3, not 2.
    ASSERT_FALSE(makeContractTable(m_contracts.path(),
                                   {ContractRow{"ACME-001", "Acme Freight", 12.5, true},
                                    ContractRow{"OLD", "Gone", 1, true, /*deleted=*/true},
                                    ContractRow{"BETA", "Beta \\ Co", 0.75, false}})
                     .empty());
    EXPECT_NE(create(m_contracts.dir().string(), m_profiles.dir().string()), 0);
    EXPECT_EQ(listFolder(m_profiles.path()),
              (std::vector<std::string>{"ACME-001.profile", "BETA.profile"}));
    // A rate of 12.5 is written with two decimals and a true flag as T.
    EXPECT_EQ(
        readFile(m_profiles.dir() / "ACME-001.profile"),
        "; contract record 1\nCONTRACT=ACME-001\nCUSTOMER=Acme Freight\nRATE=12.50\nACTIVE=T\n");
    // The customer holds a single backslash, which the profile doubles; the literal needs four
    // characters to spell those two.
    EXPECT_EQ(readFile(m_profiles.dir() / "BETA.profile"),
              "; contract record 3\nCONTRACT=BETA\nCUSTOMER=Beta \\\\ Co\nRATE=0.75\nACTIVE=F\n");
    // A successful run also records its folder, which the profile screen later lists.
    EXPECT_EQ(lastProfilesFolder(), m_profiles.dir().string());
}

TEST_F(CreateProfilesTest, CommittedSampleTableGivesItsProfiles)
{
    EXPECT_NE(create(VESSA_TESTDATA_DIR, m_profiles.dir().string()), 0);
    EXPECT_EQ(
        listFolder(m_profiles.path()),
        (std::vector<std::string>{"ACME-001.profile", "BOREAL-17.profile", "CASCADE_9.profile"}));
    // The slash turns into '_' in the file name only. The CONTRACT line keeps it, because a slash
    // needs no escape inside a profile.
    EXPECT_EQ(readFile(m_profiles.dir() / "CASCADE_9.profile"),
              "; contract record 4\nCONTRACT=CASCADE/9\nCUSTOMER=Cascade & Sons\nRATE=0.50\n"
              "ACTIVE=F\n");
}

TEST_F(CreateProfilesTest, TableNameMatchesWhateverItsCase)
{
    // The upper-case file name replaces the fixture's default, so on a case-sensitive file system
    // an exact-name lookup for the lower-case form would miss this table.
    ASSERT_FALSE(
        makeContractTable(m_contracts.path(), {ContractRow{"A", "B", 1, true}}, "TCONTRACT.DBF")
            .empty());
    EXPECT_NE(create(m_contracts.dir().string(), m_profiles.dir().string()), 0);
    EXPECT_EQ(listFolder(m_profiles.path()), std::vector<std::string>{"A.profile"});
}

TEST_F(CreateProfilesTest, RerunReplacesProfileWhole)
{
    // The old file is far longer than the new profile, so overwriting it in place without
    // truncation would leave '#' bytes after the new text.
    writeFile(m_profiles.dir() / "ACME.profile", std::string(4000, '#'));
    writeFile(m_profiles.dir() / "keep.txt", "other file");
    ASSERT_FALSE(
        makeContractTable(m_contracts.path(), {ContractRow{"ACME", "Acme", 2, true}}).empty());
    EXPECT_NE(create(m_contracts.dir().string(), m_profiles.dir().string()), 0);
    EXPECT_EQ(readFile(m_profiles.dir() / "ACME.profile"),
              "; contract record 1\nCONTRACT=ACME\nCUSTOMER=Acme\nRATE=2.00\nACTIVE=T\n");
    EXPECT_EQ(readFile(m_profiles.dir() / "keep.txt"), "other file");
}

TEST_F(CreateProfilesTest, HostileRecordValuesStayInsideProfilesFolder)
{
    // The profiles folder is nested in a folder of its own, so a name that climbs one level up
    // would show in the parent's listing.
    TempFolder parent;
    const auto profiles = parent.dir() / "profiles";
    std::filesystem::create_directory(profiles);
    // Cleaning leaves nothing of ".." and the empty value, so records 2 and 5 are named by number.
    // The bytes after "b" in record 4 become '_', fold into one and are trimmed, which gives a_b.
    ASSERT_FALSE(
        makeContractTable(m_contracts.path(),
                          {ContractRow{"../escaped", "", 1, true}, ContractRow{"..", "", 1, true},
                           ContractRow{"/tmp/abs", "", 1, true},
                           ContractRow{"a\\b\x01\n", "", 1, true}, ContractRow{"", "", 1, true}})
            .empty());
    EXPECT_NE(create(m_contracts.dir().string(), profiles.string()), 0);
    EXPECT_EQ(listFolder(parent.path()), std::vector<std::string>{"profiles"});
    EXPECT_EQ(listFolder(profiles),
              (std::vector<std::string>{"a_b.profile", "escaped.profile", "record_2.profile",
                                        "record_5.profile", "tmp_abs.profile"}));
    // Only the file name is reduced. The value survives in escaped form: the backslash is doubled,
    // and the bytes 0x01 and 0x0A become \x01 and \x0A, so the record still fills one line per
    // field.
    EXPECT_EQ(readFile(profiles / "a_b.profile"),
              "; contract record 4\nCONTRACT=a\\\\b\\x01\\x0A\nCUSTOMER=\nRATE=1.00\nACTIVE=T\n");
}

TEST_F(CreateProfilesTest, FieldNamesWithLineBreaksAndSeparatorsReadBackOnePerLine)
{
    // The four fields of the table renamed; the table stores a..z upper-cased.
    const std::vector<std::vector<std::string>> cases = {
        {"A\nB", "C\rD", "E=F", "G;H"},
        {";X", "=", "\\X0A", "\x01\x7F\\=\n"},
        {"Y\r\n=;", "ZZ\\", "\x1B[2J", "W\tV"},
    };
    // The names mix line breaks, separators, control bytes and text that resembles an escape.
    // "\\X0A" is a plain backslash followed by X0A and has to read back as those four characters,
    // not as a newline.
    for (const std::vector<std::string>& names : cases) {
        TempFolder contracts;
        TempFolder profiles;
        // The customer value contains '=' too, which shows that only the first unescaped '=' of a
        // line separates name from value.
        const std::string table =
            makeContractTable(contracts.path(), {ContractRow{"ACME", "Acme=Co", 2, true}});
        ASSERT_FALSE(table.empty());
        // Names are changed in the finished table file, one for each of the four fields, before
        // the library reads it.
        for (size_t i = 0; i < names.size(); ++i) setStoredFieldName(table, i, names[i]);

        ASSERT_NE(create(contracts.dir().string(), profiles.dir().string()), 0);
        const std::string text = readFile(profiles.dir() / "ACME.profile");
        SCOPED_TRACE(text);
        // Counting raw newlines checks the layout without relying on the reader: an unescaped line
        // break in a name would raise the count above five.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4);  // comment + one per field
        EXPECT_EQ(
            readProfileFields(text),
            (ProfileFields{
                {names[0], "ACME"}, {names[1], "Acme=Co"}, {names[2], "2.00"}, {names[3], "T"}}));
    }
}

TEST_F(CreateProfilesTest, FailureAtAnyStepLeavesProfilesFolderAsItWas)
{
    ASSERT_FALSE(makeContractTable(m_contracts.path(), {ContractRow{"ACME", "New", 1, true},
                                                        ContractRow{"BETA", "New", 2, true},
                                                        ContractRow{"CEDAR", "New", 3, true}})
                     .empty());
    // ACME and BETA have old profiles and CEDAR has none, so a rollback has to both restore
    // replaced files and remove a newly placed one.
    writeFile(m_profiles.dir() / "ACME.profile", "old acme");
    writeFile(m_profiles.dir() / "BETA.profile", "old beta");
    writeFile(m_profiles.dir() / "notes.txt", "other file");
    const std::map<std::string, std::string> before = folderContents(m_profiles.path());

    // A write, a sync and a close per profile, a rename aside per old profile,
    // a rename into place per profile, and one sync of the folder.
    constexpr long kSteps = 3 + 3 + 3 + 2 + 3 + 1;
    // Each round lets one more counted operation succeed, which moves the failure through the run.
    // The first nine belong to the temporaries; at 9 moving the old ACME aside fails, at 10
    // placing the new one, at 13 placing CEDAR and at 14 the folder sync.
    for (long allowed = 0; allowed < kSteps; ++allowed) {
        SCOPED_TRACE(allowed);
        tables::IoFaults::failAfter(allowed);
        const unsigned char result = create(m_contracts.dir().string(), m_profiles.dir().string());
        // Faults are switched off before the checks, so a failed expectation cannot carry them
        // into later rounds or tests.
        tables::IoFaults::reset();
        EXPECT_EQ(result, 0);
        // Contents are compared as well as names, since a replaced old profile would leave the
        // listing unchanged.
        EXPECT_EQ(folderContents(m_profiles.path()), before);  // no temporary left either
    }

    // Success with exactly 15 allowed operations proves that the run needs no more than that. If a
    // new counted step is added to the writer, this run fails until kSteps is raised.
    tables::IoFaults::failAfter(kSteps);  // every step above has been failed once
    const unsigned char result = create(m_contracts.dir().string(), m_profiles.dir().string());
    tables::IoFaults::reset();
    EXPECT_NE(result, 0);
    EXPECT_EQ(
        listFolder(m_profiles.path()),
        (std::vector<std::string>{"ACME.profile", "BETA.profile", "CEDAR.profile", "notes.txt"}));
    EXPECT_EQ(readFile(m_profiles.dir() / "BETA.profile"),
              "; contract record 2\nCONTRACT=BETA\nCUSTOMER=New\nRATE=2.00\nACTIVE=T\n");
    EXPECT_EQ(readFile(m_profiles.dir() / "CEDAR.profile"),
              "; contract record 3\nCONTRACT=CEDAR\nCUSTOMER=New\nRATE=3.00\nACTIVE=T\n");
}

TEST_F(CreateProfilesTest, NullOrEmptyFoldersFailWithoutWriting)
{
    ASSERT_FALSE(makeContractTable(m_contracts.path(), {ContractRow{"A", "B", 1, true}}).empty());
    const std::string contracts = m_contracts.dir().string();
    const std::string profiles = m_profiles.dir().string();
    // Each argument is tried as null and as empty while the other one is valid, so neither check
    // can hide behind the other; the last call passes null for both.
    EXPECT_EQ(CreateProfileFromTContractDbf(nullptr, profiles.c_str()), 0);
    EXPECT_EQ(CreateProfileFromTContractDbf("", profiles.c_str()), 0);
    EXPECT_EQ(CreateProfileFromTContractDbf(contracts.c_str(), nullptr), 0);
    EXPECT_EQ(CreateProfileFromTContractDbf(contracts.c_str(), ""), 0);
    EXPECT_EQ(CreateProfileFromTContractDbf(nullptr, nullptr), 0);
    EXPECT_TRUE(listFolder(m_profiles.path()).empty());
}

TEST_F(CreateProfilesTest, MissingEmptyOrDamagedContractFolderFailsWithoutWriting)
{
    EXPECT_EQ(create(m_contracts.dir().string(), m_profiles.dir().string()), 0);  // empty folder
    EXPECT_EQ(create((m_contracts.dir() / "missing").string(), m_profiles.dir().string()), 0);
    // The file name now matches, so this run gets past the lookup and has to fail on the content
    // instead.
    writeFile(m_contracts.dir() / "tcontract.dbf", "\x03garbage");
    EXPECT_EQ(create(m_contracts.dir().string(), m_profiles.dir().string()), 0);
    EXPECT_TRUE(listFolder(m_profiles.path()).empty());
}

TEST_F(CreateProfilesTest, ProfilesFolderThatCannotBeWrittenFails)
{
    ASSERT_FALSE(makeContractTable(m_contracts.path(), {ContractRow{"A", "B", 1, true}}).empty());
    // The run must not create the missing folder; the listing at the end of the test would show
    // it.
    EXPECT_EQ(create(m_contracts.dir().string(), (m_profiles.dir() / "missing").string()), 0);
    // Here the path exists but is a regular file, so a check for mere existence would not be
    // enough.
    writeFile(m_profiles.dir() / "plain", "");
    EXPECT_EQ(create(m_contracts.dir().string(), (m_profiles.dir() / "plain").string()), 0);
    EXPECT_EQ(listFolder(m_profiles.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace profiles
