/*
 * Delivers a mail over plain SMTP to a relay or as an .eml file in a folder. sendMail() tries the
 * relay when a URL is set and turns to the folder when that reports failure. Both ways first
 * refuse header fields with line breaks, then send the text that message() builds. The relay path
 * finds and connects a socket, hands it to an SmtpSession and runs the dialogue in order. No state
 * is kept between calls.
 */
#include "outbox.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "crypto.h"

namespace service {
namespace {

// A line break in one of these fields would start a header of its own. The body is not checked,
// since it follows the blank line and may have many lines.
bool headerSafe(const Mail& mail) {
    for (const std::string* field : {&mail.from, &mail.to, &mail.subject})
        if (field->find_first_of("\r\n") != std::string::npos) return false;
    return true;
}

std::string message(const Mail& mail, long long unixSeconds) {
    char date[64];
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // gmtime_r gives UTC, hence the fixed +0000.
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return "From: " + mail.from + "\r\nTo: " + mail.to + "\r\nSubject: " + mail.subject + "\r\nDate: " + date +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + mail.body;
}

// The address inside "Name <addr>", or the whole text.
std::string addressOf(const std::string& field) {
    const size_t open = field.rfind('<'), close = field.rfind('>');
    return open != std::string::npos && close != std::string::npos && open < close
               ? field.substr(open + 1, close - open - 1)
               : field;
}

// Owns the descriptor and closes it on every way out of relayMail(), so it must not be copied.
class SmtpSession {
public:
    explicit SmtpSession(int fd) : m_fd(fd) {}
    ~SmtpSession() { ::close(m_fd); }

    // Reads one reply (all its lines); true when its code starts with `expect`.
    bool reply(char expect) {
        // For "250-a" then "250 b", the '-' at index 3 continues the loop and the last line's '2'
        // decides. Bytes after a reply stay in the buffer for the next call.
        for (;;) {
            const size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                if (line.size() < 3) return false;
                if (line.size() > 3 && line[3] == '-') continue;  // more lines follow
                return line[0] == expect;
            }
            char chunk[512];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            // Also ends the wait on a timeout or a closed connection, and bounds a line that never
            // ends.
            if (n <= 0 || m_buffer.size() > 65536) return false;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    bool send(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            // The kernel may take only part of the text, so the loop goes on from there.
            const ssize_t n = ::send(m_fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool command(const std::string& line, char expect) { return send(line + "\r\n") && reply(expect); }

private:
    int m_fd;
    std::string m_buffer;
};

}  // namespace

bool relayMail(const std::string& smtpUrl, const Mail& mail, long long unixSeconds) {
    constexpr std::string_view kScheme = "smtp://";
    if (!headerSafe(mail) || !std::string_view(smtpUrl).starts_with(kScheme)) return false;
    const std::string hostPort = smtpUrl.substr(kScheme.size());
    const size_t colon = hostPort.rfind(':');
    const std::string host = colon == std::string::npos ? hostPort : hostPort.substr(0, colon);
    const std::string port = colon == std::string::npos ? "25" : hostPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    int fd = -1;
    // Tries each resolved address until one connects; fd goes back to -1 after a failure, which
    // keeps the loop running.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Five seconds for each blocking call, so a silent relay cannot hold the caller for good.
        // Set before connect(), which on Linux obeys the send timeout.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return false;
    SmtpSession smtp(fd);
    // Lines starting with "." are doubled, the end is a lone ".".
    std::string data;
    const std::string text = message(mail, unixSeconds);
    size_t start = 0;
    // For "a\r\n.b" the lines are "a" and ".b", giving "a\r\n..b\r\n"; start then is 7, past the
    // size of 5. Every line gets its "\r\n", so the final "." stands alone.
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        data += (line.starts_with(".") ? "." : "") + line + "\r\n";
        start = end + 2;
    }
    // The chain stops at the first unexpected reply. The greeting is read before EHLO, and DATA
    // expects a 3xx, the go-ahead for the text.
    return smtp.reply('2') && smtp.command("EHLO gridora-service", '2') &&
           smtp.command("MAIL FROM:<" + addressOf(mail.from) + ">", '2') &&
           smtp.command("RCPT TO:<" + addressOf(mail.to) + ">", '2') && smtp.command("DATA", '3') &&
           smtp.command(data + ".", '2') && smtp.command("QUIT", '2');
}

bool sendMail(const std::string& smtpUrl, const std::string& folder, const Mail& mail, long long unixSeconds) {
    if (!smtpUrl.empty() && relayMail(smtpUrl, mail, unixSeconds)) return true;
    return spoolMail(folder, mail, unixSeconds);
}

bool spoolMail(const std::string& folder, const Mail& mail, long long unixSeconds) {
    if (!headerSafe(mail)) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string text = message(mail, unixSeconds);
    // The random part keeps mails of the same second apart.
    const std::string name = std::to_string(unixSeconds) + "-" + randomHex(8) + ".eml";
    // In the same folder, so the rename stays on one filesystem and the .eml name appears only
    // with the whole mail.
    const std::string temp = folder + "/." + name + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);  // it holds a reset link
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Synced before the rename, so the final name does not get ahead of its contents.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace service
