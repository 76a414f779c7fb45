#pragma once

#include <memory>

#include <QObject>
#include <QThread>

namespace quelto::test {

// Runs a parentless QObject on a thread of its own for a test, as the composition root does,
// and tears both down in order.
template <class Service>
class ServiceThread {
public:
    explicit ServiceThread(std::unique_ptr<Service> service) : m_service(std::move(service))
    {
        m_service->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ServiceThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    Service& operator*() { return *m_service; }
    Service* operator->() { return m_service.get(); }
    Service* get() { return m_service.get(); }

private:
    QThread m_thread;
    std::unique_ptr<Service> m_service;  // destroyed after the thread stopped
};

}  // namespace quelto::test
