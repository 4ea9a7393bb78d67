#include "outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "crypto.h"

namespace service {

bool spoolMail(const std::string& folder, const Mail& mail, long long unixSeconds) {
    for (const std::string* field : {&mail.from, &mail.to, &mail.subject})
        if (field->find_first_of("\r\n") != std::string::npos) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char date[64];
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    const std::string text = "From: " + mail.from + "\r\nTo: " + mail.to + "\r\nSubject: " + mail.subject +
                             "\r\nDate: " + date + "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                             mail.body;
    const std::string name = std::to_string(unixSeconds) + "-" + randomHex(8) + ".eml";
    const std::string temp = folder + "/." + name + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);  // it holds a reset link
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace service
