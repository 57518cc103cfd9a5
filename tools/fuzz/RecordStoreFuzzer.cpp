// record.json (and its backup) may be damaged or edited by hand.

#include "FuzzTarget.h"
#include "RecordStore.h"

#include <QDate>
#include <QString>

namespace tools {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& scratch = tools::fuzzScratchFolder();
    const std::string path = scratch + "record.json";
    // The same bytes as file and backup, so a file without its completion mark leads into
    // the backup's parser too.
    tools::writeInput(path, data, size);
    tools::writeInput(monitor::RecordStore::backupPathFor(QString::fromStdString(path)).toStdString(), data,
                      size);
    monitor::RecordStore store([] { return QDate(2024, 5, 10); });
    store.load(QString::fromStdString(path));
    monitor::DayRecord today;
    store.get(QDate(2024, 5, 10), today);
    store.days(0, 31);
    return 0;
}

} // namespace tools
