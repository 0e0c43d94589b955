#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <com/sun/star/connection/XConnection.hpp>
#include <cppuhelper/implbase1.hxx>

namespace deckwright::libreoffice {

// The byte stream under a connection to the office, over a socket we connected and checked
// ourselves. Until answered() is called, a read gives up at the deadline, so an office or a
// stranger that takes the connection and never answers the opening exchange ends it with an
// error instead of holding the caller for good. Once answered, reads wait as long as the
// office is quiet, which may be hours.
class PipeConnection : public cppu::WeakImplHelper1<css::connection::XConnection>
{
public:
    PipeConnection(int socket, const QString& description, std::chrono::steady_clock::time_point deadline);
    ~PipeConnection() override;

    void answered() { m_answered = true; }

    sal_Int32 SAL_CALL read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) override;
    void SAL_CALL write(const css::uno::Sequence<sal_Int8>& bytes) override;
    void SAL_CALL flush() override;
    void SAL_CALL close() override;
    rtl::OUString SAL_CALL getDescription() override;

private:
    // Waits until the socket has bytes to read; false when the deadline passed first.
    bool waitForBytes();

    const int m_socket;
    const rtl::OUString m_description;
    const std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_closed{false};
};

} // namespace deckwright::libreoffice
