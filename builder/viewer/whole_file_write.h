// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vessa {

// Writes `bytes` as the file `path`, which appears complete or not at all: an
// existing file keeps its bytes when the write fails, and no temporary is left
// beside it. A device or a pipe (such as /dev/full) is written in place, since
// there is no file to put it in place of. Answers the system's reason when the
// write failed, nothing when every byte reached the file.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace vessa
