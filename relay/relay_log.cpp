#include "relay/relay_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "util/data_folder_names.h"
#include "util/date_time.h"
#include "util/file_basics.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"
#include "util/text_encodings.h"

WideText RelayLogFolder() {
    return GetDataFolder() + LogsFolderName + u"/RelayLog/";
}

WideText RelayLogFileName(int year, int month) {
    return WideText::number(year) + WideText::number(month) + u".txt";
}

void RelayLogWriter::Open() {
    const DateTimeValue now = NowAsDateTime();
    const WideText path = RelayLogFolder() +
                          RelayLogFileName(GetDateTimePart(kPartYear, now), GetDateTimePart(kPartMonth, now));
    Close();
    path_.clear();
    // Appending: every line lands at the end in one write, whichever thread writes it. Into the data
    // folder the workbench holds, as every write of it goes, its folders made where missing.
    const int fd = OpenForAppending(path);
    if (fd < 0) return;
    if (::lseek(fd, 0, SEEK_END) == 0) {
        const ByteBuffer mark = ByteOrderMarkFor(u"UTF-16");
        if (::write(fd, mark.data(), mark.size()) < 0) {
            // An unwritable log only loses its lines.
        }
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bytes_ = size > 0 ? static_cast<int64_t>(size) : 0;
    // Full since an earlier start this month: the file ends with the line saying so.
    const std::string fullLine = ToUtf16LeBytes(RelayLogFullLine + u"\r\n");
    std::string tail(fullLine.size(), '\0');
    const bool endsFull = size >= static_cast<off_t>(tail.size()) &&
                          ::pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())) ==
                              static_cast<ssize_t>(tail.size()) &&
                          tail == fullLine;
    full_ = endsFull;
    path_ = path;
    file_ = fd;
}

void RelayLogWriter::Close() {
    const int fd = file_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void RelayLogWriter::Write(const WideText& text) {
    const int fd = file_.load();
    if (fd < 0 || full_.load()) return;
    std::string bytes = ToUtf16LeBytes(text + u"\r\n");
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (bytes_.fetch_add(size) + size > RelayLogMaxBytes) {
        // A relay that pushes without end must not fill the disk: one line says the rest is dropped.
        if (full_.exchange(true)) return;
        bytes = ToUtf16LeBytes(RelayLogFullLine + u"\r\n");
    }
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
        // A full disk only loses the line.
    }
}
