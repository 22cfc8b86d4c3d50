// SPDX-License-Identifier: MIT
#include "contract_reader.h"

#include <gtest/gtest.h>

#include "contract_fixture.h"

namespace profiles {
namespace {

using testing::ContractRow;
using testing::makeContractTable;
using testing::TempFolder;
using testing::writeFile;

// Exercises the table lookup and the reader on real files, with a fresh temporary folder for each
// test. The lookup looks only at names and entry types, so empty files are enough for it. The
// reading tests start from a table made by the fixture, and the damage test then overwrites that
// table's bytes.
TEST(ContractReaderTest, FindsTableWhateverTheCaseOfItsName)
{
    TempFolder folder;
    EXPECT_EQ(findContractTable(folder.dir().string()), std::nullopt);
    std::filesystem::create_directory(folder.dir() / "tcontract.dbf");  // a folder is no table
    EXPECT_EQ(findContractTable(folder.dir().string()), std::nullopt);
    writeFile(folder.dir() / "TContract.DBF", "");
    EXPECT_EQ(findContractTable(folder.dir().string()), (folder.dir() / "TContract.DBF").string());
    EXPECT_EQ(findContractTable((folder.dir() / "missing").string()), std::nullopt);
}

TEST(ContractReaderTest, ExactLowerCaseNameWinsOverOtherCases)
{
    TempFolder folder;
    writeFile(folder.dir() / "TCONTRACT.DBF", "");
    // The two names can exist side by side only where the file system distinguishes case. Byte
    // order alone would pick the capitals, so this shows that the exact name takes precedence.
    writeFile(folder.dir() / "tcontract.dbf", "");
    EXPECT_EQ(findContractTable(folder.dir().string()), (folder.dir() / "tcontract.dbf").string());
}

TEST(ContractReaderTest, ReadsLiveRecordsAsTrimmedText)
{
    TempFolder folder;
    // The deleted row stands between the live ones, so the checks below catch both a deleted
    // record that slips through and record numbers that were closed up.
    const std::string table = makeContractTable(
        folder.path(), {ContractRow{"ACME-001", "Acme Freight", 12.5, true},
                        ContractRow{"GONE", "Deleted Ltd", 1, false, /*deleted=*/true},
                        ContractRow{"BETA", "", 0.75, false}});
    // An empty path is the fixture's only sign of failure.
    ASSERT_FALSE(table.empty());

    const auto records = readContracts(table);
    ASSERT_TRUE(records.ok()) << records.status().message();
    ASSERT_EQ(records.value().size(), 2u);
    const ContractRecord& first = records.value()[0];
    EXPECT_EQ(first.recno, 1u);
    ASSERT_EQ(first.fields.size(), 4u);
    EXPECT_EQ(first.fields[0].name, "CONTRACT");
    EXPECT_EQ(first.fields[0].value, "ACME-001");
    EXPECT_EQ(first.fields[1].value, "Acme Freight");
    // 12.5 is stored with the two decimals of RATE and padded on the left to eight characters; the
    // reader drops the padding and keeps the final zero.
    EXPECT_EQ(first.fields[2].value, "12.50");
    EXPECT_EQ(first.fields[3].value, "T");
    EXPECT_EQ(first.types, (std::vector<char>{'C', 'C', 'N', 'L'}));
    EXPECT_EQ(records.value()[1].recno, 3u);
    // A blank field keeps its place with an empty value, so field positions are the same in every
    // record.
    EXPECT_EQ(records.value()[1].fields[1].value, "");
    EXPECT_EQ(records.value()[1].fields[2].value, "0.75");
}

TEST(ContractReaderTest, DamagedTableIsAnError)
{
    TempFolder folder;
    const std::string table = makeContractTable(folder.path(), {ContractRow{"A", "B", 1, true}});
    ASSERT_FALSE(table.empty());
    const std::string whole = testing::readFile(table);
    writeFile(table, whole.substr(0, 20));  // cut inside the header
    EXPECT_FALSE(readContracts(table).ok());
    // Unlike the cut file, this one does not even begin with the bytes of a real table.
    writeFile(table, "not a table at all");
    EXPECT_FALSE(readContracts(table).ok());
}

}  // namespace
}  // namespace profiles
