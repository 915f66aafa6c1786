#include "SampleBoard.h"

namespace zarn {

bool writeSampleBoard(const QString& dir, const SampleBoardOptions& options, QString* error) {
    if (error)
        *error = QStringLiteral("not written yet");
    return false;
}

} // namespace zarn
