// SPDX-License-Identifier: MIT
#include "rates/rate_file_frame.h"

#include <optional>

#include "common/file_checks.h"
#include "common/messages.h"
#include "layout/rate_columns.h"
#include "rates/csv_line.h"
#include "rates/rate_file_name.h"
#include "rates/text_lines.h"
#include "rates/text_trim.h"
#include "tables/xbase.h"

namespace vessa {

namespace {
// Takes a rate file from its path to the point where its rows can be read. checkRateFilePath()
// settles country and unit from the file name; readRateFileFrame() carries them into the traits
// and adds the service prefix from the header's fifth field and the multi-piece flag from the last
// line. A refusal comes back as a message, while a missing field raises an error.
constexpr double kMultiPieceWeight = 99999;
}  // namespace

RateFilePath checkRateFilePath(const std::string& path)
{
    RateFilePath checked;
    const std::optional<std::string> country = countryCodeOf(fileNamePart(path));
    const std::optional<char> unit = unitLetterOf(fileNamePart(path));
    if (!isExistingFile(path)) {
        checked.refusal = messages::cannotFindFile(path);
    } else if (!country) {
        checked.refusal = messages::kBadCountryCode;
    } else if (!unit) {
        checked.refusal = messages::kBadUnitOfMeasure;
    } else {
        checked.countryCode = *country;
        checked.unitLetter = *unit;
    }
    return checked;
}

std::optional<std::string> readRateFileFrame(const std::string& path, const RateFilePath& checked,
                                             RateFileFrame& frame)
{
    loadTextLines(path, frame.lines, frame.text);
    frame.line = 1;
    if (frame.lines.count() < 2) return messages::kFileEmpty;

    // Header: accepted as soon as one test holds, in this order; a later field
    // is read only when the earlier tests failed (and may then be missing).
    StringList& header = frame.header;
    SplitCsvLine(frame.lines.at(0), header);
    // A header of the single field FROM passes here and raises only at header.at(4) below; a
    // single X already raises at index 1.
    if (!(header.at(0) == "FROM" || header.at(1) == "TO" || header.at(3) == "TIER")) {
        return messages::kBadHeader;
    }

    SplitCsvLine(frame.lines.at(frame.lines.count() - 1), frame.lastRow);
    RateFileTraits& traits = frame.traits;
    traits.countryCode = checked.countryCode;
    traits.unitLetter = checked.unitLetter;
    traits.servicePrefix =
        servicePrefixFor(xbase::atoi(trimmed(header.at(4))), checked.countryCode);
    frame.line = frame.lines.count();
    traits.multiPiece = xbase::atod(trimmed(frame.lastRow.at(1))) > kMultiPieceWeight;
    return std::nullopt;
}

}  // namespace vessa
