#include "generator/libreoffice/PipeConnection.h"

#include "generator/libreoffice/UnoBoundary.h"

#include <algorithm>
#include <cerrno>
#include <com/sun/star/io/IOException.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace deckwright::libreoffice {
namespace {

// How often a read waiting for the office's first answer looks whether that answer has come
// by another way or the deadline has passed.
constexpr auto kWakeInterval = std::chrono::milliseconds(200);

} // namespace

PipeConnection::PipeConnection(int socket, const QString& description,
                               std::chrono::steady_clock::time_point deadline)
    : m_socket(socket), m_description(toOUString(description)), m_deadline(deadline)
{
}

PipeConnection::~PipeConnection()
{
    ::close(m_socket);
}

bool PipeConnection::waitForBytes()
{
    for (;;) {
        int timeout = -1;
        if (!m_answered) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            timeout = int(std::min(left, std::chrono::milliseconds(kWakeInterval)).count());
        }
        pollfd waiting = {m_socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeout);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;
        }
    }
}

sal_Int32 PipeConnection::read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count)
{
    bytes.realloc(count);
    sal_Int32 got = 0;
    while (got < count) {
        if (m_closed) {
            throw css::io::IOException("The connection to the office was closed.");
        }
        if (!waitForBytes()) {
            throw css::io::IOException("The office did not answer in time.");
        }
        const ssize_t part = ::recv(m_socket, bytes.getArray() + got, size_t(count - got), 0);
        if (part == 0) {
            break;
        }
        if (part < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw css::io::IOException("The connection to the office failed.");
        }
        got += sal_Int32(part);
    }
    bytes.realloc(got);
    return got;
}

void PipeConnection::write(const css::uno::Sequence<sal_Int8>& bytes)
{
    const sal_Int8* data = bytes.getConstArray();
    size_t left = size_t(bytes.getLength());
    while (left > 0) {
        const ssize_t sent = ::send(m_socket, data, left, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw css::io::IOException("The connection to the office failed.");
        }
        data += sent;
        left -= size_t(sent);
    }
}

void PipeConnection::flush() {}

void PipeConnection::close()
{
    // Wakes a read waiting on the socket; the descriptor itself is closed only with this
    // object, so no other file can take its number while a read still uses it.
    if (!m_closed.exchange(true)) {
        ::shutdown(m_socket, SHUT_RDWR);
    }
}

rtl::OUString PipeConnection::getDescription()
{
    return m_description;
}

} // namespace deckwright::libreoffice
