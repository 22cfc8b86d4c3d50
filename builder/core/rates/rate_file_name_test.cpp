// SPDX-License-Identifier: MIT
#include "rates/rate_file_name.h"

#include <gtest/gtest.h>

namespace vessa {
namespace {

// Runs paths through fileNamePart() and checks the country code and unit letter read from the name
// that is left, then checks the split itself on a few paths. Each case holds a path and both
// expected answers, which are independent: one can be missing while the other is found.
struct NameCase {
    std::string path;
    std::optional<std::string> country;
    std::optional<char> unit;
};

class RateFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RateFileNameTest, GivesCountryAndUnitFromTheFileNameOnly)
{
    const std::string name = fileNamePart(GetParam().path);
    EXPECT_EQ(countryCodeOf(name), GetParam().country);
    EXPECT_EQ(unitLetterOf(name), GetParam().unit);
}

// The dot in the folder v1.2 would be taken for the first dot if the whole path were searched.
// USA_LUN_LBS.CSV gives no unit, because the two characters before its dot are "BS".
INSTANTIATE_TEST_SUITE_P(Names, RateFileNameTest,
                         ::testing::Values(NameCase{"/r/usa_lun_kg.csv", "USA", 'F'},
                                           NameCase{"/r/CAN_DUV_LB.CSV", "CAN", 'T'},
                                           NameCase{"/r/Int_x_Lb.csv", "INT", 'T'},
                                           NameCase{"/r/v1.2/USA_LUN_KG.CSV", "USA", 'F'},
                                           NameCase{"/r.lb/USA_LUN_KG", "USA", std::nullopt},
                                           NameCase{"/r/USA_LUN_LBS.CSV", "USA", std::nullopt},
                                           NameCase{"/r/MEX_LUN_LB.CSV", std::nullopt, 'T'},
                                           NameCase{"/r/USA_LB.x.KG.csv", "USA",
                                                    'T'},  // first "." counts
                                           NameCase{"US", std::nullopt, std::nullopt},
                                           NameCase{"/r/", std::nullopt, std::nullopt}));

TEST(FolderPartTest, EndsAtTheLastSeparator)
{
    EXPECT_EQ(folderPart("/a/b.c/USA_LUN_LB.CSV"), "/a/b.c/");
    EXPECT_EQ(fileNamePart("/a/b.c/USA_LUN_LB.CSV"), "USA_LUN_LB.CSV");
    EXPECT_EQ(folderPart("USA_LUN_LB.CSV"), "");
    EXPECT_EQ(folderPart(""), "");
    // A path that ends in a separator is all folder, which leaves an empty file name.
    EXPECT_EQ(folderPart("/a/"), "/a/");
    EXPECT_EQ(fileNamePart("/a/"), "");
}

}  // namespace
}  // namespace vessa
