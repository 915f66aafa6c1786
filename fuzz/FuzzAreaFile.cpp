// The area data readers: both name lists from one file, and the record-by-record reader that
// the lastread fix-up of Pack & Save walks.

#include "FuzzInput.h"

#include "areas/AreaFile.h"
#include "userfile/QuietOperator.h"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietOperator ui;
    const QString path = fuzz::writeInput("AREA.DAT", data, size);
    std::vector<QByteArray> fileAreas, msgAreas;
    loadFileAreas(&ui, path, fileAreas);
    loadMsgAreas(&ui, path, msgAreas);

    AreaFileReader reader;
    reader.openBytes(fuzz::bytesOf(data, size));
    AreaRecord record;
    std::size_t records = 0;
    while (reader.next(record)) {
        if (record.name.size() > 40 || record.msgPath.size() > 348 ||
            record.filePath.size() > 722 || ++records > size)
            __builtin_trap(); // a text ran past its field, or the reader did not advance
    }
    return 0;
}
